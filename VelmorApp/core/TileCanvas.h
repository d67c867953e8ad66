#pragma once

#include <QString>
#include <cstdint>
#include <variant>

// How one tile of a day wall is drawn.
struct TileRenderState {
    struct ScoredLit { // stored scores; `dim` is the strongest measure, `score` its score
        QString dim;
        int score = 0;
        bool operator==(const ScoredLit&) const = default;
    };
    struct Rewrite { // a rewrite event; `measure` as stored, possibly empty
        QString measure;
        bool operator==(const Rewrite&) const = default;
    };
    struct Pending { // no stored score yet
        bool operator==(const Pending&) const = default;
    };
    struct ScoredNeutral { // stored scores, every measure 0
        bool operator==(const ScoredNeutral&) const = default;
    };

    static TileRenderState scoredLit(const QString& dim, int score) { return {ScoredLit{dim, score}}; }

    std::variant<ScoredLit, Rewrite, Pending, ScoredNeutral> value;
};

namespace TileCanvas {

// One tile: a prompt's id (positive), or a rewrite event's id negated.
struct Tile {
    std::int64_t promptId = 0;
    TileRenderState state;
};

} // namespace TileCanvas
