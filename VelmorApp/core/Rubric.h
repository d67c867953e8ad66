#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace Rubric {

// The four measure keys in their canonical order: "information_management", "task_management",
// "breadth_of_approach", "quantitative". Per-measure loops run in this order, and where measures
// tie, the earlier one wins.
const QStringList& dimensions();

} // namespace Rubric

namespace Analyzer {

// Prompt position -> measure key -> score; 0 (or a missing key) means no score for that measure.
using PromptScores = QMap<int, QMap<QString, int>>;

// One score per measure over a set of prompts: the mean of the positive scores, rounded half away
// from zero and clamped to 1..5, or 0 when no prompt scored the measure. Always holds the four keys.
QMap<QString, int> aggregateScores(const PromptScores& promptScores);

} // namespace Analyzer
