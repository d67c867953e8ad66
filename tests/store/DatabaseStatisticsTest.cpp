#include "StoreFixtures.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

using Scores = QMap<QString, int>;

Scores measures(int info, int task, int breadth, int quant) {
    return {{"information_management", info},
            {"task_management", task},
            {"breadth_of_approach", breadth},
            {"quantitative", quant}};
}

class StatisticsTest : public OpenStoreTest {
protected:
    std::int64_t scored(const QString& local, const QString& dimension, const std::optional<Scores>& scores) {
        const std::int64_t id = prompt(local);
        EXPECT_TRUE(db.setTopDimension(id, dimension, std::nullopt, scores));
        return id;
    }
};

} // namespace

TEST_F(StatisticsTest, AnEmptyStoreCountsNothing) {
    for (int count : {db.countPromptsTotal(), db.countPromptsToday(), db.countUnassistedPromptsTotal(),
                      db.countUnassistedPromptsToday(), db.countScoredPromptsTotal(),
                      db.countRewriteEventsTotal(), db.countHotkeyRewritesToday(),
                      db.scoredLitPromptCount("2025-03-14"), db.weakPromptCount({"2025-03-14"}, 5)})
        EXPECT_EQ(count, 0);
    EXPECT_TRUE(db.dimensionCountsOverall().isEmpty());
    EXPECT_EQ(db.measureUsageCounts(6), measures(0, 0, 0, 0));
    EXPECT_TRUE(db.dailyDimShares(6).isEmpty());
    EXPECT_FALSE(db.isOnlyScoredPrompt(1));
    db.close();
    EXPECT_TRUE(db.measureUsageCounts(6).isEmpty()) << "a closed store has no figures at all";
    EXPECT_EQ(db.countPromptsTotal(), 0);
}

TEST_F(StatisticsTest, TodayIsTheLocalDayToTheMillisecond) {
    // New York is five hours behind UTC in winter: 23:30 there is already tomorrow in UTC.
    const ScopedTimeZone winter("America/New_York");
    setNow("2025-01-14 12:00");
    prompt("2025-01-13 23:59:59.999");
    prompt("2025-01-14 00:00:00.000");
    const std::int64_t late = scored("2025-01-14 23:30", "quantitative", measures(1, 1, 1, 5));
    prompt("2025-01-14 23:59:59.999", "assisted", "hotkey_rewrite");
    prompt("2025-01-15 00:00:00.000");
    EXPECT_EQ(localTs("2025-01-14 23:30"), "2025-01-15T04:30:00.000Z");

    EXPECT_EQ(db.countPromptsToday(), 3);
    EXPECT_EQ(db.countUnassistedPromptsToday(), 2);
    EXPECT_EQ(db.scoredLitPromptCount("2025-01-14"), 1);
    EXPECT_EQ(db.scoredLitPromptCount("2025-01-15"), 0);
    const auto shares = db.dailyDimShares(0);
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares[0].date, "2025-01-14");
    EXPECT_TRUE(db.isOnlyScoredPrompt(late));
    EXPECT_FALSE(db.isOnlyScoredPrompt(late + 1));

    // The same rows seen from just before midnight and just after.
    setNow("2025-01-14 23:59:59.999");
    EXPECT_EQ(db.countPromptsToday(), 3);
    setNow("2025-01-15 00:00:00.000");
    EXPECT_EQ(db.countPromptsToday(), 1);
    EXPECT_EQ(db.countUnassistedPromptsToday(), 1);
}

TEST_F(StatisticsTest, WindowsOfTheLastDaysStartAtALocalMidnight) {
    setNow("2025-03-14 12:00");
    scored("2025-03-14 00:00", "task_management", std::nullopt);
    scored("2025-03-13 23:59", "quantitative", std::nullopt);
    scored("2025-03-08 00:00", "breadth_of_approach", std::nullopt);
    scored("2025-03-07 23:59", "information_management", std::nullopt);
    scored("2025-03-14 09:00", "lateral", std::nullopt); // not a measure: its own key
    EXPECT_EQ(db.measureUsageCounts(0), (Scores{{"information_management", 0},
                                                {"task_management", 1},
                                                {"breadth_of_approach", 0},
                                                {"quantitative", 0},
                                                {"lateral", 1}}));
    EXPECT_EQ(db.measureUsageCounts(6), (Scores{{"information_management", 0},
                                                {"task_management", 1},
                                                {"breadth_of_approach", 1},
                                                {"quantitative", 1},
                                                {"lateral", 1}}));
    EXPECT_EQ(db.measureUsageCounts(7)["information_management"], 1);
    EXPECT_EQ(db.dimensionCountsOverall(), (Scores{{"information_management", 1},
                                                   {"task_management", 1},
                                                   {"breadth_of_approach", 1},
                                                   {"quantitative", 1},
                                                   {"lateral", 1}}));
}

