// The split first pass of the daily analysis: the day's roll-up.

#include "DayRollup.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "analysis/Analyzer.h"
#include "analysis/AnalyzerServices.h"
#include "core/PromptCallbackSelector.h"
#include "services/PondrelLlmClient.h"
#include "core/Logger.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int maxCandidates = 12;
constexpr qsizetype minimumCandidateLength = 40; // grapheme clusters

// A JSON number without a fraction, within the range of int.
std::optional<int> integerMember(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<QString> measureMember(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || !Rubric::dimensions().contains(value.toString(), Qt::CaseSensitive))
        return std::nullopt;
    return value.toString();
}

// A text member, trimmed; none when missing, not text, or blank.
std::optional<QString> trimmedMember(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

namespace Rubric {

QJsonObject DayRollupPromptSummary::toJson() const {
    QJsonObject measured;
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        measured.insert(it.key(), it.value());
    return QJsonObject{{"index", index},
                       {"topDimension", topDimension},
                       {"scores", measured},
                       {"rationale", rationale ? QJsonValue(*rationale) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject DayRollupCandidate::toJson() const {
    return QJsonObject{{"index", index}, {"text", text}};
}

} // namespace Rubric

namespace Analyzer {

using detail::clientOf;
using detail::storeOf;

QList<Rubric::DayRollupCandidate> selectDayRollupCandidates(const QList<Database::PromptRow>& prompts,
                                                            const QMap<int, QString>& /*promptDimensions*/,
                                                            const PromptScores& promptScores,
                                                            const QString& activePractice,
                                                            const QMap<QString, int>& /*aggregate*/) {
    const int n = static_cast<int>(prompts.size());
    // The gate runs name tagging, so each prompt is judged at most once, and only when reached.
    std::vector<std::optional<bool>> qualified(static_cast<std::size_t>(n));
    const auto qualifies = [&](int i) {
        std::optional<bool>& known = qualified[static_cast<std::size_t>(i)];
        if (!known) {
            const QString& text = prompts[i].redactedText;
            known = Text::graphemeCount(text) >= minimumCandidateLength &&
                    PromptCallbackSelector::passesPIIGate(text) &&
                    !PromptCallbackSelector::isOpaqueExemplar(text);
        }
        return *known;
    };
    std::vector<bool> chosen(static_cast<std::size_t>(n), false);
    int chosenCount = 0;
    const auto choose = [&](int i) {
        chosen[static_cast<std::size_t>(i)] = true;
        ++chosenCount;
    };
    const auto scoreOf = [&](int i, const QString& measure) {
        return promptScores.value(i).value(measure, 0);
    };

    // The best qualifying prompt of each measure; a prompt that leads two measures goes to the first.
    for (const QString& measure : Rubric::dimensions()) {
        std::vector<std::pair<int, int>> ranked; // position, score
        for (int i = 0; i < n; ++i)
            if (scoreOf(i, measure) > 0)
                ranked.emplace_back(i, scoreOf(i, measure));
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [i, score] : ranked)
            if (!chosen[static_cast<std::size_t>(i)] && qualifies(i)) {
                choose(i);
                break;
            }
    }

    // Then the weakest on the active practice, scored or not, until 12.
    std::vector<std::pair<int, int>> weakest;
    for (int i = 0; i < n; ++i)
        weakest.emplace_back(i, scoreOf(i, activePractice));
    std::stable_sort(weakest.begin(), weakest.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [i, score] : weakest) {
        if (chosenCount >= maxCandidates)
            break;
        if (!chosen[static_cast<std::size_t>(i)] && qualifies(i))
            choose(i);
    }

    QList<Rubric::DayRollupCandidate> candidates;
    for (int i = 0; i < n; ++i)
        if (chosen[static_cast<std::size_t>(i)])
            candidates.append({i, prompts[i].redactedText});
    return candidates;
}

QJsonObject parseJSONObject(const QString& text) {
    QString cleaned = text.trimmed();
    if (cleaned.startsWith(QLatin1String("```"))) {
        const qsizetype newline = cleaned.indexOf(QLatin1Char('\n'));
        if (newline >= 0)
            cleaned = cleaned.mid(newline + 1);
        if (cleaned.endsWith(QLatin1String("```")))
            cleaned.chop(3);
        cleaned = cleaned.trimmed();
    }
    const QJsonDocument document = QJsonDocument::fromJson(cleaned.toUtf8());
    if (document.isObject())
        return document.object();
    Logger::log(
        QStringLiteral("analyzer: parseJSONObject failed \u2014 %1 chars, endsCleanly=%2")
            .arg(Text::graphemeCount(cleaned))
            .arg(cleaned.endsWith(QLatin1Char('}')) ? QStringLiteral("true") : QStringLiteral("false")));
    throw AnalyzerError::badJSON(text);
}

RollupResponse parseRollupResponse(const QString& text, const QList<Database::PromptRow>& prompts) {
    const QJsonObject content = parseJSONObject(text);
    RollupResponse response;
    response.focusDimension = measureMember(content, QLatin1String("focus_dimension"));
    response.strengthDimension = measureMember(content, QLatin1String("strength_dimension"));
    response.callbackPromptIndex = integerMember(content, QLatin1String("callback_prompt_index"));
    response.callbackRationale = trimmedMember(content, QLatin1String("callback_rationale"));
    response.rewritePromptIndex = integerMember(content, QLatin1String("rewrite_prompt_index"));
    response.rewriteRewritten = trimmedMember(content, QLatin1String("rewrite_rewritten"));
    response.rewriteExplanation = trimmedMember(content, QLatin1String("rewrite_explanation"));
    const QJsonValue notes = content.value(QLatin1String("notes_internal"));
    if (notes.isString())
        response.notesInternal = notes.toString();

    const QJsonObject examples = content.value(QLatin1String("growth_examples")).toObject();
    for (auto it = examples.begin(); it != examples.end(); ++it) {
        if (!Rubric::dimensions().contains(it.key(), Qt::CaseSensitive) || !it->isObject())
            continue;
        const QJsonObject example = it->toObject();
        const std::optional<int> index = integerMember(example, QLatin1String("prompt_index"));
        const std::optional<QString> rewritten = trimmedMember(example, QLatin1String("rewritten"));
        const std::optional<QString> explanation = trimmedMember(example, QLatin1String("explanation"));
        if (!index || *index < 0 || *index >= prompts.size() || !rewritten || !explanation)
            continue;
        response.growthExamples.insert(it.key(), GrowthExample{*index, *rewritten, *explanation});
    }
    return response;
}

ScoredResponse runPass1Split(const QString& date, const QList<Database::PromptRow>& prompts,
                             const QString& activePractice) {
    return runPass1Split(date, prompts, activePractice, ScoringServices{});
}

ScoredResponse runPass1Split(const QString& date, const QList<Database::PromptRow>& prompts,
                             const QString& activePractice, const ScoringServices& services) {
    Database& store = storeOf(services);

    QList<std::int64_t> ids;
    for (const Database::PromptRow& row : prompts)
        ids.append(row.id);
    // One visit to the store's queue for every prompt of the day: capture waits on that queue.
    QMap<std::int64_t, Database::ScoreRecord> records = store.scoreRecords(ids);
    QList<Database::PromptRow> delta;
    for (const Database::PromptRow& row : prompts)
        if (!records.contains(row.id))
            delta.append(row);
    if (!delta.isEmpty()) {
        Logger::log(
            QStringLiteral("analyzer: split \u2014 scoring delta of %1 unscored prompts").arg(delta.size()));
        scoreBatch(delta, services);
        records = store.scoreRecords(ids);
    }

    ScoredResponse scored;
    QList<int> scoredPositions;
    for (int i = 0; i < prompts.size(); ++i) {
        const auto record = records.constFind(prompts[i].id);
        if (record == records.cend())
            continue;
        scored.promptDimensions.insert(i, record->info.dimension);
        if (record->info.rationale)
            scored.promptRationales.insert(i, *record->info.rationale);
        scored.promptScores.insert(i, record->scores);
        scoredPositions.append(i);
    }
    if (scoredPositions.isEmpty())
        throw AnalyzerError::badJSON(QStringLiteral("split: no scored prompts to roll up"));

    const QMap<QString, int> aggregate = aggregateScores(scored.promptScores);
    QList<QJsonObject> summaries;
    for (int i : scoredPositions) {
        const Rubric::DayRollupPromptSummary summary{
            i, scored.promptDimensions.value(i, QStringLiteral("information_management")),
            scored.promptScores.value(i),
            scored.promptRationales.contains(i) ? std::optional(scored.promptRationales.value(i))
                                                : std::nullopt};
        summaries.append(summary.toJson());
    }
    const QList<Rubric::DayRollupCandidate> candidates = selectDayRollupCandidates(
        prompts, scored.promptDimensions, scored.promptScores, activePractice, aggregate);
    if (candidates.isEmpty())
        throw AnalyzerError::badJSON(QStringLiteral("split: no qualifying candidate prompts for rollup"));
    QList<QJsonObject> chosen;
    for (const Rubric::DayRollupCandidate& candidate : candidates)
        chosen.append(candidate.toJson());

    Logger::log(QStringLiteral("analyzer: split \u2014 rollup call (%1 prompts, %2 candidates)")
                    .arg(summaries.size())
                    .arg(chosen.size()));
    const QJsonObject content = clientOf(services).rollup(date, activePractice, aggregate, summaries, chosen);
    // The content is parsed from its re-serialised form: the answer's body, with whatever else it
    // holds, is never read as text.
    QString text = QString::fromUtf8(Json::compactSorted(content));
    if (text.isEmpty())
        text = QStringLiteral("{}");
    Logger::log(
        QStringLiteral("analyzer: split \u2014 rollup returned %1 chars").arg(Text::graphemeCount(text)));
    const RollupResponse rollup = parseRollupResponse(text, prompts);

    scored.scores = aggregate;
    scored.focusDimension = rollup.focusDimension;
    scored.strengthDimension = rollup.strengthDimension;
    scored.callbackPromptIndex = rollup.callbackPromptIndex;
    scored.callbackRationale = rollup.callbackRationale;
    scored.rewritePromptIndex = rollup.rewritePromptIndex;
    scored.rewriteRewritten = rollup.rewriteRewritten;
    scored.rewriteExplanation = rollup.rewriteExplanation;
    scored.growthExamples = rollup.growthExamples;
    scored.notesInternal = rollup.notesInternal;
    return scored;
}

} // namespace Analyzer
