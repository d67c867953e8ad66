#pragma once

// The mentor on the test desktop: a coordinator over the real write-back (AT-SPI, the X11
// workspace, synthetic keys), the fake scoring service on loopback, a test store and a recording
// panel. The service names "task_management" as the weakest measure and answers every rewrite
// request with `rewriteText`.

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
#include "store/StoreFixtures.h"
#include "support/FakePondrelService.h"
#include "support/RecordingMentorPanel.h"
#include "support/TempRoot.h"
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QThreadPool>

#include <memory>

class MentorDesktopHarness {
public:
    // `allowed`: the bundle identifiers the mentor may read besides the built-in list.
    explicit MentorDesktopHarness(const QStringList& allowed) {
        Config::Values values = service.configValues();
        for (const QString& bundle : allowed)
            values.allowlist.insert(bundle);
        config = std::make_unique<Config>(values);
        analytics = std::make_unique<Analytics>(analyticsClient, *config);
        analytics->configureIfConsented();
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
        service.script("POST", FakePondrelService::api("/llm/score"), [](const FakePondrelService::Request&) {
            return FakePondrelService::data(
                QJsonObject{{"content", QJsonObject{{"weakestDimension", "task_management"}}}});
        });
        service.script(
            "POST", FakePondrelService::api("/llm/rewrite"), [this](const FakePondrelService::Request&) {
                return FakePondrelService::data(
                    QJsonObject{{"result", QJsonObject{{"rewritten", rewriteText}, {"whyThisLens", "why"}}}});
            });

        AXWriteback::Environment environment;
        environment.workspace = workspace;
        environment.config = config.get();
        previousWriteback = AXWriteback::setEnvironment(environment);

        auto recording = std::make_unique<RecordingMentorPanel>();
        panel = recording.get();
        MentorCoordinator::Dependencies d;
        d.panel = std::move(recording);
        d.workspace = workspace;
        d.config = config.get();
        d.client = client.get();
        d.store = &store;
        d.tracker = &tracker;
        d.analytics = analytics.get();
        d.defaults = &defaults;
        d.pool = &pool;
        d.announce = [](const QString&, AppAccessibility::Priority) {};
        coordinator = std::make_unique<MentorCoordinator>(std::move(d));
    }
    ~MentorDesktopHarness() {
        coordinator.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
        AXWriteback::setEnvironment(previousWriteback);
        manager->waitForBackgroundWork();
        analytics->waitUntilIdle();
    }

    // "measure|original|rewritten" of every stored rewrite.
    QStringList storedRewrites() {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        return raw.rows("SELECT measure, original_text, rewritten_text FROM rewrite_events ORDER BY id;")
            .value_or(QStringList{"<query failed>"});
    }

    QString rewriteText = QStringLiteral("Summarise the launch plan in three bullet points for the team");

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
    Database store{root.path() + "/store.db"};
    RewriteTracker tracker;
    UserDefaults defaults;
    std::shared_ptr<X11Workspace> workspace = std::make_shared<X11Workspace>();
    AXWriteback::Environment previousWriteback;
    QThreadPool pool;
    RecordingMentorPanel* panel = nullptr;
    std::unique_ptr<MentorCoordinator> coordinator;
};
