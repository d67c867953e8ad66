#include "StoreFixtures.h"
#include "store/Database.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

using Scores = QMap<QString, int>;

class ScoresTest : public OpenStoreTest {
protected:
    // Makes every write of a pending marker fail, as a full disk or a broken table would.
    void breakPendingMarkers() {
        RawDb raw(path(), QString::fromLatin1(Database::testKey));
        ASSERT_TRUE(
            raw.exec("CREATE TRIGGER no_markers BEFORE INSERT ON history_sync_state "
                     "WHEN NEW.key LIKE 'dirty:%' BEGIN SELECT RAISE(ABORT, 'marker refused'); END;"));
    }
};

} // namespace

TEST_F(ScoresTest, ScoresAreClampedToTheFourMeasuresInSortedOrder) {
    const std::int64_t id = prompt("2025-03-14 09:00");
    EXPECT_TRUE(db.setTopDimension(id, "information_management", QString("because"),
                                   Scores{{"information_management", 7},
                                          {"task_management", -2},
                                          {"breadth_of_approach", 3},
                                          {"lateral", 5}}));
    EXPECT_EQ(
        rows("SELECT dimension, rationale, scores_json FROM prompt_top_dimensions;"),
        QStringList{
            "information_management|because|"
            R"({"breadth_of_approach":3,"information_management":5,"quantitative":0,"task_management":0})"});

    // A second score replaces the first entirely.
    EXPECT_TRUE(db.setTopDimension(id, "quantitative", std::nullopt, std::nullopt));
    EXPECT_EQ(rows("SELECT dimension, rationale, scores_json FROM prompt_top_dimensions;"),
              QStringList{"quantitative|NULL|NULL"});
    EXPECT_EQ(db.promptScores(id), Database::synthesizedScores("quantitative"));

    db.close();
    EXPECT_FALSE(db.setTopDimension(id, "quantitative", std::nullopt, std::nullopt));
}

TEST_F(ScoresTest, ScoringRenewsTheDayMarkerOnlyForRealPrompts) {
    const std::int64_t real = prompt("2025-03-14 23:30"); // 2025-03-15 in UTC: the marker names the local day
    const std::int64_t assisted = prompt("2025-03-13 09:00", "assisted", "hotkey_rewrite");
    const std::int64_t tile = restoredTile("2025-03-12", "quantitative");

    ASSERT_TRUE(db.setTopDimension(real, "task_management", std::nullopt, std::nullopt));
    const auto first = db.pendingHistoryDays();
    ASSERT_EQ(first.keys(), QStringList{"2025-03-14"});
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(first["2025-03-14"])
                    .hasMatch())
        << first["2025-03-14"].toStdString();
    ASSERT_TRUE(db.setTopDimension(real, "quantitative", std::nullopt, std::nullopt));
    const auto second = db.pendingHistoryDays();
    EXPECT_NE(second["2025-03-14"], first["2025-03-14"]) << "every change writes a new token";

    EXPECT_TRUE(db.setTopDimension(assisted, "task_management", std::nullopt, std::nullopt));
    EXPECT_TRUE(db.setTopDimension(tile, "task_management", std::nullopt, std::nullopt));
    EXPECT_TRUE(db.setTopDimension(98765, "task_management", std::nullopt, std::nullopt)); // no such prompt
    EXPECT_EQ(db.pendingHistoryDays(), second);

    // An upload acknowledges only the version it read.
    db.acknowledgeHistoryDays(first);
    EXPECT_EQ(db.pendingHistoryDays(), second);
    db.acknowledgeHistoryDays(second);
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
}

TEST_F(ScoresTest, AScoreIsNeverStoredWithoutItsDayMarker) {
    const std::int64_t real = prompt("2025-03-14 09:00");
    const std::int64_t assisted = prompt("2025-03-14 10:00", "assisted", "hotkey_rewrite");
    breakPendingMarkers();
    const qsizetype before = logSize();
    EXPECT_FALSE(db.setTopDimension(real, "task_management", QString("r"), std::nullopt));
    EXPECT_EQ(db.topDimension(real), std::nullopt) << "rolled back with its marker";
    EXPECT_TRUE(logSince(before).contains("history dirty-day persistence failed: step(\"marker refused\")"))
        << logSince(before).toStdString();
    EXPECT_TRUE(db.setTopDimension(assisted, "task_management", std::nullopt, std::nullopt))
        << "a prompt that marks nothing is not held up";

    db.upsertDailyAnalysis("2025-03-13", "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 0,
                           std::nullopt,
                           std::nullopt); // no real prompt that day: the marker is removed, not written
    try {
        db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, QString("tip"), std::nullopt, 1,
                               std::nullopt, std::nullopt);
        FAIL() << "the analysis must not be stored without its marker";
    } catch (const DBError& error) {
        EXPECT_EQ(error.kind(), DBError::Kind::Step);
    }
    EXPECT_FALSE(db.hasCompletedAnalysis("2025-03-14"));
    // A restored analysis marks nothing, so the broken marker does not stop it.
    db.upsertDailyAnalysis("2025-03-14", "synced", "{}", std::nullopt, QString("tip"), std::nullopt, 1,
                           std::nullopt, std::nullopt);
    EXPECT_TRUE(db.hasCompletedAnalysis("2025-03-14"));
}

