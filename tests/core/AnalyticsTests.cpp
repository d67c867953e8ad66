#include "core/Analytics.h"

#include "Platform/analytics/HttpAnalyticsClient.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/http/HttpTransport.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/InstallShareId.h"
#include "core/OperationalTelemetryContext.h"
#include "support/LoopbackServer.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Forwards to a recording client, but holds the analytics queue inside the capture of "gate"
// until released, so a test can change consent while events wait behind it; `onCapture` runs
// on the queue for every capture.
class GatedClient final : public AnalyticsClient {
public:
    RecordingAnalyticsClient recorded;
    std::function<void(const QString&)> onCapture;

    void setup(const AnalyticsClientConfiguration& c) override { recorded.setup(c); }
    void identify(const QString& id, const QVariantMap& p) override { recorded.identify(id, p); }
    void capture(const QString& event, const QVariantMap& p, const QVariantMap& person) override {
        if (event == QLatin1String("gate")) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        recorded.capture(event, p, person);
        if (onCapture)
            onCapture(event);
    }
    void flush() override { recorded.flush(); }
    void optIn() override { recorded.optIn(); }
    void optOut() override { recorded.optOut(); }
    void reset() override { recorded.reset(); }

    void waitUntilGateEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

Config::Values valuesWithKey(std::optional<QString> key, QString host = QStringLiteral("https://insights.example")) {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = std::move(key);
    values.analyticsHost = std::move(host);
    return values;
}

class AnalyticsTest : public ::testing::Test {
protected:
    QString logText() const {
        QFile file(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempRoot root;
    std::shared_ptr<GatedClient> client = std::make_shared<GatedClient>();
    Config config{valuesWithKey(QStringLiteral("project-key"))};
    Analytics analytics{client, config};
};

TEST_F(AnalyticsTest, AFreshInstallCountsAsConsentingAndStartsTheClientOnce) {
    EXPECT_TRUE(AnalyticsConsent::granted());
    analytics.configureIfConsented();
    analytics.configureIfConsented();
    ASSERT_EQ(client->recorded.setupCount(), 1);
    const AnalyticsClientConfiguration c = client->recorded.lastConfiguration();
    EXPECT_EQ(c.projectKey, QStringLiteral("project-key"));
    EXPECT_EQ(c.host, QStringLiteral("https://insights.example"));
    EXPECT_FALSE(c.captureApplicationLifecycleEvents);
    EXPECT_FALSE(c.captureScreenViews);
    EXPECT_EQ(c.flushAt, 20);
    EXPECT_EQ(c.flushInterval, std::chrono::seconds(30));
    EXPECT_TRUE(c.captureErrors);

    const auto calls = client->recorded.calls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[1].kind, RecordingAnalyticsClient::Kind::identify);
    EXPECT_EQ(calls[1].name, InstallShareId::current());
    const QVariantMap person = calls[1].personProperties;
    EXPECT_EQ(QStringList(person.keys()), (QStringList{"analytics_opted_in", "app_version", "build_number", "locale",
                                                       "os_version", "timezone"}));
    EXPECT_EQ(person.value("analytics_opted_in"), true);
    EXPECT_TRUE(logText().contains(QStringLiteral("analytics: client initialised")));
    EXPECT_TRUE(logText().contains(InstallShareId::current().left(6) + QStringLiteral("…")));
    EXPECT_FALSE(logText().contains(InstallShareId::current())) << "only a prefix of the install id is logged";
}

TEST_F(AnalyticsTest, WithoutConsentTheClientIsNotStarted) {
    AnalyticsConsent::setGranted(false);
    analytics.configureIfConsented();
    analytics.track(QStringLiteral("app_launched"));
    analytics.waitUntilIdle();
    EXPECT_EQ(client->recorded.calls().size(), 0u);
    EXPECT_TRUE(logText().contains(QStringLiteral("analytics: consent not granted")));
}

TEST_F(AnalyticsTest, NoProjectKeyMeansNoClient) {
    for (const std::optional<QString>& key : {std::optional<QString>(), std::optional<QString>(QString())}) {
        auto recording = std::make_shared<RecordingAnalyticsClient>();
        const Config keyless(valuesWithKey(key));
        Analytics facade(recording, keyless);
        facade.configureIfConsented();
        facade.track(QStringLiteral("app_launched"));
        facade.setOptedIn(true);
        facade.track(QStringLiteral("app_launched"));
        facade.waitUntilIdle();
        EXPECT_EQ(recording->calls().size(), 0u);
        EXPECT_TRUE(AnalyticsConsent::granted());
        EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("analytics.consent.asked")));
        EXPECT_TRUE(logText().contains(QStringLiteral("analytics: no project key configured")));
        EXPECT_TRUE(logText().contains(QStringLiteral("analytics: opt-in set to true (configured=false)")));
    }
}

