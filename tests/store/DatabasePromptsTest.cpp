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

class PromptsTest : public OpenStoreTest {};

} // namespace

TEST_F(PromptsTest, InsertStoresTheTextsAsGivenAndCountsUserPerceivedCharacters) {
    // A family emoji (seven code points), e acute as e plus a combining accent, and a flag.
    const QString text =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
                          "\xE2\x80\x8D\xF0\x9F\x91\xA6"
                          "e\xCC\x81"
                          "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    const std::int64_t id =
        db.insertPrompt("2025-03-14T13:00:00.000Z", "com.openai.chat", text, "[r] x'y", "none");
    EXPECT_EQ(rows("SELECT ts, source, redacted_text, char_count, assistance_kind FROM prompts;"),
              QStringList{"2025-03-14T13:00:00.000Z|com.openai.chat|[r] x'y|3|none"});
    EXPECT_EQ(db.rawText(id), text);
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty()) << "inserting marks nothing pending";

    db.close();
    try {
        db.insertPrompt("2025-03-14T13:00:00.000Z", "com.openai.chat", "t", "t", "none");
        FAIL() << "a closed store must throw";
    } catch (const DBError& error) {
        EXPECT_EQ(error.kind(), DBError::Kind::NotOpen);
    }
    EXPECT_TRUE(db.promptsForDate("2025-03-14").isEmpty());
    EXPECT_EQ(db.countPromptsTotal(), 0);
    db.open();
    EXPECT_EQ(db.countPromptsTotal(), 1) << "the failed insert left no row";
}

TEST_F(PromptsTest, DayReadsUseTheLocalDayAndOrderTiesById) {
    const std::int64_t late = prompt("2025-03-14 23:30"); // 2025-03-15 in UTC
    const std::int64_t b = prompt("2025-03-14 08:00");
    const std::int64_t a = prompt("2025-03-14 08:00");
    prompt("2025-03-15 00:00");
    prompt("2025-03-13 23:59:59.999");
    EXPECT_EQ(ids(db.unassistedPromptsChronological("2025-03-14")), (QList<std::int64_t>{b, a, late}));
    EXPECT_EQ(ids(db.promptsForDate("2025-03-14")), (QList<std::int64_t>{late, b, a}));
    for (const char* key : {"2025-13-40", "yesterday", "2025-02-30"}) {
        EXPECT_TRUE(db.promptsForDate(key).isEmpty()) << key;
        EXPECT_TRUE(db.unassistedPromptsChronological(key).isEmpty()) << key;
        EXPECT_TRUE(db.rawPromptsSince(key).isEmpty()) << key;
    }
    EXPECT_EQ(db.rawPromptsSince("0001-01-01").size(), 5) << "the first day reaches the whole history";
}

TEST_F(PromptsTest, UnscoredTodayGivesTheOldestAndNeverAQuarantinedPrompt) {
    QList<std::int64_t> created;
    for (int minute = 0; minute < 25; ++minute)
        created.append(prompt(QString("2025-03-14 08:%1").arg(minute, 2, 10, QChar('0'))));
    prompt("2025-03-13 08:00"); // yesterday
    prompt("2025-03-14 07:00", "assisted", "hotkey_rewrite");
    EXPECT_EQ(ids(db.unscoredPromptsToday(20)), created.mid(0, 20));

    db.quarantineFromScoring(created[0], "score_http_422", 422);
    db.quarantineFromScoring(created[1], "score_http_unknown", std::nullopt);
    ASSERT_TRUE(db.setTopDimension(created[2], "quantitative", std::nullopt, std::nullopt));
    EXPECT_EQ(ids(db.unscoredPromptsToday(20)), created.mid(3, 20));
    EXPECT_EQ(
        rows(
            "SELECT prompt_id, reason, http_status, quarantined_at FROM prompt_score_quarantine ORDER BY 1;"),
        (QStringList{QString("%1|score_http_422|422|2025-03-14T16:00:00.000Z").arg(created[0]),
                     QString("%1|score_http_unknown|NULL|2025-03-14T16:00:00.000Z").arg(created[1])}));

    db.deletePrompt(created[0]);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM prompt_score_quarantine;"), QStringList{"2"})
        << "quarantine outlives the prompt";
}