TEST_F(ScoresTest, AnalysesMarkTheirDayUnlessRestored) {
    prompt("2025-03-14 09:00");
    db.upsertDailyAnalysis("2025-03-14", "synced", "{}", std::nullopt, std::nullopt, std::nullopt, 1,
                           std::nullopt, std::nullopt);
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty()) << "a restored analysis leaves the marker alone";
    db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 1,
                           std::nullopt, std::nullopt);
    const auto marked = db.pendingHistoryDays();
    EXPECT_EQ(marked.keys(), QStringList{"2025-03-14"});
    db.upsertDailyAnalysis("2025-03-14", "synced", "{}", std::nullopt, std::nullopt, std::nullopt, 1,
                           std::nullopt, std::nullopt);
    EXPECT_EQ(db.pendingHistoryDays(), marked) << "nor does it clear one";

    // A day with only a restored tile and an assisted prompt is never pending: its marker goes.
    RawDb(path(), QString::fromLatin1(Database::testKey))
        .exec("INSERT INTO history_sync_state (key, value) VALUES ('dirty:2025-03-12', 'OLD');");
    restoredTile("2025-03-12", "quantitative");
    prompt("2025-03-12 10:00", "assisted", "hotkey_rewrite");
    db.upsertDailyAnalysis("2025-03-12", "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 0,
                           std::nullopt, std::nullopt);
    EXPECT_EQ(db.pendingHistoryDays().keys(), QStringList{"2025-03-14"});

    db.close();
    EXPECT_THROW(db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt,
                                        1, std::nullopt, std::nullopt),
                 DBError);
}

TEST_F(ScoresTest, AnUpsertReplacesTheWholeRow) {
    const PromptCallback callback{7, "the prompt", "task_management", "it planned"};
    const RewriteSuggestion suggestion{"before", "after", "quantitative", "numbers"};
    setNow("2025-03-15 07:00");
    db.upsertDailyAnalysis("2025-03-14", "v0.2", R"({"task_management":3})", QString("task_management"),
                           QString("tip one"), QString("notes"), 4, callback, suggestion);
    auto analyses = db.recentAnalyses(5);
    ASSERT_EQ(analyses.size(), 1);
    EXPECT_EQ(analyses[0].promptCallback, callback);
    EXPECT_EQ(analyses[0].rewriteSuggestion, suggestion);
    EXPECT_EQ(analyses[0].promptCount, 4);

    setNow("2025-03-15 08:00");
    db.upsertDailyAnalysis("2025-03-14", "v0.2", R"({"quantitative":2})", std::nullopt, std::nullopt,
                           std::nullopt, 2, std::nullopt, std::nullopt);
    EXPECT_EQ(
        rows("SELECT rubric_version, scores_json, focus_dimension, tip, notes_internal, prompt_count, "
             "created_at, "
             "callback_prompt_id, callback_prompt_text, callback_dimension, callback_rationale, "
             "rewrite_original_prompt, rewrite_rewritten_prompt, rewrite_dimension, rewrite_explanation "
             "FROM daily_analyses;"),
        QStringList{
            R"(v0.2|{"quantitative":2}|NULL|NULL|NULL|2|2025-03-15T12:00:00.000Z|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL)"});
}