TEST_F(AnalyticsTest, OptOutSendsItsEventBeforeTheClientStops) {
    analytics.configureIfConsented();
    analytics.track(QStringLiteral("first"));
    analytics.track(QStringLiteral("second"));
    analytics.setOptedIn(false);
    analytics.track(QStringLiteral("after"));
    analytics.waitUntilIdle();
    EXPECT_EQ(client->recorded.callNames(),
              (QStringList{"setup", "identify", "capture:first", "capture:second", "capture:analytics_opt_out", "flush",
                           "opt_out"}));
    const auto captures = client->recorded.captures();
    EXPECT_EQ(captures[2].personProperties, (QVariantMap{{"analytics_opted_in", false}}));
    EXPECT_TRUE(captures[2].properties.isEmpty()) << "sent directly, without operational fields";
    EXPECT_FALSE(AnalyticsConsent::granted());
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("diagnostics.previousLaunchVersion")));
    EXPECT_TRUE(logText().contains(QStringLiteral("analytics: opt-in set to false (configured=true)")));

    analytics.setOptedIn(true);
    analytics.track(QStringLiteral("back"));
    analytics.waitUntilIdle();
    const QStringList names = client->recorded.callNames();
    EXPECT_EQ(names.mid(7), (QStringList{"opt_in", "capture:analytics_opt_in", "capture:back"}));
    const auto optIn = client->recorded.captures()[3];
    EXPECT_EQ(optIn.properties, (QVariantMap{{"previously_opted_in", false}}));
    EXPECT_EQ(optIn.personProperties.value("analytics_opted_in"), true);
    EXPECT_TRUE(optIn.personProperties.contains("timezone"));
    EXPECT_EQ(client->recorded.setupCount(), 1) << "opting in again only opts the client back in";
}

TEST_F(AnalyticsTest, AnEventObservedBeforeAConsentChangeIsDropped) {
    analytics.configureIfConsented();
    analytics.track(QStringLiteral("gate"));
    client->waitUntilGateEntered();
    analytics.track(QStringLiteral("queued_before_opt_out")); // snapshot taken with consent granted
    AnalyticsConsent::setGranted(false);
    AnalyticsConsent::setGranted(true); // granted again, but a newer generation
    analytics.track(QStringLiteral("tracked_after"));
    client->release();
    analytics.waitUntilIdle();
    EXPECT_EQ(client->recorded.capturedEvents(), (QStringList{"gate", "tracked_after"}));
}

TEST_F(AnalyticsTest, EventsQueuedAheadOfAnOptOutAreSentFirst) {
    analytics.configureIfConsented();
    analytics.track(QStringLiteral("gate"));
    client->waitUntilGateEntered();
    analytics.track(QStringLiteral("ahead"));
    std::thread optOut([&] { analytics.setOptedIn(false); });
    // The opt-out waits behind "ahead" on the queue; give it time to be queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    analytics.track(QStringLiteral("racing")); // its snapshot may predate the opt-out; it must not be sent after it
    client->release();
    optOut.join();
    analytics.waitUntilIdle();
    const QStringList events = client->recorded.capturedEvents();
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.mid(0, 3), (QStringList{"gate", "ahead", "analytics_opt_out"}));
    EXPECT_FALSE(events.mid(3).contains("racing"));
}

TEST_F(AnalyticsTest, ExpectedGenerationMustStillBeCurrent) {
    analytics.configureIfConsented();
    const auto observed = AnalyticsConsent::snapshot();
    analytics.track(QStringLiteral("current"), std::nullopt, std::nullopt, observed.generation);
    analytics.track(QStringLiteral("other"), std::nullopt, std::nullopt, observed.generation + 1);
    analytics.waitUntilIdle();
    AnalyticsConsent::reset();
    analytics.track(QStringLiteral("stale"), std::nullopt, std::nullopt, observed.generation);
    analytics.waitUntilIdle();
    EXPECT_EQ(client->recorded.capturedEvents(), (QStringList{"current"}));
}

TEST_F(AnalyticsTest, EventsTrackedBeforeTheClientStartsAreLost) {
    analytics.track(QStringLiteral("too_early"));
    analytics.configureIfConsented();
    analytics.track(QStringLiteral("in_time"));
    analytics.waitUntilIdle();
    EXPECT_EQ(client->recorded.capturedEvents(), (QStringList{"in_time"}));
}

