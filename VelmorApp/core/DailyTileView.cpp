#include "DailyTileView.h"

#include "core/Rubric.h"

#include <QStringList>

namespace DailyTileView {

std::optional<Strongest> pickStrongest(const QMap<QString, int>& scores, const QMap<QString, int>& usage) {
    int best = 0;
    for (const QString& dim : Rubric::dimensions())
        best = std::max(best, scores.value(dim, 0));
    if (best == 0)
        return std::nullopt;
    QStringList candidates;
    for (const QString& dim : Rubric::dimensions())
        if (scores.value(dim, 0) == best)
            candidates << dim;
    candidates.sort();
    QString winner = candidates.first();
    for (const QString& dim : candidates)
        if (usage.value(dim, 0) < usage.value(winner, 0))
            winner = dim;
    return Strongest{winner, best};
}

} // namespace DailyTileView
