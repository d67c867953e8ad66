#include "MeasureReadout.h"

#include "ui/reports/MeasureDetailPanelView.h"

#include "core/Rubric.h"
#include "store/Database.h"

namespace MeasureReadout {

namespace {

double mean(const QList<int>& scores, qsizetype from, qsizetype to) {
    qint64 sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += scores[i];
    return to > from ? double(sum) / double(to - from) : 0.0;
}

} // namespace

Direction direction(const QList<int>& scores) {
    const qsizetype recent = std::min<qsizetype>(recentWindow, scores.size());
    if (scores.size() <= recent)
        return Direction::flat;
    const double delta = mean(scores, 0, recent) - mean(scores, recent, scores.size());
    if (delta >= 0.5)
        return Direction::up;
    if (delta <= -0.5)
        return Direction::down;
    return Direction::flat;
}

Magnitude magnitude(const QList<int>& scores) {
    const double m = mean(scores, 0, std::min<qsizetype>(recentWindow, scores.size()));
    if (m >= 3.5)
        return Magnitude::strong;
    if (m <= 2.5)
        return Magnitude::quiet;
    return Magnitude::mid;
}

Readout reading(const QString& displayName, Direction direction, Magnitude magnitude) {
    static const char* const texts[3][3] = {
        // up
        {" has been showing up more in your prompts lately, and the pattern is settling in as a strength.",
         " has been picking up in your prompts lately, after a quieter stretch.",
         " is starting to show up more in your prompts. It's a measure that's just beginning to grow."},
        // flat
        {" is one of your steadier strengths. You reach for it consistently.",
         " shows up consistently in your prompts. There's room for it to deepen.",
         " is quiet in your prompts so far. There's room for it to grow."},
        // down
        {" is quieter than it's been recently. It's still one of your stronger measures \u2014 worth "
         "keeping in view.",
         " has been quieter than it was. It's worth bringing back into focus.",
         " has been quiet recently. It's an area with room to grow."},
    };
    Readout readout;
    readout.narrative = displayName + QString::fromUtf8(texts[int(direction)][int(magnitude)]);
    readout.cta = magnitude == Magnitude::strong ? CTAKind::didWell : CTAKind::couldGrow;
    readout.direction = direction;
    readout.magnitude = magnitude;
    return readout;
}

int weight(const Readout& readout) {
    static const int weights[3][3] = {{100, 90, 80}, {70, 50, 30}, {60, 40, 20}};
    return weights[int(readout.direction)][int(readout.magnitude)];
}

namespace {

// The reading of one measure over what the store answered.
std::optional<Readout> fromHistory(const QString& dimension, const QList<Database::AnalysisRow>& analyses,
                                   int prompts) {
    if (analyses.size() <= 2 && prompts < 50)
        return std::nullopt;
    QList<int> scores;
    for (const Database::AnalysisRow& analysis : analyses) {
        const auto found = analysis.scores.constFind(dimension);
        if (found != analysis.scores.cend() && *found > 0)
            scores.append(*found);
    }
    const QString name = MeasureDetailPanelView::displayName(dimension);
    if (scores.isEmpty())
        return reading(name, Direction::flat, Magnitude::quiet);
    return reading(name, direction(scores), magnitude(scores));
}

} // namespace

std::optional<Readout> compute(const QString& dimension, Database& store) {
    const QList<Database::AnalysisRow> analyses = store.recentAnalyses(analysesRead);
    return fromHistory(dimension, analyses, store.countPromptsTotal());
}

std::optional<Readout> compute(const QString& dimension) {
    return compute(dimension, Database::shared());
}

std::optional<std::pair<QString, Readout>> featured(Database& store) {
    // One read of the history serves all four measures: the same answers as four computations,
    // without six more trips to the store's queue on the popover's open.
    const QList<Database::AnalysisRow> analyses = store.recentAnalyses(analysesRead);
    const int prompts = store.countPromptsTotal();
    std::optional<std::pair<QString, Readout>> kept;
    for (const QString& dimension : Rubric::dimensions()) {
        const std::optional<Readout> readout = fromHistory(dimension, analyses, prompts);
        if (!readout)
            continue;
        if (!kept || weight(*readout) > weight(kept->second))
            kept = std::pair(dimension, *readout);
    }
    return kept;
}

std::optional<std::pair<QString, Readout>> featured() {
    return featured(Database::shared());
}

} // namespace MeasureReadout
