#include "StoreFixtures.h"
#include "store/Database.h"
#include "store/HistorySyncReconciliation.h"

#include <gtest/gtest.h>
#include <limits>

using namespace StoreFixtures;

namespace {

using Counts = QMap<QString, int>;

Database::HistorySyncDay serverDay(const QString& key, std::int64_t breadth, std::int64_t info,
                                   std::int64_t task = 0, std::int64_t quant = 0) {
    Database::HistorySyncDay day;
    day.isoDate = key;
    day.scoresJSON = R"({"breadth_of_approach":4})";
    day.focusDimension = "breadth_of_approach";
    day.tip = "from the account";
    day.promptCount = 1;
    day.breadthCount = breadth;
    day.infoCount = info;
    day.taskCount = task;
    day.quantCount = quant;
    return day;
}

class RestoreTest : public OpenStoreTest {
protected:
    void scoredPrompt(const QString& local, const QString& dimension) {
        ASSERT_TRUE(db.setTopDimension(prompt(local), dimension, std::nullopt, std::nullopt));
    }
    // Restored tiles of the day by dimension, and their timestamps.
    Counts tiles(const QString& day) {
        const auto bounds = Database::localDayBounds(day, QTimeZone::systemTimeZone());
        Counts counts;
        for (const QString& row :
             rows("SELECT p.ts, p.text, p.redacted_text, p.char_count, p.assistance_kind, "
                  "d.dimension, d.rationale, d.scores_json FROM prompts p "
                  "JOIN prompt_top_dimensions d ON d.prompt_id = p.id WHERE p.source = 'synced';")) {
            const QStringList columns = row.split('|');
            if (columns[0] < bounds->startISO || columns[0] >= bounds->endISO)
                continue;
            EXPECT_EQ(columns[0], bounds->startISO) << "stamped at the day's local start";
            EXPECT_EQ(columns.mid(1, 4).join('|'), "[restored]|[restored]|0|none");
            EXPECT_EQ(columns.mid(6).join('|'), "NULL|NULL") << "a dimension only";
            counts[columns[5]] += 1;
        }
        return counts;
    }
    QStringList tileIds() { return rows("SELECT id FROM prompts WHERE source = 'synced' ORDER BY id;"); }
};

} // namespace

TEST(HistorySyncReconciliation, PlansTheMissingTilesOfEachMeasure) {
    const auto plan = HistorySyncReconciliation::syntheticTilePlan(
        serverDay("2025-03-14", 3, 1, 0, 2),
        Counts{{"breadth_of_approach", 1}, {"quantitative", 5}, {"lateral", 9}});
    EXPECT_EQ(plan, (HistorySyncReconciliation::TilePlan{{"breadth_of_approach", 2},
                                                         {"information_management", 1},
                                                         {"task_management", 0},
                                                         {"quantitative", 0}}));
}

