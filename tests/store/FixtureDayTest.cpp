// One day of every kind of row the store holds, read back through every read of the store.
#include "StoreFixtures.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

template <typename Rows> QList<std::int64_t> ids(const Rows& rows) {
    QList<std::int64_t> out;
    for (const auto& row : rows)
        out.append(row.id);
    return out;
}

using Scores = QMap<QString, int>;

// 2025-03-14 in New York (UTC-4) holds: a restored tile at the day's start, a real scored prompt, a
// mentor-assisted send, a quarantined prompt and an unscored one at 23:30 (already 2025-03-15 in UTC).
// The day before holds one real scored prompt at 20:00, which is 2025-03-14 in UTC.
class FixtureDayTest : public OpenStoreTest {
protected:
    void SetUp() override {
        setNow("2025-03-14 10:00");
        previous = prompt("2025-03-13 20:00", "compare the two caching strategies");
        ASSERT_TRUE(db.setTopDimension(previous, "breadth_of_approach", QString("wide"),
                                       Scores{{"breadth_of_approach", 4},
                                              {"information_management", 2},
                                              {"quantitative", 1},
                                              {"task_management", 3}}));
        db.upsertDailyAnalysis("2025-03-13", "v0.2", R"({"breadth_of_approach":4})",
                               QString("breadth_of_approach"), QString("Keep asking for options"),
                               std::nullopt, 1, std::nullopt, std::nullopt);
        Database::HistorySyncDay restored;
        restored.isoDate = "2025-03-14";
        restored.scoresJSON = R"({"quantitative":3})";
        restored.focusDimension = "quantitative";
        restored.tip = "Put numbers on it";
        restored.promptCount = 1;
        restored.quantCount = 1;
        db.importHistoryDay(restored);
        tile = rows("SELECT id FROM prompts WHERE source = 'synced';").value(0).toLongLong();
        scored = prompt("2025-03-14 09:00", "outline the migration steps");
        ASSERT_TRUE(db.setTopDimension(scored, "task_management", QString("clear steps"),
                                       Scores{{"task_management", 5},
                                              {"information_management", 3},
                                              {"breadth_of_approach", 2},
                                              {"quantitative", 1}}));
        assisted = prompt("2025-03-14 10:00", "the accepted rewrite", "hotkey_rewrite");
        db.recordRewriteEvent("task_management", "my draft", "the accepted rewrite");
        quarantined = prompt("2025-03-14 11:00", "rejected by the service");
        db.quarantineFromScoring(quarantined, "score_http_422", 422);
        late = prompt("2025-03-14 23:30", "late question");
    }

    std::int64_t previous = 0, tile = 0, scored = 0, assisted = 0, quarantined = 0, late = 0;
};

} // namespace

TEST_F(FixtureDayTest, PromptReads) {
    ASSERT_GT(tile, 0);
    EXPECT_EQ(ids(db.promptsForDate("2025-03-14")), (QList<std::int64_t>{scored, quarantined, late}));
    const QList<std::int64_t> chronological{tile, scored, quarantined, late};
    EXPECT_EQ(ids(db.unassistedPromptsChronological("2025-03-14")), chronological);
    EXPECT_EQ(ids(db.todaysUnassistedPromptsChronological()), chronological);
    EXPECT_EQ(ids(db.unscoredPromptsToday(20)), QList<std::int64_t>{late});
    EXPECT_EQ(ids(db.allRealUnassistedPrompts()), (QList<std::int64_t>{previous, scored, quarantined, late}));
    EXPECT_EQ(ids(db.rawPromptsSince("2025-03-14")),
              (QList<std::int64_t>{late, quarantined, assisted, scored, tile}));
    EXPECT_EQ(ids(db.rawPromptsSince("2025-03-13")).size(), 6);
    EXPECT_EQ(ids(db.promptsForDate("2025-03-13")), QList<std::int64_t>{previous});

    const auto rows = db.rawPromptsSince("2025-03-14");
    EXPECT_EQ(rows.last().source, "synced");
    EXPECT_EQ(rows.last().text, "[restored]");
    EXPECT_EQ(rows.last().ts, Database::localDayBounds("2025-03-14", QTimeZone::systemTimeZone())->startISO);
    EXPECT_EQ(db.rawText(assisted), "the accepted rewrite");
    EXPECT_EQ(db.rawText(9999), std::nullopt);

    // UTC dates: the previous day's 20:00 and everything but the 23:30 prompt fall on 2025-03-14.
    EXPECT_EQ(db.earliestUnassistedPromptDate(), "2025-03-14");
    EXPECT_EQ(db.distinctPromptDayCount(), 2);

    const auto lab = db.scoredPromptsForLab();
    ASSERT_EQ(lab.size(), 2) << "only real prompts with stored scores";
    EXPECT_EQ(lab[0], (Database::LabPromptRow{
                          QDateTime::fromString("2025-03-14T00:00:00.000Z", Qt::ISODateWithMs), 2, 3, 4, 1}));
    EXPECT_EQ(lab[1].im, 3);
    EXPECT_EQ(lab[1].tm, 5);
}

