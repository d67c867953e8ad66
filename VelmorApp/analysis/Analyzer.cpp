#include "Analyzer.h"

#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/Text.h"
#include "analysis/AnalyzerServices.h"
#include "core/ScoringActivity.h"
#include "analysis/ScoringBatchRunner.h"
#include "services/CohortClient.h"
#include "services/PondrelLlmClient.h"
#include "services/PondrelLlmError.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

using Analyzer::detail::clientOf;
using Analyzer::detail::storeOf;

// The status of a PondrelLlmError::http failure; none for any other failure.
std::optional<int> httpStatus(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PondrelLlmError& error) {
        if (error.kind() == PondrelLlmError::Kind::http)
            return error.status();
    } catch (...) {
    }
    return std::nullopt;
}

// The statuses with which the service says "this input is bad". 401 and 403 are not among them:
// they speak of the account, and every prompt sent meanwhile would be quarantined for good.
bool isInputRejection(const std::exception_ptr& failure) {
    const std::optional<int> status = httpStatus(failure);
    return status == 400 || status == 413 || status == 422;
}

std::mutex handOffMutex;
Analyzer::HistoryHandOffs installedHandOffs;

Analyzer::HistoryHandOffs installed() {
    std::lock_guard lock(handOffMutex);
    return installedHandOffs;
}

void requestHistoryUpload(const Analyzer::ScoringServices& services) {
    std::function<void()> syncUp = Analyzer::detail::handOffsOf(services).syncUp;
    if (syncUp)
        runOnMain(std::move(syncUp));
}

void uploadAllHistory(const Analyzer::ScoringServices& services) {
    const std::function<void()> pushAll = Analyzer::detail::handOffsOf(services).pushAll;
    if (pushAll)
        pushAll();
}

// A score as the answer gives it: whole numbers limited to 1..5, fractions rounded half away from
// zero first; anything else (missing, text, Boolean, null) is no score.
int answerScore(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double rounded = std::round(value.toDouble());
    return static_cast<int>(std::clamp(rounded, 1.0, 5.0));
}

Analyzer::ScoredResponse parseScoreBatchResponse(const QJsonObject& content,
                                                 const QList<Database::PromptRow>& prompts) {
    const QJsonValue items = content.value(QLatin1String("prompts"));
    bool allObjects = items.isArray();
    if (allObjects)
        for (const QJsonValue& item : items.toArray())
            allObjects = allObjects && item.isObject();
    if (!allObjects)
        throw AnalyzerError::badJSON(QStringLiteral("score batch missing prompts"));

    QMap<QString, int> indexOf;
    for (int i = 0; i < prompts.size(); ++i)
        indexOf.insert(QString::number(prompts[i].id), i);

    Analyzer::ScoredResponse response;
    for (const QJsonValue& value : items.toArray()) {
        const QJsonObject item = value.toObject();
        const QJsonValue localId = item.value(QLatin1String("localId"));
        if (!localId.isString() || !indexOf.contains(localId.toString()))
            continue;
        const int index = indexOf.value(localId.toString());
        const QJsonValue dimension = item.value(QLatin1String("dimension"));
        // Exact keys only: "Quantitative" is not a measure.
        if (!dimension.isString() || !Rubric::dimensions().contains(dimension.toString(), Qt::CaseSensitive))
            continue;
        const QJsonValue scores = item.value(QLatin1String("scores"));
        if (!scores.isObject())
            continue;

        response.promptDimensions.insert(index, dimension.toString());
        const QJsonValue rationale = item.value(QLatin1String("rationale"));
        if (rationale.isString())
            response.promptRationales.insert(index, rationale.toString());
        QMap<QString, int> measured;
        for (const QString& measure : Rubric::dimensions())
            measured.insert(measure, answerScore(scores.toObject().value(measure)));
        response.promptScores.insert(index, measured);
    }
    if (response.promptDimensions.isEmpty())
        throw AnalyzerError::badJSON(QStringLiteral("score batch had no usable prompt scores"));

    response.scores = Analyzer::aggregateScores(response.promptScores);
    return response;
}

