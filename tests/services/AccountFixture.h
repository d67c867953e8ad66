#pragma once

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "services/AuthManager.h"
#include "core/Analytics.h"
#include "shell/BlockingTask.h"
#include "core/Config.h"
#include "store/KeychainStore.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

// An account client against the fake service on 127.0.0.1, with a recording analytics client,
// its own health counters, a settable clock and recorded (not slept) retry waits.
class AccountFixture : public ::testing::Test {
protected:
    AccountFixture() {
        analytics.configureIfConsented();
        bundle.bundleIdentifier = QStringLiteral("com.quorrin.velmorith");
        // Posts still queued by an earlier test's workers are delivered before this test listens.
        QCoreApplication::processEvents();
        notificationToken = NotificationCenter::shared().addObserver(
            desktopAuthStateChanged, [this](const Notification&) { ++notifications; });
    }
    ~AccountFixture() override {
        QCoreApplication::processEvents();
        NotificationCenter::shared().removeObserver(notificationToken);
        analytics.waitUntilIdle();
    }

    AuthManager::Dependencies dependencies() {
        AuthManager::Dependencies d;
        d.config = &config;
        d.analytics = &analytics;
        d.health = &health;
        d.bundle = &bundle;
        d.attributionPairs = [this](const QDateTime&) {
            std::lock_guard lock(mutex);
            return attribution;
        };
        d.now = [this] {
            std::lock_guard lock(mutex);
            return clock.isValid() ? clock : QDateTime::currentDateTimeUtc();
        };
        d.sleep = [this](std::chrono::milliseconds wait) {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex);
                sleeps.push_back(wait);
                hook = onSleep;
            }
            if (hook)
                hook();
        };
        return d;
    }

    std::unique_ptr<AuthManager> makeManager() { return std::make_unique<AuthManager>(dependencies()); }

    AuthManager& manager() {
        if (!manager_)
            manager_ = makeManager();
        return *manager_;
    }
    void relaunch() {
        if (manager_)
            manager_->waitForBackgroundWork();
        manager_.reset();
        manager_ = makeManager();
    }

    // Runs `work` on a worker thread and waits for it: service calls never run on the GUI thread.
    template <typename F> auto onWorker(F&& work) { return BlockingTask::run(std::forward<F>(work)); }

    // Delivers the notifications queued for the main thread and returns how many arrived so far.
    int deliveredNotifications() {
        QCoreApplication::processEvents();
        return notifications;
    }

    void signIn() {
        onWorker(
            [this] { return manager().signInNative(service.account().email, service.account().password); });
    }

    // A session of the fake's account whose access token expires at `expiry` (UTC text).
    SessionPayload sessionExpiring(const QString& expiry) {
        return SessionPayload::fromJson(service.issueSession(service.account().id, expiry));
    }
    static QString inSeconds(const QDateTime& base, qint64 seconds) {
        return Iso8601::standard().string(base.addSecs(seconds));
    }

    std::optional<QByteArray> storedSession() {
        return root.keychain().item(KeychainStore::service(), AuthManager::credentialsAccount);
    }

    QString logText() const {
        QFile file(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList capturedEvents() {
        analytics.waitUntilIdle();
        return analyticsClient->capturedEvents();
    }

    static Config::Values withAnalyticsKey(Config::Values values) {
        values.analyticsProjectKey = QStringLiteral("project-key");
        values.analyticsHost = QStringLiteral("https://insights.invalid");
        return values;
    }

    TempRoot root;
    FakePondrelService service;
    Config config{withAnalyticsKey(service.configValues())};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    AppHealthTelemetry health;
    Bundle bundle = Bundle::main();

    std::mutex mutex;
    QMap<QString, QString> attribution;
    QDateTime clock; // invalid: the real clock
    std::vector<std::chrono::milliseconds> sleeps;
    std::function<void()> onSleep;

    int notifications = 0;
    NotificationCenter::Token notificationToken = 0;

private:
    std::unique_ptr<AuthManager> manager_;
};
