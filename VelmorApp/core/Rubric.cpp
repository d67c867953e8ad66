#include "Rubric.h"

#include <algorithm>
#include <cmath>

namespace Rubric {

const QStringList& dimensions() {
    static const QStringList keys{QStringLiteral("information_management"), QStringLiteral("task_management"),
                                  QStringLiteral("breadth_of_approach"), QStringLiteral("quantitative")};
    return keys;
}

} // namespace Rubric

namespace Analyzer {

QMap<QString, int> aggregateScores(const PromptScores& promptScores) {
    QMap<QString, int> aggregate;
    for (const QString& measure : Rubric::dimensions()) {
        double sum = 0;
        int scored = 0;
        for (const auto& scores : promptScores) {
            const int score = scores.value(measure, 0);
            if (score > 0) {
                sum += score;
                ++scored;
            }
        }
        // std::round rounds halves away from zero: 3.5 -> 4, 1.5 -> 2.
        aggregate.insert(measure,
                         scored == 0 ? 0 : std::clamp(static_cast<int>(std::round(sum / scored)), 1, 5));
    }
    return aggregate;
}

} // namespace Analyzer