// One request for one chunk of one day, and storage of its answer.
int scoreBatchAttempt(const QList<Database::PromptRow>& prompts, const Analyzer::ScoringServices& services) {
    // Throws before anything is sent while an update install is reserved.
    ScoringActivity::Scope scoring;

    const QString isoDate = Analyzer::scoringISODate(prompts.last().ts, QTimeZone::systemTimeZone());
    const QString practice = Analyzer::activePracticeDimension();
    Logger::log(QStringLiteral("backfill: scoring %1 prompts via Pondrel API").arg(prompts.size()));

    QList<PondrelLlmClient::PromptInput> inputs;
    for (const Database::PromptRow& row : prompts)
        inputs.append({QString::number(row.id), row.ts, row.source, row.redactedText});
    const PondrelLlmClient::ScoreBatchResult answer =
        clientOf(services).scoreBatch(isoDate, practice, inputs);
    const Analyzer::ScoredResponse response = parseScoreBatchResponse(answer.content, prompts);

    Database& store = storeOf(services);
    int stored = 0;
    for (auto it = response.promptDimensions.cbegin(); it != response.promptDimensions.cend(); ++it) {
        const int index = it.key();
        if (index < 0 || index >= prompts.size() || !Rubric::dimensions().contains(it.value()))
            continue;
        const std::optional<QString> rationale = response.promptRationales.contains(index)
                                                     ? std::optional(response.promptRationales.value(index))
                                                     : std::nullopt;
        const std::optional<QMap<QString, int>> scores =
            response.promptScores.contains(index) ? std::optional(response.promptScores.value(index))
                                                  : std::nullopt;
        if (store.setTopDimension(prompts[index].id, it.value(), rationale, scores))
            ++stored;
    }
    Logger::log(QStringLiteral("backfill: persisted %1 per-prompt rows").arg(stored));
    if (stored > 0)
        requestHistoryUpload(services);
    return stored;
}

void quarantine(const Database::PromptRow& row, const std::exception_ptr& failure,
                const Analyzer::ScoringServices& services) {
    const std::optional<int> status = httpStatus(failure);
    if (!status)
        return;
    Logger::log(QStringLiteral("backfill: prompt %1 rejected (http %2) \u2014 quarantining")
                    .arg(row.id)
                    .arg(*status));
    storeOf(services).quarantineFromScoring(row.id, QStringLiteral("score_http_") + QString::number(*status),
                                            *status);
}

int scoreOneDay(const QList<Database::PromptRow>& prompts, const Analyzer::ScoringServices& services) {
    try {
        return ScoringBatchRunner::run<Database::PromptRow>(
            prompts,
            [&services](const QList<Database::PromptRow>& chunk) {
                return scoreBatchAttempt(chunk, services);
            },
            isInputRejection,
            [&services](const Database::PromptRow& row, const std::exception_ptr& failure) {
                quarantine(row, failure, services);
            });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        Logger::log(QStringLiteral("backfill: pondrel llm call failed: ") + errorText(failure));
        throw AnalyzerError::upstream(failure);
    }
}

} // namespace

AnalyzerError::AnalyzerError(Kind kind, const QString& description)
    : std::runtime_error(description.toStdString()), kind_(kind) {}

AnalyzerError AnalyzerError::notEnoughPrompts(int count) {
    AnalyzerError error(Kind::notEnoughPrompts,
                        QStringLiteral("only %1 prompts \u2014 need at least 3 to analyze").arg(count));
    error.promptCount_ = count;
    return error;
}

AnalyzerError AnalyzerError::badJSON(const QString& text) {
    AnalyzerError error(Kind::badJSON, QStringLiteral("model returned unparseable JSON: ") +
                                           Text::graphemePrefix(text, 240));
    error.text_ = text;
    return error;
}

