#pragma once

#include "Platform/foundation/UserDefaults.h"
#include "Platform/tagging/testing/ScriptedNameTagger.h"
#include "core/Logger.h"
#include "services/CohortClient.h"
#include "support/ScoringServiceFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>
#include <mutex>

// The daily analysis against the fake service: the scoring endpoint answers each operation from
// its own script (batch, roll-up, coach), the cohort service accepts every submission, name
// tagging tags nothing, and the history diagnostics are recorded with the thread they ran on.
class AnalysisFixture : public ScoringServiceFixture {
protected:
    struct Diagnostic {
        QString outcome;
        QString stage;
        QVariantMap properties;
        bool onMain = false;
        bool operator==(const Diagnostic&) const = default;
    };

    AnalysisFixture() {
        NameTagger::setShared(tagger);
        service.script("POST", "/cohort/submit", FakePondrelService::data(QJsonObject{}));
        service.script("POST", scorePath, [this](const Request& request) { return dispatch(request); });
        service.clearCalls();
    }
    ~AnalysisFixture() override {
        // The analysis's main-thread reports reach this fixture's recorder: deliver them while it lives.
        QCoreApplication::processEvents();
        cohort.waitForBackgroundWork();
        NameTagger::setShared(nullptr);
    }

    Analyzer::ScoringServices analysisServices() {
        Analyzer::ScoringServices s = services();
        s.cohort = &cohort;
        s.history.diagnostic = [this](const QString& outcome, const QString& stage,
                                      const QVariantMap& properties) {
            std::lock_guard lock(mutex);
            diagnostics.push_back({outcome, stage, properties, isMainThread()});
        };
        return s;
    }

    // The scoring endpoint: one handler per operation.
    Reply dispatch(const Request& request) {
        if (!service.bearerAccount(request))
            return FakePondrelService::message(401, QStringLiteral("Unauthorized"));
        const QString operation = request.json().object().value("operation").toString();
        if (operation == "rollup")
            return rollupReply(request);
        if (operation == "coach")
            return coachReply(request);
        return batchReply(request);
    }
    std::function<Reply(const Request&)> batchReply = [](const Request& request) {
        QJsonArray items;
        for (const QJsonValue& prompt : request.json().object().value("prompts").toArray())
            items.append(QJsonObject{{"localId", prompt.toObject().value("localId")},
                                     {"dimension", "task_management"},
                                     {"rationale", "clear steps"},
                                     {"scores", QJsonObject{{"information_management", 2},
                                                            {"task_management", 4},
                                                            {"breadth_of_approach", 1},
                                                            {"quantitative", 3}}}});
        return FakePondrelService::data(QJsonObject{{"content", QJsonObject{{"prompts", items}}}});
    };
    std::function<Reply(const Request&)> rollupReply = [](const Request&) { return content(QJsonObject{}); };
    std::function<Reply(const Request&)> coachReply = [](const Request&) {
        return content(QJsonObject{{"headline", "Lead with the outcome you need."}});
    };
    static Reply content(const QJsonObject& object) {
        return FakePondrelService::data(QJsonObject{{"content", object}});
    }

    // The scoring requests of one operation, in order.
    std::vector<QJsonObject> sent(const QString& operation) const {
        std::vector<QJsonObject> bodies;
        for (const Request& request : service.calls("POST", scorePath))
            if (request.json().object().value("operation").toString() == operation)
                bodies.push_back(request.json().object());
        return bodies;
    }

    // A real prompt with its own raw and redacted texts.
    std::int64_t dayPrompt(const QString& local, const QString& raw, const QString& redacted) {
        return store.insertPrompt(StoreFixtures::localTs(local), "com.openai.chat", raw, redacted, "none");
    }
    static QString longText(const QString& topic) {
        return QStringLiteral("please compare the options for %1 and list the tradeoffs").arg(topic);
    }

    // The analysis on a worker thread: "ok" or the failure's description.
    QString analyze(const QString& date, GreetingHeadline::Mode mode = GreetingHeadline::Mode::morning,
                    std::optional<Analyzer::ScoringServices> with = std::nullopt) {
        const Analyzer::ScoringServices s = with ? *with : analysisServices();
        try {
            result = BlockingTask::run([&] { return Analyzer::analyze(date, mode, s); });
            return QStringLiteral("ok");
        } catch (const std::exception& error) {
            result.reset();
            return QString::fromUtf8(error.what());
        }
    }

    // The stored row of a day as text columns ("NULL" for none), or none.
    std::optional<QStringList> storedRow(const QString& date) {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        QStringList columns{
            "rubric_version",   "scores_json",  "focus_dimension",    "tip",
            "notes_internal",   "prompt_count", "callback_prompt_id", "rewrite_original_prompt",
            "rewrite_dimension"};
        for (QString& column : columns)
            column = QStringLiteral("coalesce(%1, 'NULL')").arg(column);
        // One column joined by a separator no stored text here holds: notes carry " | ".
        const QByteArray sql = QStringLiteral("SELECT %1 FROM daily_analyses WHERE date = '%2';")
                                   .arg(columns.join(QStringLiteral(" || char(30) || ")), date)
                                   .toUtf8();
        const std::optional<QStringList> rows = raw.rows(sql.constData());
        if (!rows || rows->isEmpty())
            return std::nullopt;
        return rows->first().split(QChar(30));
    }
    int analysisRowCount() {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        return raw.rows("SELECT date FROM daily_analyses;").value_or(QStringList{}).size();
    }

    QString logText() const {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    std::vector<Diagnostic> recordedDiagnostics() {
        std::lock_guard lock(mutex);
        return diagnostics;
    }
    std::vector<QJsonObject> cohortSubmissions() {
        cohort.waitForBackgroundWork();
        std::vector<QJsonObject> bodies;
        for (const Request& request : service.calls("POST", "/cohort/submit"))
            bodies.push_back(request.json().object());
        return bodies;
    }

    std::shared_ptr<ScriptedNameTagger> tagger = std::make_shared<ScriptedNameTagger>();
    CohortClient cohort{CohortClient::Dependencies{&config, HttpTransport::shared()}};
    std::optional<Analyzer::AnalysisResult> result;
    UserDefaults& defaults = UserDefaults::standard();

private:
    std::mutex mutex;
    std::vector<Diagnostic> diagnostics;
};
