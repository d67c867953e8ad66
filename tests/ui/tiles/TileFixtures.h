#pragma once

// Tiles and small helpers shared by the tile views' tests and their gallery.
#include "core/TileCanvas.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace TileFixtures {

inline const QString info = QStringLiteral("information_management");
inline const QString task = QStringLiteral("task_management");
inline const QString breadth = QStringLiteral("breadth_of_approach");
inline const QString quant = QStringLiteral("quantitative");

inline TileCanvas::Tile lit(std::int64_t id, const QString& dim, int score) {
    return {id, TileRenderState::scoredLit(dim, score)};
}
inline TileCanvas::Tile rewrite(std::int64_t id, const QString& measure = info) {
    return {id, {TileRenderState::Rewrite{measure}}};
}
inline TileCanvas::Tile pending(std::int64_t id) {
    return {id, {TileRenderState::Pending{}}};
}
inline TileCanvas::Tile neutral(std::int64_t id) {
    return {id, {TileRenderState::ScoredNeutral{}}};
}

inline bool sameTiles(const QList<TileCanvas::Tile>& a, const QList<TileCanvas::Tile>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].promptId != b[i].promptId || !(a[i].state.value == b[i].state.value))
            return false;
    return true;
}

// Every state, over and over: lit in each lens at every score, rewrites, pending, neutral.
inline QList<TileCanvas::Tile> mixedDay(int count) {
    const QString lenses[] = {info, task, breadth, quant};
    QList<TileCanvas::Tile> tiles;
    tiles.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (i % 7) {
        case 4:
            tiles.append(rewrite(-(i + 1), lenses[i % 4]));
            break;
        case 5:
            tiles.append(pending(i + 1));
            break;
        case 6:
            tiles.append(neutral(i + 1));
            break;
        default:
            tiles.append(lit(i + 1, lenses[(i / 7) % 4], 1 + i % 5));
        }
    }
    return tiles;
}

} // namespace TileFixtures