AnalyzerError AnalyzerError::upstream(std::exception_ptr underlying) {
    AnalyzerError error(Kind::upstream, QStringLiteral("upstream: ") + errorText(underlying));
    error.underlying_ = std::move(underlying);
    return error;
}

namespace Analyzer::detail {

Database& storeOf(const ScoringServices& services) {
    return services.store ? *services.store : Database::shared();
}

const PondrelLlmClient& clientOf(const ScoringServices& services) {
    return services.client ? *services.client : PondrelLlmClient::shared();
}

CohortClient& cohortOf(const ScoringServices& services) {
    return services.cohort ? *services.cohort : CohortClient::shared();
}

HistoryHandOffs handOffsOf(const ScoringServices& services) {
    HistoryHandOffs handOffs = installed();
    if (services.history.syncUp)
        handOffs.syncUp = services.history.syncUp;
    if (services.history.pushAll)
        handOffs.pushAll = services.history.pushAll;
    if (services.history.diagnostic)
        handOffs.diagnostic = services.history.diagnostic;
    return handOffs;
}

} // namespace Analyzer::detail

namespace Analyzer {

void installHistoryHandOffs(HistoryHandOffs handOffs) {
    std::lock_guard lock(handOffMutex);
    installedHandOffs = std::move(handOffs);
}

int scoreBatch(const QList<Database::PromptRow>& prompts) {
    return scoreBatch(prompts, ScoringServices{});
}

int scoreBatch(const QList<Database::PromptRow>& prompts, const ScoringServices& services) {
    if (prompts.isEmpty())
        return 0;

    // Day key -> that day's rows, in their given order; QMap walks the keys in ascending order.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QMap<QString, QList<Database::PromptRow>> days;
    for (const Database::PromptRow& row : prompts)
        days[scoringISODate(row.ts, zone)].append(row);
    if (days.size() == 1)
        return scoreOneDay(prompts, services);

    int stored = 0;
    for (const QList<Database::PromptRow>& day : std::as_const(days))
        stored += scoreOneDay(day, services);
    return stored;
}

QString practiceDimension(PracticeStreak practice) {
    switch (practice) {
    case PracticeStreak::verifyBeforeAct:
        return QStringLiteral("information_management");
    case PracticeStreak::clarifyingOpening:
        return QStringLiteral("task_management");
    case PracticeStreak::quantitativePressure:
        return QStringLiteral("quantitative");
    case PracticeStreak::breadthFirst:
        return QStringLiteral("breadth_of_approach");
    case PracticeStreak::informationGathering:
        return QStringLiteral("information_management");
    }
    return QStringLiteral("information_management");
}

QString activePracticeDimension() {
    return practiceDimension(Config::shared().activePracticeStreak());
}

RescoreProgress rescoreAllHistory() {
    return rescoreAllHistory(ScoringServices{});
}

RescoreProgress rescoreAllHistory(const ScoringServices& services) {
    const QList<Database::PromptRow> rows = storeOf(services).allRealUnassistedPrompts();
    RescoreProgress progress{0, static_cast<int>(rows.size())};
    Logger::log(QStringLiteral("rescore: %1 real prompts to re-score").arg(progress.total));

    for (qsizetype start = 0; start < rows.size(); start += ScoringBatchRunner::chunkSize) {
        try {
            progress.done += scoreBatch(rows.mid(start, ScoringBatchRunner::chunkSize), services);
        } catch (...) {
            Logger::log(
                QStringLiteral("rescore: batch failed (%1/%2): ").arg(progress.done).arg(progress.total) +
                errorText(std::current_exception()));
            break;
        }
        Logger::log(QStringLiteral("rescore: %1/%2").arg(progress.done).arg(progress.total));
    }

    // Storing a score marks its day pending, so this uploads every corrected day.
    Logger::log(QStringLiteral("rescore: re-syncing corrected history\u2026"));
    uploadAllHistory(services);
    Logger::log(QStringLiteral("rescore: done (%1/%2 re-scored)").arg(progress.done).arg(progress.total));
    return progress;
}

} // namespace Analyzer
