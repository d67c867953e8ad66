// The weekly recap computer: weighting, shift, highlights and the store-backed week.
#include "RecapFixtures.h"
#include "recaps/WeeklyRecapComputer.h"

#include <gtest/gtest.h>

using namespace RecapFixtures;
using Shift = WeeklyShiftAnnotation;

namespace {

using Mix = QMap<QString, double>;

WeeklyDayCell cell(const QString& date, std::optional<Mix> shares, qint64 count) {
    return {date, shares, count};
}

class WeeklyComputerStoreTest : public RecapStoreTest {
protected:
    std::optional<WeeklyRecap> compute(const QString& key) {
        return WeeklyRecapComputer::compute(key, db, now);
    }
};

} // namespace

TEST(WeeklyRecapComputerTest, ShiftRule) {
    const Mix even{{breadth, 0.25}, {info, 0.25}, {task, 0.25}, {quant, 0.25}};
    struct Row {
        const char* name;
        QList<WeeklyDayCell> cells;
        QList<WeeklyDayCell> prior;
        Shift expected;
    };
    const QList<Row> rows = {
        {"no prior week", {cell("d", even, 10)}, {}, Shift::firstWeek()},
        {"nothing this week", {cell("d", std::nullopt, 10)}, {cell("p", even, 10)}, Shift::firstWeek()},
        {"rise of 4",
         {cell("d", Mix{{breadth, 0.29}, {info, 0.21}, {task, 0.25}, {quant, 0.25}}, 10)},
         {cell("p", even, 10)},
         Shift::steady()},
        {"rise of 5",
         {cell("d", Mix{{breadth, 0.30}, {info, 0.20}, {task, 0.25}, {quant, 0.25}}, 10)},
         {cell("p", even, 10)},
         Shift::increase(breadth, 5)},
        {"4.4 and 4.6",
         {cell("d", Mix{{breadth, 0.294}, {info, 0.16}, {task, 0.25}, {quant, 0.296}}, 10)},
         {cell("p", even, 10)},
         Shift::increase(quant, 5)},
        {"tie goes to the earlier lens",
         {cell("d", Mix{{breadth, 0.2}, {info, 0.2}, {task, 0.3}, {quant, 0.3}}, 10)},
         {cell("p", even, 10)},
         Shift::increase(task, 5)},
        {"information before task",
         {cell("d", Mix{{breadth, 0.1}, {info, 0.35}, {task, 0.35}, {quant, 0.2}}, 10)},
         {cell("p", even, 10)},
         Shift::increase(info, 10)},
        {"all fall or stay", {cell("d", even, 10)}, {cell("p", even, 10)}, Shift::steady()},
        // Days weigh by their tiles: 30 breadth-only tiles outweigh 10 even ones.
        {"weighted by counts",
         {cell("d1", Mix{{breadth, 1.0}}, 30), cell("d2", even, 10)},
         {cell("p", even, 40)},
         Shift::increase(breadth, 56)},
        {"a zero-count day weighs nothing",
         {cell("d1", Mix{{quant, 1.0}}, 0), cell("d2", even, 10)},
         {cell("p", even, 10)},
         Shift::steady()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WeeklyRecapComputer::shiftAndHighlights(row.cells, row.prior).shift, row.expected)
            << row.name;
}

TEST(WeeklyRecapComputerTest, WeightingAndHighlights) {
    const auto weighted = WeeklyRecapComputer::weightedShares({cell("a", Mix{{breadth, 1.0}}, 3),
                                                               cell("b", Mix{{info, 0.5}, {task, 0.5}}, 1),
                                                               cell("c", std::nullopt, 9)});
    EXPECT_EQ(weighted.totalTiles, 4);
    EXPECT_EQ(weighted.shares, (Mix{{breadth, 0.75}, {info, 0.125}, {task, 0.125}, {quant, 0.0}}));
    EXPECT_EQ(WeeklyRecapComputer::weightedShares({}).shares,
              (Mix{{breadth, 0}, {info, 0}, {task, 0}, {quant, 0}}));

    const QList<WeeklyDayCell> cells = {
        cell("mon", Mix{{breadth, 0.5}, {info, 0.5}}, 4),                            // spread 0.5
        cell("tue", std::nullopt, 9),                                                // count, no mix
        cell("wed", Mix{{breadth, 0.3}, {info, 0.2}, {task, 0.3}, {quant, 0.2}}, 9), // spread 0.1
        cell("thu", Mix{{breadth, 0.25}, {info, 0.25}, {task, 0.25}, {quant, 0.25}}, 2),
        cell("fri", Mix{{task, 0.5}, {quant, 0.5}}, 1),
    };
    const WeeklyHighlights h = WeeklyRecapComputer::computeHighlights(cells);
    EXPECT_EQ(h.mostPromptsDay, (WeeklyHighlights::MostPrompts{"tue", 9})); // the earlier of two nines
    EXPECT_EQ(h.mostVariedDay, "thu");                                      // the smallest spread
    EXPECT_EQ(h.peakDimensionDay, (WeeklyHighlights::PeakDimension{"mon", breadth, 0.5}));

    const WeeklyHighlights none = WeeklyRecapComputer::computeHighlights({cell("x", std::nullopt, 0)});
    EXPECT_FALSE(none.mostPromptsDay || none.mostVariedDay || none.peakDimensionDay);
}

TEST(WeeklyRecapComputerTest, MostRecentCompletedWeekAndSlice) {
    StoreFixtures::ScopedTimeZone zone("America/New_York");
    const auto at = [](const char* local) {
        return QDateTime::fromString(StoreFixtures::localTs(local), Qt::ISODateWithMs);
    };
    using WeeklyRecapComputer::mostRecentCompletedWeekEndingISO;
    EXPECT_EQ(mostRecentCompletedWeekEndingISO(at("2025-03-16 10:00")), "2025-03-09"); // Sunday
    EXPECT_EQ(mostRecentCompletedWeekEndingISO(at("2025-03-10 00:30")), "2025-03-09"); // Monday
    EXPECT_EQ(mostRecentCompletedWeekEndingISO(at("2025-03-15 23:30")), "2025-03-09"); // Saturday night
    // Late on Sunday in New York is Monday in UTC: the local day decides.
    EXPECT_EQ(mostRecentCompletedWeekEndingISO(at("2025-03-16 22:00")), "2025-03-09");

    WeeklyRecap recap;
    recap.dailyCells = {cell("2025-03-03", Mix{{quant, 1.0}}, 2)};
    recap.shift = Shift::steady();
    auto slice = recap.publicSlice();
    EXPECT_EQ(slice.shift.kind, "steady");
    EXPECT_FALSE(slice.shift.dim || slice.shift.deltaPP);
    ASSERT_EQ(slice.cells.size(), 1);
    EXPECT_EQ(slice.cells[0].scoredTileCount, 2);
    EXPECT_EQ(slice.cells[0].shares, (Mix{{quant, 1.0}}));
    recap.shift = Shift::increase(quant, 7);
    slice = recap.publicSlice();
    EXPECT_EQ(slice.shift.kind, "increase");
    EXPECT_EQ(slice.shift.dim, quant);
    EXPECT_EQ(slice.shift.deltaPP, 7);
    recap.shift = Shift::firstWeek();
    EXPECT_EQ(recap.publicSlice().shift.kind, "firstWeek");
}

TEST_F(WeeklyComputerStoreTest, WeekFromTheStore) {
    setNow("2025-03-10 10:00"); // Monday
    scoredPrompts("2025-03-03", breadth, 30);
    scoredPrompts("2025-03-05", info, 29);
    const std::int64_t zero = prompt("2025-03-06 09:00");
    db.setTopDimension(zero, task, QString("nothing"),
                       Scores{{breadth, 0}, {info, 0}, {task, 0}, {quant, 0}});

    auto recap = compute("2025-03-09");
    ASSERT_TRUE(recap);
    EXPECT_EQ(recap->weekStartISO, "2025-03-03");
    EXPECT_EQ(recap->weekEndISO, "2025-03-09");
    ASSERT_EQ(recap->dailyCells.size(), 7);
    EXPECT_EQ(recap->dailyCells[3].isoDate, "2025-03-06");
    EXPECT_EQ(recap->dailyCells[3].scoredTileCount, 1); // counted in its cell ...
    EXPECT_FALSE(recap->dailyCells[3].shares);
    EXPECT_EQ(recap->totalScoredTiles, 59); // ... but not in the weighting
    EXPECT_EQ(recap->weeklyPattern,
              PatternLabelCatalog::PatternCode::of(PatternLabelCatalog::PatternCode::Kind::lowVolume));
    EXPECT_EQ(recap->shift, Shift::firstWeek());
    EXPECT_EQ(recap->highlights.mostPromptsDay, (WeeklyHighlights::MostPrompts{"2025-03-03", 30}));
    EXPECT_NEAR(recap->weekShares.value(breadth), 30.0 / 59.0, 1e-9);

    scoredPrompts("2025-03-05", info, 1, 4, 40);
    recap = compute("2025-03-09");
    EXPECT_EQ(recap->totalScoredTiles, 60);
    EXPECT_NE(recap->weeklyPattern.kind, PatternLabelCatalog::PatternCode::Kind::lowVolume);

    // A Wednesday key covers Thursday to that Wednesday.
    recap = compute("2025-03-05");
    ASSERT_TRUE(recap);
    EXPECT_EQ(recap->weekStartISO, "2025-02-27");
    EXPECT_EQ(recap->weekEndISO, "2025-03-05");
    EXPECT_EQ(recap->dailyCells.first().isoDate, "2025-02-27");

    EXPECT_EQ(compute("2025-03-30"), std::nullopt); // nothing scored
    EXPECT_EQ(compute("09/03/2025"), std::nullopt);
    db.close();
    EXPECT_EQ(compute("2025-03-09"), std::nullopt);
}

TEST_F(WeeklyComputerStoreTest, ThePreviousWeekIsReadWhole) {
    // The week of 3-9 March against 24 February - 2 March, asked for on the following Sunday: the
    // previous week is even across its two days, as this week is.
    setNow("2025-03-16 10:00");
    scoredPrompts("2025-02-25", breadth, 10);
    scoredPrompts("2025-03-02", info, 10);
    scoredPrompts("2025-03-04", breadth, 10);
    scoredPrompts("2025-03-04", info, 10, 4, 20);
    auto recap = compute("2025-03-09");
    ASSERT_TRUE(recap);
    EXPECT_EQ(recap->shift, Shift::steady());

    // An older week still has its mixes.
    setNow("2025-04-20 10:00");
    recap = compute("2025-03-09");
    ASSERT_TRUE(recap);
    EXPECT_EQ(recap->totalScoredTiles, 20);
    EXPECT_EQ(recap->shift, Shift::steady());
}

TEST_F(WeeklyComputerStoreTest, ShiftAgainstThePreviousWeek) {
    setNow("2025-03-10 10:00");
    scoredPrompts("2025-02-26", breadth, 10);
    scoredPrompts("2025-02-26", info, 10, 4, 20);
    scoredPrompts("2025-03-04", breadth, 11);
    scoredPrompts("2025-03-04", info, 9, 4, 20);
    EXPECT_EQ(compute("2025-03-09")->shift, Shift::increase(breadth, 5));
}