TEST_F(RestoreTest, TilesMakeUpOnlyTheDifferenceAndAReImportChangesNothing) {
    scoredPrompt("2025-03-14 09:00", "breadth_of_approach");
    const auto day = serverDay("2025-03-14", 3, 1);
    EXPECT_TRUE(db.importHistoryDay(day));
    EXPECT_EQ(tiles("2025-03-14"), (Counts{{"breadth_of_approach", 2}, {"information_management", 1}}));
    const QStringList first = tileIds();

    EXPECT_TRUE(db.importHistoryDay(day)) << "a day already merged still counts as merged";
    EXPECT_EQ(tileIds(), first) << "the same record leaves the same rows";

    scoredPrompt("2025-03-14 10:00", "breadth_of_approach");
    scoredPrompt("2025-03-14 11:00", "breadth_of_approach");
    db.importHistoryDay(day);
    EXPECT_EQ(tiles("2025-03-14"), (Counts{{"information_management", 1}}));
    EXPECT_EQ(db.countScoredPromptsTotal(), 3) << "real prompts are never touched";

    db.importHistoryDay(serverDay("2025-03-14", 0, 0));
    EXPECT_TRUE(tiles("2025-03-14").isEmpty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM prompt_top_dimensions;"), QStringList{"3"})
        << "no orphaned score records";
}

TEST_F(RestoreTest, TheAccountsAnalysisFillsADayUntilTheDeviceAnalysesIt) {
    db.importHistoryDay(serverDay("2025-03-13", 1, 0));
    EXPECT_EQ(rows("SELECT rubric_version, scores_json, focus_dimension, tip, notes_internal, prompt_count, "
                   "callback_prompt_id, rewrite_original_prompt FROM daily_analyses;"),
              QStringList{R"(synced|{"breadth_of_approach":4}|breadth_of_approach|from the account|)"
                          "Restored from account sync.|1|NULL|NULL"});
    EXPECT_TRUE(db.isRestoredAnalysis("2025-03-13"));
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty()) << "a restore does not echo back";
    EXPECT_TRUE(db.historyDaysForSync(std::nullopt).isEmpty()) << "restored data is never uploaded";

    auto changed = serverDay("2025-03-13", 2, 0);
    changed.tip = "newer";
    db.importHistoryDay(changed);
    EXPECT_EQ(db.recentAnalyses(1).first().tip, "newer");
    EXPECT_EQ(tiles("2025-03-13"), (Counts{{"breadth_of_approach", 2}}));

    scoredPrompt("2025-03-13 09:00", "task_management");
    db.upsertDailyAnalysis("2025-03-13", "v0.2", "{}", std::nullopt, QString("local"), std::nullopt, 1,
                           std::nullopt, std::nullopt);
    db.importHistoryDay(serverDay("2025-03-13", 3, 0, 1));
    EXPECT_EQ(db.recentAnalyses(1).first().tip, "local") << "a device's own analysis is never overwritten";
    EXPECT_EQ(tiles("2025-03-13"), (Counts{{"breadth_of_approach", 3}})) << "but its tiles are reconciled";
}

TEST_F(RestoreTest, ADayThatIsNoDayOrClaimsTooMuchImportsNothing) {
    const std::int64_t max = Database::maxRestoredPromptsPerDay;
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* what;
        Database::HistorySyncDay day;
    };
    Database::HistorySyncDay tooManyPrompts = serverDay("2025-03-14", 1, 0);
    tooManyPrompts.promptCount = max + 1;
    const Case cases[] = {
        {"unreadable key", serverDay("2025-02-30", 1, 1)},
        {"word key", serverDay("restore-me", 1, 1)},
        {"one count above the maximum", serverDay("2025-03-14", max + 1, 0)},
        {"counts that add up above it", serverDay("2025-03-14", max / 2, max / 2, 1)},
        {"the largest counts there are", serverDay("2025-03-14", huge, huge, huge, huge)},
        {"a prompt count above it", tooManyPrompts},
    };
    for (const Case& c : cases) {
        const qsizetype before = logSize();
        EXPECT_FALSE(db.importHistoryDay(c.day)) << c.what;
        EXPECT_EQ(db.countPromptsTotal(), 0) << c.what;
        EXPECT_TRUE(db.recentAnalyses(5).isEmpty()) << c.what;
        if (Database::localDayBounds(c.day.isoDate, QTimeZone::systemTimeZone())) {
            EXPECT_TRUE(
                logSince(before).contains("history import skipped a day with implausible counts: 2025-03-14"))
                << c.what;
        }
    }

    EXPECT_TRUE(db.importHistoryDay(serverDay("2025-03-14", max - 1, 1)));
    EXPECT_EQ(db.countPromptsTotal(), max) << "the maximum itself is a plausible day";
}

TEST_F(RestoreTest, AClosedStoreWritesNothing) {
    db.close();
    EXPECT_FALSE(db.importHistoryDay(serverDay("2025-03-14", 1, 1)));
    db.open();
    EXPECT_EQ(db.countPromptsTotal(), 0);
    EXPECT_TRUE(db.recentAnalyses(5).isEmpty());
}
