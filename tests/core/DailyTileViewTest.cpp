#include "core/DailyTileView.h"

#include <gtest/gtest.h>

#include <QHash>

#include <optional>

namespace {

using DailyTileView::Strongest;
using Scores = QMap<QString, int>;

const QString info = QStringLiteral("information_management");
const QString task = QStringLiteral("task_management");
const QString breadth = QStringLiteral("breadth_of_approach");
const QString quant = QStringLiteral("quantitative");

struct Prompt {
    std::int64_t id;
    QString ts;
};
struct Rewrite {
    std::int64_t id;
    QString ts;
    QString measure;
};

bool sameTile(const TileCanvas::Tile& a, const TileCanvas::Tile& b) {
    return a.promptId == b.promptId && a.state.value == b.state.value;
}

std::string describe(const QList<TileCanvas::Tile>& tiles) {
    std::string out;
    for (const TileCanvas::Tile& tile : tiles) {
        out += std::to_string(tile.promptId);
        out += std::visit(
            [](const auto& s) -> std::string {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, TileRenderState::ScoredLit>)
                    return ":lit(" + s.dim.toStdString() + "," + std::to_string(s.score) + ")";
                else if constexpr (std::is_same_v<S, TileRenderState::Rewrite>)
                    return ":rewrite(" + s.measure.toStdString() + ")";
                else if constexpr (std::is_same_v<S, TileRenderState::Pending>)
                    return ":pending";
                else
                    return ":neutral";
            },
            tile.state.value);
        out += " ";
    }
    return out;
}

