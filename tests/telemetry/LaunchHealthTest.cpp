#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "shell/AppDelegate.h"
#include "shell/RegionGate.h"
#include "support/Eventually.h"
#include "support/LoopbackServer.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The "app_health_snapshot" events among the analytics batches the listener received.
QList<QJsonObject> healthSnapshots(const LoopbackServer& listener) {
    QList<QJsonObject> found;
    for (const auto& request : listener.requests("POST", "/batch/"))
        for (const QJsonValue& event : request.json().object().value("batch").toArray())
            if (event.toObject().value("event").toString() == "app_health_snapshot")
                found.append(event.toObject().value("properties").toObject());
    return found;
}

TEST(LaunchHealthTelemetry, ALaunchWithAnAnalyticsKeySendsTheStartupSnapshot) {
    TempRoot root;
    LoopbackServer listener;
    listener.route("POST", "/batch/",
                   LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"status", 1}})));
    QDir().mkpath(root.dataDirectory());
    QFile config(root.dataDirectory() + "/config.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QJsonDocument(QJsonObject{{"analytics_project_key", "phc_launch_test"},
                                           {"analytics_host", listener.baseURL()}})
                     .toJson());
    config.close();
    Config::shared().reloadFromDisk();
    SingleInstance::setSharedForTesting(std::make_unique<FakeSingleInstance>());
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("US"); });

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // The startup snapshot waits for the store's health on a worker, then queues on the analytics queue.
    const bool sent = eventually(
        [&] {
            Analytics::shared().flush();
            return !healthSnapshots(listener).isEmpty();
        },
        20000);
    delegate.requestQuit();
    SingleInstance::setSharedForTesting(nullptr);
    RegionGate::setRegionSourceForTesting({});
    ASSERT_TRUE(sent);

    const QJsonObject snapshot = healthSnapshots(listener).first();
    EXPECT_EQ(snapshot.value("reason").toString(), "startup");
    EXPECT_TRUE(snapshot.value("launch_context_available").toBool());
    EXPECT_EQ(snapshot.value("version_transition").toString(), "first_observed");
    EXPECT_FALSE(snapshot.value("database_existed_at_launch").toBool());
    EXPECT_TRUE(snapshot.value("database_open").toBool());
    EXPECT_EQ(snapshot.value("database_health_status").toString(), "open");
    EXPECT_EQ(snapshot.value("local_prompt_count_bucket").toString(), "0");
    EXPECT_FALSE(snapshot.value("signed_in").toBool());
    EXPECT_EQ(snapshot.value("auth_refresh_succeeded").toInt(-1), 0);
}

} // namespace
