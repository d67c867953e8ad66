#pragma once

#include "core/TileCanvas.h"

#include <QList>
#include <QMap>
#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>

// The day wall's tile rule, shared by every place that builds a day's tiles or colours a prompt by
// its strongest lens (today's card, the recaps, the shares, the milestone checks): one copy, so a
// prompt shows the same colour everywhere. Pure: the prompt's scores come in through `scoresOf`.
namespace DailyTileView {

struct Strongest {
    QString dim;
    int score = 0;
    bool operator==(const Strongest&) const = default;
};

// The highest score among the four lenses (missing = 0), none when it is 0. Among tied lenses the
// one used least over the last seven days wins, then the key that sorts first.
std::optional<Strongest> pickStrongest(const QMap<QString, int>& scores, const QMap<QString, int>& usage);

// A prompt's tile: pending without stored scores, lit by pickStrongest, else neutral.
TileRenderState promptTileState(const std::optional<QMap<QString, int>>& scores,
                                const QMap<QString, int>& usage);

// A prompt's stored scores by id; none while it is unscored (or the store cannot answer). Either
// one Database::promptScores read per prompt or one scoreRecords read for the day: same answers.
using ScoresOf = std::function<std::optional<QMap<QString, int>>(std::int64_t promptId)>;

// A tile with the stored instant it is ordered by.
struct TimedTile {
    QString ts;
    TileCanvas::Tile tile;
};

struct DisplayTiles {
    QList<TileCanvas::Tile> tiles;
    int pendingCount = 0; // prompt tiles without a score
};

// Rows the rule reads: a stored prompt (`id`, `ts`) and a rewrite event (with its `measure`).
template <class Row>
concept PromptRowLike = requires(const Row& row) {
    { row.id } -> std::convertible_to<std::int64_t>;
    { row.ts } -> std::convertible_to<QString>;
};
template <class Row>
concept RewriteRowLike = PromptRowLike<Row> && requires(const Row& row) {
    { row.measure } -> std::convertible_to<QString>;
};

// Rewrite events as tiles of their negated id, in the order given.
template <RewriteRowLike Row> QList<TimedTile> rewriteTiles(const QList<Row>& rewrites) {
    QList<TimedTile> out;
    out.reserve(rewrites.size());
    for (const Row& row : rewrites)
        out.append({row.ts, {-std::int64_t(row.id), {TileRenderState::Rewrite{row.measure}}}});
    return out;
}

// Without rewrites the prompts keep the order given; otherwise both kinds sort by timestamp text,
// stably, so at an equal time a prompt comes before a rewrite.
QList<TileCanvas::Tile> mergeByTime(QList<TimedTile> prompts, QList<TimedTile> rewrites);

// One tile per prompt (in the store's order) and per rewrite event, in time order. An empty
// `scoresOf` reads every prompt as unscored.
template <PromptRowLike PromptRow, RewriteRowLike RewriteRow>
DisplayTiles displayTiles(const QList<PromptRow>& prompts, const QList<RewriteRow>& rewrites,
                          const QMap<QString, int>& usage7d, const ScoresOf& scoresOf) {
    DisplayTiles out;
    QList<TimedTile> promptTiles;
    promptTiles.reserve(prompts.size());
    for (const PromptRow& row : prompts) {
        const TileRenderState state = promptTileState(scoresOf ? scoresOf(row.id) : std::nullopt, usage7d);
        if (std::holds_alternative<TileRenderState::Pending>(state.value))
            ++out.pendingCount;
        promptTiles.append({row.ts, {std::int64_t(row.id), state}});
    }
    out.tiles = mergeByTime(std::move(promptTiles), rewriteTiles(rewrites));
    return out;
}

// The same tiles, for the share images and payloads.
template <PromptRowLike PromptRow, RewriteRowLike RewriteRow>
QList<TileCanvas::Tile> shareableTiles(const QList<PromptRow>& prompts, const QList<RewriteRow>& rewrites,
                                       const QMap<QString, int>& usage7d, const ScoresOf& scoresOf) {
    return displayTiles(prompts, rewrites, usage7d, scoresOf).tiles;
}

} // namespace DailyTileView
