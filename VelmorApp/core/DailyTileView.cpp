#include "DailyTileView.h"

#include "core/Rubric.h"

#include <QStringList>

#include <algorithm>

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

TileRenderState promptTileState(const std::optional<QMap<QString, int>>& scores,
                                const QMap<QString, int>& usage) {
    if (!scores)
        return {TileRenderState::Pending{}};
    if (const auto strongest = pickStrongest(*scores, usage))
        return TileRenderState::scoredLit(strongest->dim, strongest->score);
    return {TileRenderState::ScoredNeutral{}};
}

QList<TileCanvas::Tile> mergeByTime(QList<TimedTile> prompts, QList<TimedTile> rewrites) {
    QList<TileCanvas::Tile> out;
    out.reserve(prompts.size() + rewrites.size());
    if (!rewrites.isEmpty()) {
        prompts.append(std::move(rewrites));
        std::stable_sort(prompts.begin(), prompts.end(), [](const TimedTile& a, const TimedTile& b) {
            return QString::compare(a.ts, b.ts, Qt::CaseSensitive) < 0;
        });
    }
    for (const TimedTile& timed : prompts)
        out.append(timed.tile);
    return out;
}

} // namespace DailyTileView