TEST_F(PromptsTest, WholeHistoryReadsAndTheirEmptyValues) {
    EXPECT_EQ(db.earliestUnassistedPromptDate(), std::nullopt);
    EXPECT_EQ(db.earliestUnassistedPromptTimestamp(), std::nullopt);
    EXPECT_EQ(db.distinctPromptDayCount(), 0);
    EXPECT_TRUE(db.allRealUnassistedPrompts().isEmpty());

    const std::int64_t kept = prompt("2025-03-12 09:00");
    db.insertPrompt(localTs("2025-03-12 10:00"), "com.openai.chat", "x", "[reconstructed]", "none");
    prompt("2025-03-11 09:00", "assisted", "hotkey_rewrite");
    restoredTile("2025-03-12", "quantitative");
    EXPECT_EQ(ids(db.allRealUnassistedPrompts()), QList<std::int64_t>{kept});
    EXPECT_EQ(db.earliestUnassistedPromptDate(), "2025-03-12")
        << "the assisted row is older but does not count";
    EXPECT_EQ(db.earliestUnassistedPromptTimestamp(),
              Database::localDayBounds("2025-03-12", QTimeZone::systemTimeZone())->startISO)
        << "the stored instant itself: the restored tile at the day's start";
    EXPECT_EQ(db.distinctPromptDayCount(), 2);
}

TEST_F(PromptsTest, LabReadKeepsOnlyCompleteScoresWithReadableTimes) {
    struct Case {
        const char* ts;
        const char* scores;
        bool kept;
    };
    const Case cases[] = {
        {"2025-03-14T10:00:00.000Z",
         R"({"information_management":1,"task_management":2,"breadth_of_approach":3,"quantitative":0,"extra":9})",
         true},
        {"2025-03-14T10:01:00Z",
         R"({"information_management":5,"task_management":5,"breadth_of_approach":5,"quantitative":5})",
         true},
        {"2025-03-14T10:02:00.000Z",
         R"({"information_management":1,"task_management":2,"breadth_of_approach":3})", false},
        {"2025-03-14T10:03:00.000Z",
         R"({"information_management":6,"task_management":2,"breadth_of_approach":3,"quantitative":1})",
         false},
        {"2025-03-14T10:04:00.000Z",
         R"({"information_management":-1,"task_management":2,"breadth_of_approach":3,"quantitative":1})",
         false},
        {"2025-03-14T10:05:00.000Z",
         R"({"information_management":1.5,"task_management":2,"breadth_of_approach":3,"quantitative":1})",
         false},
        {"2025-03-14 10:06",
         R"({"information_management":1,"task_management":2,"breadth_of_approach":3,"quantitative":1})",
         false},
        {"2025-03-14T10:07:00.000Z", "not json", false},
        {"2025-03-14T10:08:00.000Z", "", false},
    };
    RawDb raw(path(), QString::fromLatin1(Database::testKey));
    for (const Case& c : cases) {
        const std::int64_t id = db.insertPrompt(c.ts, "com.openai.chat", "t", "t", "none");
        raw.exec(QString("INSERT INTO prompt_top_dimensions (prompt_id, dimension, scores_json) VALUES (%1, "
                         "'quantitative', '%2');")
                     .arg(id)
                     .arg(c.scores)
                     .toUtf8()
                     .constData());
    }
    const auto lab = db.scoredPromptsForLab();
    ASSERT_EQ(lab.size(), 2);
    EXPECT_EQ(lab[0],
              (Database::LabPromptRow{QDateTime::fromString(cases[0].ts, Qt::ISODateWithMs), 1, 2, 3, 0}));
    EXPECT_EQ(lab[1].ts, QDateTime::fromString(cases[1].ts, Qt::ISODate)) << "whole seconds are read too";
}

TEST_F(PromptsTest, DeleteRemovesScoreAndRewritesAndEveryTenthDeletionCompacts) {
    // Large rows, so every deletion leaves free pages that only a compaction gives back.
    const QString big(6000, QChar('x'));
    QList<std::int64_t> created;
    for (int i = 0; i < 11; ++i)
        created.append(prompt("2025-03-14 09:00", big));
    ASSERT_TRUE(db.setTopDimension(created[0], "task_management", QString("r"), std::nullopt));
    db.setGrowthRewrite(created[0], "task_management", "better", "why");
    db.quarantineFromScoring(created[0], "score_http_500", 500);
    const auto freePages = [this] { return rows("PRAGMA freelist_count;").value(0).toInt(); };
    const auto pending = db.pendingHistoryDays();

    db.deletePrompt(created[0]);
    EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM prompt_top_dimensions), (SELECT COUNT(*) FROM "
                   "prompt_growth_rewrites), (SELECT COUNT(*) FROM prompt_score_quarantine);"),
              QStringList{"0|0|1"});
    EXPECT_EQ(db.pendingHistoryDays(), pending) << "a deletion marks nothing";
    db.deletePrompt(424242); // no such prompt: still counts
    for (int i = 1; i < 8; ++i)
        db.deletePrompt(created[i]);
    EXPECT_GT(freePages(), 0) << "nine deletions do not compact";
    db.deletePrompt(created[8]);
    EXPECT_EQ(freePages(), 0) << "the tenth deletion compacts";
    db.deletePrompt(created[9]);
    EXPECT_GT(freePages(), 0) << "the eleventh does not";
}