TEST_F(AnalyticsTest, OperationalFieldsReplaceTheSendersOwn) {
    analytics.configureIfConsented();
    analytics.track(QStringLiteral("shared"),
                    QVariantMap{{"app_version", "9.9"}, {"build_number", "999"}, {"kind", "daily"}},
                    QVariantMap{{"capture_state", "verified"}});
    analytics.waitUntilIdle();
    const auto captures = client->recorded.captures();
    ASSERT_EQ(captures.size(), 1u);
    const QVariantMap p = captures[0].properties;
    EXPECT_EQ(p.value("app_version"), Bundle::main().infoDictionary.value("CFBundleShortVersionString"));
    EXPECT_EQ(p.value("build_number"), Bundle::main().infoDictionary.value("CFBundleVersion"));
    EXPECT_EQ(p.value("kind"), "daily");
    EXPECT_EQ(p.value("runtime_session_id"), OperationalTelemetryContext::runtimeSessionID());
    EXPECT_EQ(p.value("diagnostic_schema_version"), 1);
    EXPECT_EQ(captures[0].personProperties, (QVariantMap{{"capture_state", "verified"}}));
}

TEST_F(AnalyticsTest, ResetForgetsAGrantedChoiceButKeepsAnOptOut) {
    analytics.configureIfConsented();
    analytics.setOptedIn(true);
    UserDefaults::standard().set(QStringLiteral("diagnostics.previousLaunchVersion"), QStringLiteral("1.0"));
    const quint64 before = AnalyticsConsent::snapshot().generation;
    analytics.resetIdentity();
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("analytics.consent.granted")));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("analytics.consent.asked")));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("diagnostics.previousLaunchVersion")));
    EXPECT_TRUE(AnalyticsConsent::granted());
    EXPECT_GT(AnalyticsConsent::snapshot().generation, before);
    EXPECT_EQ(client->recorded.callNames().last(), QStringLiteral("reset"));

    analytics.setOptedIn(false);
    analytics.resetIdentity();
    EXPECT_FALSE(AnalyticsConsent::granted()) << "an explicit opt-out survives a reset";
    analytics.track(QStringLiteral("after_reset"));
    analytics.waitUntilIdle();
    EXPECT_FALSE(client->recorded.capturedEvents().contains("after_reset"));
}

TEST_F(AnalyticsTest, ConsentCallsFromInsideTheQueueDoNotWaitForThemselves) {
    analytics.configureIfConsented();
    client->onCapture = [this](const QString& event) {
        if (event == QLatin1String("reenter")) {
            analytics.flush();
            analytics.setOptedIn(false);
            analytics.resetIdentity();
            analytics.configureIfConsented();
        }
    };
    analytics.track(QStringLiteral("reenter"));
    analytics.waitUntilIdle();
    EXPECT_FALSE(AnalyticsConsent::granted());
    EXPECT_TRUE(client->recorded.callNames().contains("opt_out"));
}

TEST_F(AnalyticsTest, WithConsentOffNoByteLeavesTheMachine) {
    LoopbackServer server;
    server.route("POST", "/batch/", LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"status", 1}})));
    auto http = std::make_shared<HttpAnalyticsClient>(HttpTransport::shared());
    const Config local(valuesWithKey(QStringLiteral("project-key"), server.baseURL()));

    AnalyticsConsent::setGranted(false);
    {
        Analytics facade(http, local);
        facade.configureIfConsented();
        for (int i = 0; i < 30; ++i)
            facade.track(QStringLiteral("ignored"), QVariantMap{{"i", i}});
        facade.flush();
        facade.waitUntilIdle();
        http->flush();
        http->checkFlushTimer();
    }
    EXPECT_FALSE(server.waitForRequests(1, std::chrono::milliseconds(1500)));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AnalyticsTest, AfterAnOptOutTheServerHearsNothingMoreThanTheOptOut) {
    LoopbackServer server;
    server.route("POST", "/batch/", LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"status", 1}})));
    auto http = std::make_shared<HttpAnalyticsClient>(HttpTransport::shared());
    const Config local(valuesWithKey(QStringLiteral("project-key"), server.baseURL()));
    Analytics facade(http, local);
    facade.configureIfConsented();
    facade.track(QStringLiteral("before"));
    facade.setOptedIn(false);
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
    for (int i = 0; i < 30; ++i)
        facade.track(QStringLiteral("after"));
    facade.flush();
    facade.waitUntilIdle();
    http->flush();

    EXPECT_FALSE(server.waitForRequests(2, std::chrono::milliseconds(1500)));
    QStringList sent;
    for (const auto& request : server.requests())
        for (const QJsonValue& event : request.json().object().value("batch").toArray())
            sent.append(event.toObject().value("event").toString());
    EXPECT_EQ(sent, (QStringList{"$identify", "before", "analytics_opt_out"}));
}

} // namespace
