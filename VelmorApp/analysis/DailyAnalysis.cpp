// The daily analysis: one local day in, its stored row of daily_analyses out.

#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/UserDefaults.h"
#include "analysis/Analyzer.h"
#include "analysis/AnalyzerServices.h"
#include "core/CoachingVoice.h"
#include "analysis/LeakCheck.h"
#include "core/ScoringActivity.h"
#include "services/PondrelLlmClient.h"
#include "core/Logger.h"

#include <QJsonObject>
#include <utility>

namespace {

using Analyzer::detail::clientOf;
using Analyzer::detail::handOffsOf;
using Analyzer::detail::storeOf;

const QString rubricVersion = QStringLiteral("v0.2");

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Spaces and tabs off both ends; line breaks stay.
QString trimSpacesAndTabs(const QString& text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// The diagnostic, then the upload request, on the main thread; nobody waits for them.
void reportOnMain(const Analyzer::ScoringServices& services, std::optional<QString> outcome,
                  const QVariantMap& properties, bool requestUpload) {
    const Analyzer::HistoryHandOffs handOffs = handOffsOf(services);
    runOnMain([handOffs, outcome = std::move(outcome), properties, requestUpload] {
        if (outcome && handOffs.diagnostic)
            handOffs.diagnostic(*outcome, QStringLiteral("analysis"), properties);
        if (requestUpload && handOffs.syncUp)
            handOffs.syncUp();
    });
}

QVariantMap analysisProperties(const QString& date, int n, const QString& kind) {
    return QVariantMap{{QStringLiteral("iso_date"), date},
                       {QStringLiteral("prompt_count"), n},
                       {QStringLiteral("analysis_kind"), kind}};
}

[[noreturn]] void persistEmpty(const QString& date, const QList<Database::PromptRow>& prompts,
                               const Analyzer::ScoringServices& services) {
    Database& store = storeOf(services);
    const int n = static_cast<int>(prompts.size());
    if (store.isRestoredAnalysis(date)) {
        Logger::log(QStringLiteral("analyzer: preserving restored analysis for %1; only %2 local prompts")
                        .arg(date)
                        .arg(n));
        reportOnMain(services, std::nullopt, {}, true);
        throw AnalyzerError::notEnoughPrompts(n);
    }
    QMap<QString, int> zeros;
    for (const QString& measure : Rubric::dimensions())
        zeros.insert(measure, 0);
    QJsonObject placeholder;
    for (auto it = zeros.cbegin(); it != zeros.cend(); ++it)
        placeholder.insert(it.key(), it.value());
    QString scoresJSON = QString::fromUtf8(Json::compactSorted(placeholder));
    if (scoresJSON.isEmpty())
        scoresJSON = QStringLiteral("{}");
    const QVariantMap properties = analysisProperties(date, n, QStringLiteral("insufficient_prompts"));
    try {
        store.upsertDailyAnalysis(date, rubricVersion, scoresJSON, std::nullopt, std::nullopt,
                                  QStringLiteral("not enough prompts"), n, std::nullopt, std::nullopt);
        reportOnMain(services, QStringLiteral("persisted"), properties, true);
    } catch (const std::exception& error) {
        Logger::log(QStringLiteral("analyzer: placeholder persistence failed for %1: %2")
                        .arg(date, QString::fromUtf8(error.what())));
        reportOnMain(services, QStringLiteral("persistence_failed"), properties, false);
    }
    throw AnalyzerError::notEnoughPrompts(n);
}

// Every prompt of the day scored again, the day built from what the store then holds.
Analyzer::ScoredResponse runPass1FullBatch(const QList<Database::PromptRow>& prompts,
                                           const Analyzer::ScoringServices& services) {
    Analyzer::scoreBatch(prompts, services);
    Database& store = storeOf(services);
    QList<std::int64_t> ids;
    for (const Database::PromptRow& row : prompts)
        ids.append(row.id);
    const QMap<std::int64_t, Database::ScoreRecord> records = store.scoreRecords(ids);
    Analyzer::ScoredResponse scored;
    for (int i = 0; i < prompts.size(); ++i) {
        const auto record = records.constFind(prompts[i].id);
        if (record == records.cend())
            continue;
        scored.promptDimensions.insert(i, record->info.dimension);
        if (record->info.rationale)
            scored.promptRationales.insert(i, *record->info.rationale);
        scored.promptScores.insert(i, record->scores);
    }
    if (scored.promptDimensions.isEmpty())
        throw AnalyzerError::badJSON(QStringLiteral("fullbatch fallback: no scored prompts"));
    scored.scores = Analyzer::aggregateScores(scored.promptScores);
    scored.notesInternal = QStringLiteral("fallback_without_rollup");
    return scored;
}

struct Coaching {
    std::optional<GreetingHeadline> greeting;
    std::optional<QString> notes;
};

// The headline of the day, written by the service in the user's voice; never throws.
Coaching coach(const Analyzer::ScoredResponse& scored, GreetingHeadline::Mode mode, int n,
               const Analyzer::ScoringServices& services) {
    const GreetingHeadline fallback = GreetingHeadline::fallback(mode, n, 1);
    if (!scored.focusDimension && !scored.strengthDimension)
        return {fallback, scored.notesInternal};

    const CoachingVoice voice =
        coachingVoiceFromString(
            UserDefaults::standard().stringForKey(QStringLiteral("coachingVoice")).value_or(QString()))
            .value_or(CoachingVoice::socratic);
    Logger::log(QStringLiteral("analyzer: pass-2 coach (voice=%1, focus=%2, strength=%3)")
                    .arg(toString(voice), scored.focusDimension.value_or(QStringLiteral("nil")),
                         scored.strengthDimension.value_or(QStringLiteral("nil"))));
    const QString notes = scored.notesInternal.value_or(QString());
    std::optional<QString> headline;
    try {
        // Today's key even for an earlier day: the service reads the request so.
        headline = clientOf(services).coachHeadline(Analyzer::todayISODate(), scored.focusDimension,
                                                    scored.strengthDimension, mode, n, voice);
    } catch (...) {
        const QString description = errorText(std::current_exception());
        Logger::log(QStringLiteral("analyzer: pass-2 pondrel llm call failed: ") + description);
        return {std::nullopt, trimSpacesAndTabs(notes + QStringLiteral(" | coach_error: ") + description)};
    }
    // The headline is service-written text: neither it nor the leak check's reason is logged.
    if (!headline || LeakCheck::violation(*headline))
        return {fallback, trimSpacesAndTabs(notes + QStringLiteral(" | greeting_fallback"))};
    return {GreetingHeadline{*headline, n,
                             scored.focusDimension ? scored.focusDimension : scored.strengthDimension, mode},
            scored.notesInternal};
}

} // namespace

namespace Analyzer {

AnalysisResult analyze(const QString& date, GreetingHeadline::Mode mode) {
    return analyze(date, mode, ScoringServices{});
}

AnalysisResult analyze(const QString& date, GreetingHeadline::Mode mode, const ScoringServices& services) {
    // Throws at once while an update install is reserved; counts the analysis in until it returns.
    ScoringActivity::Scope scoring;
    Database& store = storeOf(services);

    const QList<Database::PromptRow> prompts = store.promptsForDate(date);
    const int n = static_cast<int>(prompts.size());
    Logger::log(QStringLiteral("analyzer: %1 has %2 prompts").arg(date).arg(n));
    if (n < 3)
        persistEmpty(date, prompts, services);

    const QString activePractice = activePracticeDimension();
    ScoredResponse scored;
    try {
        scored = runPass1Split(date, prompts, activePractice, services);
    } catch (...) {
        Logger::log(QStringLiteral("analyzer: split pass-1 failed (") + errorText(std::current_exception()) +
                    QStringLiteral(") \u2014 falling back to full-batch"));
        scored = runPass1FullBatch(prompts, services);
    }

    for (auto it = scored.promptDimensions.cbegin(); it != scored.promptDimensions.cend(); ++it) {
        const int index = it.key();
        if (index < 0 || index >= n || !Rubric::dimensions().contains(it.value()))
            continue;
        const std::optional<QString> rationale = scored.promptRationales.contains(index)
                                                     ? std::optional(scored.promptRationales.value(index))
                                                     : std::nullopt;
        const std::optional<QMap<QString, int>> scores = scored.promptScores.contains(index)
                                                             ? std::optional(scored.promptScores.value(index))
                                                             : std::nullopt;
        store.setTopDimension(prompts[index].id, it.value(), rationale, scores);
    }
    for (auto it = scored.growthExamples.cbegin(); it != scored.growthExamples.cend(); ++it) {
        const GrowthExample& example = it.value();
        if (!Rubric::dimensions().contains(it.key()) || example.promptIndex < 0 || example.promptIndex >= n)
            continue;
        store.setGrowthRewrite(prompts[example.promptIndex].id, it.key(), example.rewritten,
                               example.explanation);
    }

    const Coaching coaching = coach(scored, mode, n, services);
    const std::optional<PromptCallback> callback = buildCallback(scored, prompts, services);
    std::optional<RewriteSuggestion> rewrite = buildRewrite(scored, prompts, services);
    // A run without a suggestion of its own (today's offer used up, or its pick refused) keeps
    // the one the day already has instead of writing NULL over it.
    if (!rewrite)
        rewrite = store.rewriteSuggestionForDate(date);

    QJsonObject scoresObject;
    for (auto it = scored.scores.cbegin(); it != scored.scores.cend(); ++it)
        scoresObject.insert(it.key(), it.value());
    QString scoresJSON = QString::fromUtf8(Json::compactSorted(scoresObject));
    if (scoresJSON.isEmpty())
        scoresJSON = QStringLiteral("{}");

    const std::optional<QString> tip =
        coaching.greeting ? std::optional(coaching.greeting->headline) : std::nullopt;
    store.upsertDailyAnalysis(date, rubricVersion, scoresJSON, scored.focusDimension, tip, coaching.notes, n,
                              callback, rewrite);

    Logger::log(QStringLiteral("analyzer: persisted analysis for %1, greeting=%2, callback=%3, rewrite=%4")
                    .arg(date, flag(coaching.greeting.has_value()), flag(callback.has_value()),
                         flag(rewrite.has_value())));
    reportOnMain(services, QStringLiteral("persisted"), analysisProperties(date, n, QStringLiteral("full")),
                 true);
    submitCohortDistribution(date, prompts, scored, services);

    return AnalysisResult{date,
                          n,
                          scored.scores,
                          scored.focusDimension,
                          scored.strengthDimension,
                          tip,
                          coaching.notes,
                          coaching.greeting,
                          callback,
                          rewrite};
}

} // namespace Analyzer
