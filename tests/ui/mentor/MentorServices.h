#pragma once

// What the mentor of this build needs around it on the test desktop, signed in to a fake scoring
// service on loopback: the service names "task_management" as the weakest measure and answers a
// rewrite through a measure M with rewriteThrough(M), each reply after `replyDelay`. The AI apps it
// may read: the built-in list plus `allowed`. Its folders (the log among them) and its keychain are
// its own. For the mentor probe and the panel's benchmark.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/http/HttpTransport.h"
#include "Platform/workspace/X11Workspace.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "mentor/AXWriteback.h"
#include "mentor/MentorCoordinator.h"
#include "capture/RewriteTracker.h"
#include "services/AuthManager.h"
#include "services/PondrelLlmClient.h"
#include "shell/BlockingTask.h"
#include "store/Database.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <chrono>
#include <memory>

class MentorServices {
public:
    static QString rewriteThrough(const QString& measure) {
        return QStringLiteral("Rewrite through ") + measure +
               QStringLiteral(": list the three launch steps for the team");
    }

    explicit MentorServices(const QStringList& allowed = {}, std::chrono::milliseconds replyDelay = {}) {
        service.script(
            "POST", FakePondrelService::api("/llm/score"), [replyDelay](const FakePondrelService::Request&) {
                return FakePondrelService::delayed(
                    FakePondrelService::data(
                        QJsonObject{{"content", QJsonObject{{"weakestDimension", "task_management"}}}}),
                    replyDelay);
            });
        service.script(
            "POST", FakePondrelService::api("/llm/rewrite"),
            [replyDelay](const FakePondrelService::Request& request) {
                const QString measure = request.json().object().value("measure").toString();
                return FakePondrelService::delayed(
                    FakePondrelService::data(QJsonObject{
                        {"result",
                         QJsonObject{{"rewritten", rewriteThrough(measure)},
                                     {"whyThisLens", "Naming the steps lets the answer follow them."}}}}),
                    replyDelay);
            });
        Config::Values values = service.configValues();
        for (const QString& bundle : allowed)
            values.allowlist.insert(bundle);
        config = std::make_unique<Config>(values);
        analytics = std::make_unique<Analytics>(analyticsClient, *config);
        manager = std::make_unique<AuthManager>([this] {
            AuthManager::Dependencies d;
            d.config = config.get();
            d.analytics = analytics.get();
            d.health = &appHealth;
            return d;
        }());
        client = std::make_unique<PondrelLlmClient>(
            HttpTransport::shared(), *manager, [this] { return config->desktopAuthBaseURL(); }, health);
        store.open();
        BlockingTask::run(
            [this] { manager->signInNative(service.account().email, service.account().password); });
        AXWriteback::Environment writeback;
        writeback.workspace = workspace;
        writeback.config = config.get();
        AXWriteback::setEnvironment(writeback);
    }
    ~MentorServices() {
        pool.waitForDone();
        AXWriteback::setEnvironment({});
        manager->waitForBackgroundWork();
        analytics->waitUntilIdle();
    }

    // The coordinator's services (its panel is the caller's to make).
    MentorCoordinator::Dependencies coordinator() {
        MentorCoordinator::Dependencies d;
        d.workspace = workspace;
        d.config = config.get();
        d.client = client.get();
        d.store = &store;
        d.tracker = &tracker;
        d.analytics = analytics.get();
        d.defaults = &defaults;
        d.pool = &pool;
        return d;
    }

    // First: the folders and an in-memory keychain of their own, so that the sign-in stays here.
    TempRoot root;
    FakePondrelService service;
    std::unique_ptr<Config> config;
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    std::unique_ptr<Analytics> analytics;
    AppHealthTelemetry appHealth;
    std::unique_ptr<AuthManager> manager;
    AnalysisHealthTelemetry health{[] {
                                       return AnalyticsConsent::Snapshot{true, 1};
                                   },
                                   [] { return QDateTime::currentDateTimeUtc(); }};
    std::unique_ptr<PondrelLlmClient> client;
    QTemporaryDir storeFolder;
    Database store{storeFolder.path() + QStringLiteral("/store.db")};
    RewriteTracker tracker;
    UserDefaults defaults;
    QThreadPool pool;
    std::shared_ptr<X11Workspace> workspace = std::make_shared<X11Workspace>();
};