TEST(TileRule, StrongestLensTiesGoToTheLeastUsedThenTheFirstKey) {
    const Scores tied{{info, 3}, {task, 3}, {breadth, 1}, {quant, 2}};
    struct Case {
        const char* name;
        Scores scores;
        Scores usage;
        std::optional<Strongest> expected;
    } cases[] = {
        {"tie to the lens used less", tied, {{info, 5}, {task, 2}}, Strongest{task, 3}},
        {"equal usage: the key that sorts first", tied, {{info, 2}, {task, 2}}, Strongest{info, 3}},
        {"no usage at all", tied, {}, Strongest{info, 3}},
        {"four equal: breadth sorts first",
         {{info, 4}, {task, 4}, {breadth, 4}, {quant, 4}},
         {},
         Strongest{breadth, 4}},
        {"four equal, breadth used most",
         {{info, 4}, {task, 4}, {breadth, 4}, {quant, 4}},
         {{breadth, 9}, {info, 9}, {quant, 1}, {task, 1}},
         Strongest{quant, 4}},
        {"a clear winner ignores usage", {{info, 2}, {quant, 5}}, {{quant, 100}}, Strongest{quant, 5}},
        {"all zero", {{info, 0}, {task, 0}, {breadth, 0}, {quant, 0}}, {}, std::nullopt},
        {"empty", {}, {}, std::nullopt},
        {"only foreign keys", {{QStringLiteral("curiosity"), 5}}, {}, std::nullopt},
        {"foreign keys ignored beside a measure",
         {{QStringLiteral("curiosity"), 5}, {task, 2}},
         {},
         Strongest{task, 2}},
        {"negative scores count as nothing", {{info, -3}, {task, 0}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DailyTileView::pickStrongest(c.scores, c.usage), c.expected);
    }
}

TEST(TileRule, PromptStateIsPendingWithoutScoresNeutralWhenAllZero) {
    EXPECT_EQ(DailyTileView::promptTileState(std::nullopt, {}).value,
              TileRenderState{TileRenderState::Pending{}}.value);
    EXPECT_EQ(DailyTileView::promptTileState(Scores{}, {}).value,
              TileRenderState{TileRenderState::ScoredNeutral{}}.value);
    EXPECT_EQ(DailyTileView::promptTileState(Scores{{QStringLiteral("other"), 4}}, {}).value,
              TileRenderState{TileRenderState::ScoredNeutral{}}.value);
    EXPECT_EQ(DailyTileView::promptTileState(Scores{{quant, 4}, {info, 0}}, {}).value,
              TileRenderState::scoredLit(quant, 4).value);
}

TEST(TileRule, DisplayTilesMergeRewritesByTimeAndCountPending) {
    const QHash<std::int64_t, Scores> stored{
        {1, {{task, 4}}}, {3, {{info, 0}}}, {4, {{breadth, 2}, {quant, 2}}}};
    const DailyTileView::ScoresOf scoresOf = [&stored](std::int64_t id) -> std::optional<Scores> {
        if (!stored.contains(id))
            return std::nullopt;
        return stored.value(id);
    };
    const Scores usage{{breadth, 3}, {quant, 1}};
    const QString t9 = QStringLiteral("2026-03-02T09:00:00.000Z"),
                  t10 = QStringLiteral("2026-03-02T10:00:00.000Z"),
                  t11 = QStringLiteral("2026-03-02T11:00:00.000Z"),
                  t12 = QStringLiteral("2026-03-02T12:00:00.000Z");
    using Tiles = QList<TileCanvas::Tile>;
    const auto lit = [](std::int64_t id, const QString& dim, int score) {
        return TileCanvas::Tile{id, TileRenderState::scoredLit(dim, score)};
    };
    const auto pending = [](std::int64_t id) { return TileCanvas::Tile{id, {TileRenderState::Pending{}}}; };
    const auto neutral = [](std::int64_t id) {
        return TileCanvas::Tile{id, {TileRenderState::ScoredNeutral{}}};
    };
    const auto rewrite = [](std::int64_t id, const QString& m) {
        return TileCanvas::Tile{id, {TileRenderState::Rewrite{m}}};
    };
    struct Case {
        const char* name;
        QList<Prompt> prompts;
        QList<Rewrite> rewrites;
        Tiles expected;
        int pending;
    } cases[] = {
        {"nothing", {}, {}, {}, 0},
        {"prompts keep the order given, even out of time order, without rewrites",
         {{4, t12}, {1, t9}, {2, t10}, {3, t11}},
         {},
         {lit(4, quant, 2), lit(1, task, 4), pending(2), neutral(3)},
         1},
        {"rewrites sort in; at an equal time the prompt comes first",
         {{1, t9}, {2, t11}},
         {{7, t11, info}, {8, t10, QString()}},
         {lit(1, task, 4), rewrite(-8, QString()), pending(2), rewrite(-7, info)},
         1},
        {"only rewrites: sorted, none pending",
         {},
         {{5, t12, QStringLiteral("not a lens")}, {6, t9, task}},
         {rewrite(-6, task), rewrite(-5, QStringLiteral("not a lens"))},
         0},
        {"two rewrites at one time keep their order",
         {},
         {{2, t9, info}, {1, t9, task}},
         {rewrite(-2, info), rewrite(-1, task)},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DailyTileView::DisplayTiles shown =
            DailyTileView::displayTiles(c.prompts, c.rewrites, usage, scoresOf);
        EXPECT_EQ(describe(shown.tiles), describe(c.expected));
        EXPECT_EQ(shown.pendingCount, c.pending);
        // The shares draw exactly what the card draws.
        EXPECT_EQ(describe(DailyTileView::shareableTiles(c.prompts, c.rewrites, usage, scoresOf)),
                  describe(shown.tiles));
    }
}

TEST(TileRule, WithoutAScoreReadEveryPromptIsPending) {
    const QList<Prompt> prompts{{1, QStringLiteral("a")}, {2, QStringLiteral("b")}};
    const auto shown = DailyTileView::displayTiles(prompts, QList<Rewrite>(), {}, DailyTileView::ScoresOf());
    ASSERT_EQ(shown.tiles.size(), 2);
    EXPECT_EQ(shown.pendingCount, 2);
    EXPECT_TRUE(sameTile(shown.tiles[1], {2, {TileRenderState::Pending{}}}));
}

} // namespace