TEST_F(FixtureDayTest, ScoreAndAnalysisReads) {
    EXPECT_EQ(db.topDimensions({previous, tile, scored, assisted, quarantined, late}),
              (QMap<std::int64_t, QString>{
                  {previous, "breadth_of_approach"}, {tile, "quantitative"}, {scored, "task_management"}}));
    EXPECT_EQ(db.topDimension(tile), "quantitative");
    EXPECT_EQ(db.topDimension(late), std::nullopt);
    EXPECT_EQ(db.topDimensionInfo(tile), (Database::TopDimensionInfo{"quantitative", std::nullopt}));
    EXPECT_EQ(db.topDimensionInfo(scored),
              (Database::TopDimensionInfo{"task_management", QString("clear steps")}));
    EXPECT_EQ(db.promptScores(tile), Database::synthesizedScores("quantitative"));
    EXPECT_EQ(db.promptScores(scored), (Scores{{"task_management", 5},
                                               {"information_management", 3},
                                               {"breadth_of_approach", 2},
                                               {"quantitative", 1}}));
    EXPECT_EQ(db.promptScores(assisted), std::nullopt);

    const auto tiles = db.allScoredTilesChronological();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].promptId, previous);
    EXPECT_EQ(tiles[0].state.value, TileRenderState::scoredLit("breadth_of_approach", 4).value);
    EXPECT_EQ(tiles[1].state.value, TileRenderState::scoredLit("quantitative", 4).value);
    EXPECT_EQ(tiles[2].state.value, TileRenderState::scoredLit("task_management", 5).value);

    const auto analyses = db.recentAnalyses(10);
    ASSERT_EQ(analyses.size(), 2);
    EXPECT_EQ(analyses[0].date, "2025-03-14");
    EXPECT_EQ(analyses[0].scores, (Scores{{"quantitative", 3}}));
    EXPECT_EQ(analyses[0].tip, "Put numbers on it");
    EXPECT_EQ(analyses[0].promptCount, 1);
    EXPECT_EQ(analyses[1].date, "2025-03-13");
    EXPECT_TRUE(db.hasCompletedAnalysis("2025-03-14"));
    EXPECT_FALSE(db.hasCompletedAnalysis("2025-03-12"));
    EXPECT_TRUE(db.isRestoredAnalysis("2025-03-14"));
    EXPECT_FALSE(db.isRestoredAnalysis("2025-03-13"));
}

TEST_F(FixtureDayTest, SyncReads) {
    EXPECT_EQ(db.pendingHistoryDays().keys(), (QStringList{"2025-03-13", "2025-03-14"}));
    EXPECT_TRUE(db.hasAnyLocalHistory());
    EXPECT_EQ(db.localDimensionCountsForDate("2025-03-14"), (Scores{{"task_management", 1}}));

    const auto days = db.historyDaysForSync(std::nullopt);
    ASSERT_EQ(days.size(), 2);
    Database::HistorySyncDay before;
    before.isoDate = "2025-03-13";
    before.scoresJSON = R"({"breadth_of_approach":4})";
    before.focusDimension = "breadth_of_approach";
    before.tip = "Keep asking for options";
    before.promptCount = 1;
    before.breadthCount = 1;
    EXPECT_EQ(days[0], before);
    Database::HistorySyncDay today; // its analysis is the restored one: sent without scores, focus or tip
    today.isoDate = "2025-03-14";
    today.promptCount = 3;
    today.taskCount = 1;
    EXPECT_EQ(days[1], today);
}

TEST_F(FixtureDayTest, Statistics) {
    EXPECT_EQ(db.countPromptsTotal(), 6);
    EXPECT_EQ(db.countPromptsToday(), 5);
    EXPECT_EQ(db.countUnassistedPromptsTotal(), 5);
    EXPECT_EQ(db.countUnassistedPromptsToday(), 3);
    EXPECT_EQ(db.countScoredPromptsTotal(), 2);
    EXPECT_EQ(db.countRewriteEventsTotal(), 1);
    EXPECT_EQ(db.countHotkeyRewritesToday(), 1);
    EXPECT_FALSE(db.isOnlyScoredPrompt(scored));
    EXPECT_EQ(db.dimensionCountsOverall(), (Scores{{"breadth_of_approach", 1}, {"task_management", 1}}));
    EXPECT_EQ(db.measureUsageCounts(0), (Scores{{"breadth_of_approach", 0},
                                                {"information_management", 0},
                                                {"quantitative", 0},
                                                {"task_management", 1}}));
    EXPECT_EQ(db.measureUsageCounts(1)["breadth_of_approach"], 1);
    EXPECT_EQ(db.scoredLitPromptCount("2025-03-14"), 1);
    EXPECT_EQ(db.scoredLitPromptCount("2025-03-13"), 1);

    const auto shares = db.dailyDimShares(1);
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].date, "2025-03-13") << "the local day, not the UTC one";
    EXPECT_NEAR(shares[0].shares["breadth_of_approach"], 0.92 / 2.7, 1e-9);
    EXPECT_NEAR(shares[1].shares["task_management"], 1.0 / 2.78, 1e-9);

    EXPECT_EQ(db.weakPromptCount({"2025-03-14"}, 4), 0);
    EXPECT_EQ(db.weakPromptCount({"2025-03-14"}, 5), 1);
    EXPECT_EQ(db.weakPromptCount({"2025-03-13", "2025-03-14"}, 5), 2);
}

TEST_F(FixtureDayTest, RewriteReads) {
    const auto events = db.todaysRewrites();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].measure, "task_management");
    EXPECT_EQ(events[0].original, "my draft");
    EXPECT_EQ(events[0].ts, localTs("2025-03-14 10:00"));
    EXPECT_EQ(db.rewritesForDate("2025-03-14"), events);
    EXPECT_TRUE(db.rewritesForDate("2025-03-13").isEmpty());
    EXPECT_EQ(db.recentRewrites(5), (QList<Database::RewriteRecord>{{events[0].ts, "task_management",
                                                                     "my draft", "the accepted rewrite"}}));
}
