// The day's call-back and rewrite suggestion, and its cohort shares.

#include "Platform/foundation/Text.h"
#include "Platform/foundation/UserDefaults.h"
#include "analysis/Analyzer.h"
#include "analysis/AnalyzerServices.h"
#include "core/PromptCallbackSelector.h"
#include "analysis/RewriteSuggestionPolicy.h"
#include "services/CohortClient.h"
#include "core/InstallShareId.h"
#include "core/Logger.h"

#include <QDateTime>
#include <algorithm>

namespace {

constexpr qsizetype minimumCallbackLength = 40; // grapheme clusters

// The text put back in front of the user: the raw text when the store has it.
QString shownBackText(Database& store, const Database::PromptRow& row) {
    return store.rawText(row.id).value_or(row.redactedText);
}

bool inRange(const std::optional<int>& index, const QList<Database::PromptRow>& prompts) {
    return index && *index >= 0 && *index < prompts.size();
}

// The weight of a lit score, as the day-pattern tiles weigh it; above 5 counts as 5.
double cohortWeight(int score) {
    switch (std::min(score, 5)) {
    case 1:
        return 0.4;
    case 2:
        return 0.6;
    case 3:
        return 0.78;
    case 4:
        return 0.92;
    case 5:
        return 1.0;
    default:
        return 0.6;
    }
}

} // namespace

namespace Analyzer {

using detail::cohortOf;
using detail::storeOf;

std::optional<PromptCallback> buildCallback(const ScoredResponse& scored,
                                            const QList<Database::PromptRow>& prompts) {
    return buildCallback(scored, prompts, ScoringServices{});
}

std::optional<PromptCallback> buildCallback(const ScoredResponse& scored,
                                            const QList<Database::PromptRow>& prompts,
                                            const ScoringServices& services) {
    if (!inRange(scored.callbackPromptIndex, prompts) || !scored.callbackRationale)
        return std::nullopt;
    const int index = *scored.callbackPromptIndex;
    const Database::PromptRow& row = prompts[index];
    const QString text = shownBackText(storeOf(services), row);
    if (Text::graphemeCount(text) < minimumCallbackLength || !PromptCallbackSelector::passesPIIGate(text) ||
        PromptCallbackSelector::isOpaqueExemplar(text))
        return std::nullopt;
    QString dimension = scored.promptDimensions.value(index);
    if (dimension.isEmpty())
        dimension = scored.focusDimension.value_or(QString());
    if (dimension.isEmpty())
        dimension = QStringLiteral("information_management");
    return PromptCallback{row.id, text, dimension, *scored.callbackRationale};
}

std::optional<RewriteSuggestion> buildRewrite(const ScoredResponse& scored,
                                              const QList<Database::PromptRow>& prompts) {
    return buildRewrite(scored, prompts, ScoringServices{});
}

std::optional<RewriteSuggestion> buildRewrite(const ScoredResponse& scored,
                                              const QList<Database::PromptRow>& prompts,
                                              const ScoringServices& services) {
    UserDefaults& defaults = UserDefaults::standard();
    if (!RewriteSuggestionPolicy::canOfferToday(QDateTime::currentDateTime(), defaults))
        return std::nullopt;
    if (!inRange(scored.rewritePromptIndex, prompts) || !scored.rewriteRewritten ||
        !scored.rewriteExplanation)
        return std::nullopt;
    const QString original = shownBackText(storeOf(services), prompts[*scored.rewritePromptIndex]);
    // A refused pick leaves today's offer unused.
    if (!PromptCallbackSelector::passesPIIGate(original))
        return std::nullopt;
    RewriteSuggestionPolicy::markOffered(QDateTime::currentDateTime(), defaults);
    return RewriteSuggestion{original, *scored.rewriteRewritten, activePracticeDimension(),
                             *scored.rewriteExplanation};
}

void submitCohortDistribution(const QString& date, const QList<Database::PromptRow>& prompts,
                              const ScoredResponse& scored) {
    submitCohortDistribution(date, prompts, scored, ScoringServices{});
}

void submitCohortDistribution(const QString& date, const QList<Database::PromptRow>& prompts,
                              const ScoredResponse& scored, const ScoringServices& services) {
    // Every scored measure of a prompt counts, not only its top one.
    QMap<QString, double> totals;
    for (int i = 0; i < prompts.size(); ++i) {
        if (!scored.promptScores.contains(i))
            continue;
        const QMap<QString, int>& scores = scored.promptScores[i];
        for (const QString& measure : Rubric::dimensions()) {
            const int score = scores.value(measure, 0);
            if (score >= 1)
                totals[measure] += cohortWeight(score);
        }
    }
    double sum = 0;
    for (const QString& measure : Rubric::dimensions())
        sum += totals.value(measure, 0);
    if (!(sum > 0)) {
        Logger::log(QStringLiteral("cohort-submit: skipped (") + date + QStringLiteral(", no lit tiles)"));
        return;
    }
    QMap<QString, double> shares;
    for (const QString& measure : Rubric::dimensions())
        shares.insert(measure, totals.value(measure, 0) / sum);
    cohortOf(services).submit(InstallShareId::current(), date, shares, static_cast<int>(prompts.size()));
}

} // namespace Analyzer