// A store that refuses the deletion says so: the outcome names what stayed and why, the log names
// each refused statement, and a refused prompt does not count toward the compaction.
TEST_F(PromptsTest, DeletingAPromptSaysWhatTheStoreRefused) {
    const char* counts =
        "SELECT (SELECT COUNT(*) FROM prompts), (SELECT COUNT(*) FROM prompt_top_dimensions), "
        "(SELECT COUNT(*) FROM prompt_growth_rewrites);";
    const struct {
        const char* name;
        const char* refusal; // run on a second connection that stays open through the deletion
        QStringList left;
        const char* reason;
        const char* countsAfter;
        QStringList logged;
    } cases[] = {
        {"another connection holds the write lock",
         "BEGIN IMMEDIATE;",
         {"prompt_top_dimensions", "prompt_growth_rewrites", "prompts"},
         "database is locked",
         "1|1|1",
         {"DELETE FROM prompt_top_dimensions WHERE prompt_id = ?; failed: database is locked",
          "DELETE FROM prompt_growth_rewrites WHERE prompt_id = ?; failed: database is locked",
          "DELETE FROM prompts WHERE id = ?; failed: database is locked"}},
        {"a trigger refuses the prompt's own row",
         "CREATE TRIGGER refuse BEFORE DELETE ON prompts BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         {"prompts"},
         "refused",
         "1|0|0",
         {"DELETE FROM prompts WHERE id = ?; failed: refused"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = prompt("2025-03-14 09:00");
        ASSERT_TRUE(db.setTopDimension(id, "task_management", QString("r"), std::nullopt));
        db.setGrowthRewrite(id, "task_management", "better", "why");
        ASSERT_EQ(rows(counts), QStringList{"1|1|1"});
        const qsizetype before = logSize();
        Database::DeleteOutcome outcome;
        {
            RawDb other(path(), QString::fromLatin1(Database::testKey));
            ASSERT_TRUE(other.exec(c.refusal));
            outcome = db.deletePrompt(id);
        }
        EXPECT_TRUE(outcome.storeOpen);
        EXPECT_EQ(outcome.tablesLeft, c.left);
        EXPECT_EQ(outcome.reason, QString::fromLatin1(c.reason));
        EXPECT_FALSE(outcome.complete());
        EXPECT_EQ(rows(counts), QStringList{c.countsAfter});
        const QString logged = logSince(before);
        for (const QString& line : c.logged)
            EXPECT_TRUE(logged.contains(QStringLiteral("database: deletePrompt %1: ").arg(id) + line))
                << line.toStdString() << "\n"
                << logged.toStdString();

        // With the refusal gone the next attempt removes the rest.
        RawDb(path(), QString::fromLatin1(Database::testKey)).exec("DROP TRIGGER IF EXISTS refuse;");
        EXPECT_TRUE(db.deletePrompt(id).complete());
        EXPECT_EQ(rows(counts), QStringList{"0|0|0"});
    }

    // The refused attempts did not count: the two retries and seven more make nine, the next ten.
    const QString big(6000, QChar('x'));
    QList<std::int64_t> created;
    for (int i = 0; i < 9; ++i)
        created.append(prompt("2025-03-14 10:00", big));
    for (int i = 0; i < 7; ++i)
        db.deletePrompt(created[i]);
    const auto freePages = [this] { return rows("PRAGMA freelist_count;").value(0).toInt(); };
    EXPECT_GT(freePages(), 0) << "nine counted deletions do not compact";
    db.deletePrompt(created[7]);
    EXPECT_EQ(freePages(), 0) << "the tenth deleted prompt compacts";

    db.close();
    const Database::DeleteOutcome closed = db.deletePrompt(created[8]);
    EXPECT_FALSE(closed.storeOpen);
    EXPECT_FALSE(closed.complete()) << "a closed store deleted nothing";
}
