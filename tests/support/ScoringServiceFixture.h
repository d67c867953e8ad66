#pragma once

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/http/HttpTransport.h"
#include "analysis/Analyzer.h"
#include "core/ScoringActivity.h"
#include "services/AuthManager.h"
#include "services/PondrelLlmClient.h"
#include "core/Analytics.h"
#include "shell/BlockingTask.h"
#include "core/Config.h"
#include "store/StoreFixtures.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

// Scoring against the fake service on 127.0.0.1: a signed-in account client, a scoring client of
// its own, and an open test store in New York. The scoring endpoint answers every prompt it gets
// (`answerEveryPrompt`) until a test scripts it otherwise. The history hand-offs are counted.
class ScoringServiceFixture : public ::testing::Test {
protected:
    using Request = FakePondrelService::Request;
    using Reply = FakePondrelService::Reply;

    static inline const QString scorePath = FakePondrelService::api("/llm/score");
    static inline const QString rewritePath = FakePondrelService::api("/llm/rewrite");

    ScoringServiceFixture() {
        // Work queued for the main thread by an earlier test runs before this one counts anything.
        QCoreApplication::processEvents();
        analytics.configureIfConsented();
        store.open();
        BlockingTask::run(
            [this] { manager.signInNative(service.account().email, service.account().password); });
        service.script("POST", scorePath,
                       [this](const Request& request) { return answerEveryPrompt(request); });
        service.clearCalls();
    }
    ~ScoringServiceFixture() override {
        QCoreApplication::processEvents();
        manager.waitForBackgroundWork();
        analytics.waitUntilIdle();
        ScoringActivity::clearInstallReservation();
        ScoringActivity::setUptimeSource({});
    }

    // The collaborators of batch scoring, with counting history hand-offs.
    Analyzer::ScoringServices services() {
        Analyzer::ScoringServices s;
        s.store = &store;
        s.client = &client;
        s.history.syncUp = [this] {
            syncUpsOffMain += isMainThread() ? 0 : 1;
            ++syncUps;
        };
        s.history.pushAll = [this] { ++pushAlls; };
        return s;
    }

    // The service's answer naming every prompt sent: dimension "task_management", a rationale and
    // scores 2/4/1/3, unless the test's `itemFor` says otherwise.
    Reply answerEveryPrompt(const Request& request) {
        if (!service.bearerAccount(request))
            return FakePondrelService::message(401, QStringLiteral("Unauthorized"));
        QJsonArray items;
        for (const QJsonValue& prompt : request.json().object().value("prompts").toArray())
            items.append(item(prompt.toObject().value("localId").toString()));
        return FakePondrelService::data(QJsonObject{{"content", QJsonObject{{"prompts", items}}}});
    }
    static QJsonObject item(const QString& localId,
                            const QString& dimension = QStringLiteral("task_management")) {
        return QJsonObject{{"localId", localId},
                           {"dimension", dimension},
                           {"rationale", "why " + localId},
                           {"scores", QJsonObject{{"information_management", 2},
                                                  {"task_management", 4},
                                                  {"breadth_of_approach", 1},
                                                  {"quantitative", 3}}}};
    }

    // Inserts a real prompt at a local wall-clock time ("2025-03-14 09:00"); its raw text differs from
    // the redacted one, so a test sees which was sent.
    std::int64_t prompt(const QString& local, const QString& source = QStringLiteral("com.openai.chat"),
                        const QString& kind = QStringLiteral("none")) {
        const QString redacted = QStringLiteral("redacted %1 %2").arg(local).arg(++inserted);
        return store.insertPrompt(StoreFixtures::localTs(local), source, "raw " + redacted, redacted, kind);
    }
    QList<Database::PromptRow> prompts(int count, const QString& day = QStringLiteral("2025-03-14")) {
        QList<Database::PromptRow> rows;
        for (int i = 0; i < count; ++i) {
            const QString local = QStringLiteral("%1 %2:%3")
                                      .arg(day)
                                      .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'));
            const std::int64_t id = prompt(local);
            rows.append(rowOf(id));
        }
        return rows;
    }
    Database::PromptRow rowOf(std::int64_t id) {
        for (const Database::PromptRow& row : store.allRealUnassistedPrompts())
            if (row.id == id)
                return row;
        ADD_FAILURE() << "no real prompt " << id;
        return {};
    }

    // Scoring on a worker thread, as every caller must; "ok <count>" or the failure's description.
    QString score(const QList<Database::PromptRow>& rows) {
        try {
            return QStringLiteral("ok %1").arg(
                BlockingTask::run([&] { return Analyzer::scoreBatch(rows, services()); }));
        } catch (const AnalyzerError& error) {
            lastError = error.kind();
            lastUnderlying = error.underlying();
            return error.description();
        } catch (const std::exception& error) {
            return QStringLiteral("not an analyzer error: ") + QString::fromUtf8(error.what());
        }
    }

    // Sizes of the scoring requests sent so far, in order.
    std::vector<qsizetype> requestSizes() const {
        std::vector<qsizetype> sizes;
        for (const Request& request : service.calls("POST", scorePath))
            sizes.push_back(request.json().object().value("prompts").toArray().size());
        return sizes;
    }
    QStringList requestDates() const {
        QStringList dates;
        for (const Request& request : service.calls("POST", scorePath))
            dates << request.json().object().value("isoDate").toString();
        return dates;
    }

    // "id|reason|status" rows of the scoring quarantine.
    QStringList quarantined() {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        return raw
            .rows("SELECT prompt_id, reason, http_status FROM prompt_score_quarantine ORDER BY prompt_id;")
            .value_or(QStringList{"<query failed>"});
    }
    int scoredCount() { return store.countScoredPromptsTotal(); }

    // Delivers what scoring queued for the main thread.
    void deliverMainThreadWork() { QCoreApplication::processEvents(); }

    TempRoot root;
    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    FakePondrelService service;
    Config config{service.configValues()};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    AppHealthTelemetry appHealth;
    AuthManager manager{[this] {
        AuthManager::Dependencies d;
        d.config = &config;
        d.analytics = &analytics;
        d.health = &appHealth;
        return d;
    }()};
    AnalysisHealthTelemetry health{[] {
                                       return AnalyticsConsent::Snapshot{true, 1};
                                   },
                                   [] { return QDateTime::currentDateTimeUtc(); }};
    PondrelLlmClient client{HttpTransport::shared(), manager, [this] { return config.desktopAuthBaseURL(); },
                            health};
    Database store{root.path() + "/store.db"};

    std::atomic<int> syncUps{0};
    std::atomic<int> syncUpsOffMain{0};
    std::atomic<int> pushAlls{0};
    std::optional<AnalyzerError::Kind> lastError;
    std::exception_ptr lastUnderlying;

private:
    int inserted = 0;
};