TEST_F(StatisticsTest, DailySharesWeighEachScore) {
    setNow("2025-03-14 12:00");
    scored("2025-03-12 09:00", "information_management", measures(5, 1, 1, 1));
    scored("2025-03-13 09:00", "task_management", std::nullopt); // synthesised: 4 on its dimension
    scored("2025-03-13 10:00", "task_management", Scores{{"task_management", 9}}); // above 5 weighs as 5
    scored("2025-03-14 09:00", "quantitative", Scores{});                          // all zero: no weight
    const std::int64_t raw = prompt("2025-03-14 10:00");
    RawDb(path(), QString::fromLatin1(Database::testKey))
        .exec(QString("INSERT INTO prompt_top_dimensions (prompt_id, dimension, scores_json) VALUES (%1, "
                      "'breadth_of_approach', '{}');")
                  .arg(raw)
                  .toUtf8()
                  .constData());

    const auto shares = db.dailyDimShares(6);
    ASSERT_EQ(shares.size(), 2) << "a day without weight is left out";
    EXPECT_EQ(shares[0].date, "2025-03-12");
    EXPECT_NEAR(shares[0].shares["information_management"], 1.0 / 2.2, 1e-12);
    for (const char* other : {"task_management", "breadth_of_approach", "quantitative"})
        EXPECT_NEAR(shares[0].shares[other], 0.4 / 2.2, 1e-12) << other;
    EXPECT_EQ(shares[1].date, "2025-03-13");
    EXPECT_NEAR(shares[1].shares["task_management"], 1.0, 1e-12);
    EXPECT_EQ(shares[1].shares.size(), 4);
    EXPECT_EQ(db.dailyDimShares(0).size(), 0);
}

TEST_F(StatisticsTest, WeakPromptsSpanEveryDayBetweenTheKeys) {
    scored("2025-03-10 09:00", "task_management", measures(2, 1, 1, 1)); // Monday
    scored("2025-03-11 09:00", "task_management", measures(1, 2, 1, 0)); // Tuesday, not listed
    scored("2025-03-12 09:00", "task_management", measures(3, 1, 1, 1)); // best 3
    scored("2025-03-12 10:00", "task_management", measures(0, 0, 0, 0)); // no score at all
    scored("2025-03-12 11:00", "task_management", std::nullopt);         // no stored scores
    restoredTile("2025-03-12", "task_management");
    scored("2025-03-13 09:00", "task_management", measures(1, 1, 1, 1)); // after the span
    EXPECT_EQ(db.weakPromptCount({"2025-03-12", "2025-03-10"}, 2), 2);
    EXPECT_EQ(db.weakPromptCount({"2025-03-12", "2025-03-10"}, 3), 3);
    EXPECT_EQ(db.weakPromptCount({}, 5), 0);
    EXPECT_EQ(db.weakPromptCount({"2025-03-10", "not a day"}, 5), 0);
}

TEST_F(StatisticsTest, RestoredTilesAndAssistedPromptsCountOnlyWhereTheyBelong) {
    const std::int64_t real = scored("2025-03-14 09:00", "task_management", std::nullopt);
    EXPECT_TRUE(db.isOnlyScoredPrompt(real));
    restoredTile("2025-03-13", "quantitative");
    prompt("2025-03-14 10:00", "assisted", "hotkey_rewrite");
    db.recordRewriteEvent("task_management", "draft", "rewrite");
    EXPECT_EQ(db.countPromptsTotal(), 3);
    EXPECT_EQ(db.countPromptsToday(), 2);
    EXPECT_EQ(db.countUnassistedPromptsTotal(), 2);
    EXPECT_EQ(db.countUnassistedPromptsToday(), 1);
    EXPECT_EQ(db.countScoredPromptsTotal(), 1);
    EXPECT_EQ(db.countRewriteEventsTotal(), 1);
    EXPECT_EQ(db.countHotkeyRewritesToday(), 1);
    EXPECT_EQ(db.dimensionCountsOverall(), (Scores{{"task_management", 1}}));
    EXPECT_EQ(db.measureUsageCounts(6)["quantitative"], 0);
    EXPECT_FALSE(db.isOnlyScoredPrompt(real)) << "the restored tile is scored too";
}

TEST_F(StatisticsTest, SharesFollowTheLocalDayAcrossAClockChange) {
    // 2025-11-02 has 25 hours in New York; in Berlin 2025-03-30 has 23.
    struct Case {
        const char* zone;
        const char* now;
        std::vector<std::pair<const char*, const char*>> prompts; // local time, dimension
        QStringList days;
    };
    const Case cases[] = {
        {"America/New_York",
         "2025-11-03 12:00",
         {{"2025-11-01 23:59", "quantitative"},
          {"2025-11-02 00:30", "task_management"},
          {"2025-11-02 23:30", "task_management"},
          {"2025-11-03 00:00", "quantitative"}},
         {"2025-11-01", "2025-11-02", "2025-11-03"}},
        {"Europe/Berlin",
         "2025-03-31 12:00",
         {{"2025-03-30 00:30", "task_management"},
          {"2025-03-30 23:30", "task_management"},
          {"2025-03-31 00:10", "quantitative"}},
         {"2025-03-30", "2025-03-31"}},
    };
    for (const Case& c : cases) {
        const ScopedTimeZone zone(c.zone);
        RawDb(path(), QString::fromLatin1(Database::testKey))
            .exec("DELETE FROM prompts; DELETE FROM prompt_top_dimensions;");
        setNow(c.now);
        for (const auto& [local, dimension] : c.prompts)
            scored(local, dimension, std::nullopt);
        QStringList days;
        for (const auto& entry : db.dailyDimShares(3))
            days.append(entry.date);
        EXPECT_EQ(days, c.days) << c.zone;
        const auto shares = db.dailyDimShares(3);
        const auto clockChange = std::find_if(
            shares.begin(), shares.end(), [&](const auto& e) { return e.date == c.days[c.days.size() - 2]; });
        ASSERT_NE(clockChange, shares.end());
        EXPECT_DOUBLE_EQ(clockChange->shares["task_management"], 1.0)
            << c.zone << ": both prompts of the long or short day";
    }
}