TEST_F(ScoresTest, RecentAnalysesReadScoresAndCompleteRecordsOnly) {
    RawDb raw(path(), QString::fromLatin1(Database::testKey));
    ASSERT_TRUE(raw.exec(
        "INSERT INTO daily_analyses (date, rubric_version, scores_json, prompt_count, created_at, "
        "callback_prompt_id, "
        "callback_prompt_text, callback_dimension, rewrite_original_prompt, rewrite_rewritten_prompt, "
        "rewrite_dimension, rewrite_explanation) VALUES "
        "('2025-03-14', 'v0.2', "
        "'{\"task_management\":3.5,\"quantitative\":\"4\",\"information_management\":-2.5,"
        "\"breadth_of_approach\":2,\"huge\":1e300}', 3, 'x', 12, 'text', 'task_management', 'a', 'b', 'c', "
        "'d'),"
        "('2025-03-13', 'v0.2', '[1,2]', 1, 'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        "('2025-03-12', 'v0.2', 'not json', 1, 'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL);"));
    const auto analyses = db.recentAnalyses(2);
    ASSERT_EQ(analyses.size(), 2);
    EXPECT_EQ(analyses[0].scores,
              (Scores{{"task_management", 4}, {"information_management", -3}, {"breadth_of_approach", 2}}));
    EXPECT_EQ(analyses[0].promptCallback, std::nullopt)
        << "a call-back without its rationale is no call-back";
    EXPECT_EQ(analyses[0].rewriteSuggestion, (RewriteSuggestion{"a", "b", "c", "d"}));
    EXPECT_TRUE(analyses[1].scores.isEmpty());
    EXPECT_TRUE(db.recentAnalyses(0).isEmpty());
    EXPECT_TRUE(db.recentAnalyses(10).last().scores.isEmpty());
}

TEST_F(ScoresTest, PromptScoresAndTilesReadWhatIsStored) {
    struct Case {
        const char* dimension;
        const char* scores; // nullptr for NULL
        std::optional<Scores> promptScores;
        int tileScore;
    };
    const Case cases[] = {
        {"task_management", R"({"task_management":0,"quantitative":2})",
         Scores{{"task_management", 0},
                {"quantitative", 2},
                {"information_management", 0},
                {"breadth_of_approach", 0}},
         1},
        {"task_management", R"({"task_management":9})",
         Scores{{"task_management", 9},
                {"quantitative", 0},
                {"information_management", 0},
                {"breadth_of_approach", 0}},
         5},
        {"quantitative", nullptr, Database::synthesizedScores("quantitative"), 4},
        {"quantitative", R"({"quantitative":"3"})", Database::synthesizedScores("quantitative"), 4},
        {"quantitative", R"({"task_management":2})",
         Scores{{"task_management", 2},
                {"quantitative", 0},
                {"information_management", 0},
                {"breadth_of_approach", 0}},
         4},
        {"lateral", "garbage", Database::synthesizedScores("lateral"), 4},
    };
    RawDb raw(path(), QString::fromLatin1(Database::testKey));
    QList<std::int64_t> created;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        created.append(prompt(QString("2025-03-14 09:0%1").arg(i)));
        raw.exec(QString("INSERT INTO prompt_top_dimensions (prompt_id, dimension, scores_json) VALUES (%1, "
                         "'%2', %3);")
                     .arg(created[i])
                     .arg(cases[i].dimension)
                     .arg(cases[i].scores ? "'" + QString(cases[i].scores) + "'" : "NULL")
                     .toUtf8()
                     .constData());
    }
    prompt("2025-03-14 08:00", "assisted", "hotkey_rewrite");
    const auto tiles = db.allScoredTilesChronological();
    ASSERT_EQ(tiles.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(db.promptScores(created[i]), cases[i].promptScores) << i;
        EXPECT_EQ(tiles[i].promptId, created[i]);
        EXPECT_EQ(tiles[i].state.value,
                  TileRenderState::scoredLit(cases[i].dimension, cases[i].tileScore).value)
            << i;
    }
    EXPECT_EQ(Database::synthesizedScores("task_management"), (Scores{{"task_management", 4},
                                                                      {"quantitative", 0},
                                                                      {"information_management", 0},
                                                                      {"breadth_of_approach", 0}}));
    EXPECT_EQ(db.promptScores(424242), std::nullopt);
}

TEST_F(ScoresTest, TopDimensionsReadsLongListsInChunks) {
    RawDb raw(path(), QString::fromLatin1(Database::testKey));
    raw.exec("BEGIN;");
    QList<std::int64_t> asked;
    QMap<std::int64_t, QString> expected;
    for (int id = 1; id <= 1201; ++id) {
        asked.append(id);
        if (id % 3 == 0) {
            raw.exec(
                QString(
                    "INSERT INTO prompt_top_dimensions (prompt_id, dimension) VALUES (%1, 'quantitative');")
                    .arg(id)
                    .toUtf8()
                    .constData());
            expected.insert(id, "quantitative");
        }
    }
    raw.exec("COMMIT;");
    EXPECT_EQ(db.topDimensions(asked), expected);
    EXPECT_TRUE(db.topDimensions({}).isEmpty());
}

TEST_F(ScoresTest, CompletedAnalysisNeedsATip) {
    EXPECT_FALSE(db.hasCompletedAnalysis("2025-03-14"));
    db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, std::nullopt,
                           QString("not enough prompts"), 0, std::nullopt, std::nullopt);
    EXPECT_FALSE(db.hasCompletedAnalysis("2025-03-14"));
    db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, QString("tip"), std::nullopt, 0,
                           std::nullopt, std::nullopt);
    EXPECT_TRUE(db.hasCompletedAnalysis("2025-03-14"));
}
