#include "Platform/foundation/UserDefaults.h"
#include "StoreFixtures.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

class RewritesAndPruningTest : public OpenStoreTest {
protected:
    void practised(PracticeStreak practice, const QStringList& days) {
        RawDb raw(path(), QString::fromLatin1(Database::testKey));
        for (const QString& day : days)
            raw.exec(QString("INSERT INTO practice_days (date, practice) VALUES ('%1', '%2');")
                         .arg(day, toString(practice))
                         .toUtf8()
                         .constData());
    }
    int streakAt(const QString& local, PracticeStreak practice = PracticeStreak::verifyBeforeAct) {
        return db.currentStreak(practice, QDateTime::fromString(localTs(local), Qt::ISODateWithMs));
    }
    int freePages() { return rows("PRAGMA freelist_count;").value(0).toInt(); }
};

} // namespace

TEST_F(RewritesAndPruningTest, ARewriteIsRedactedAndShortenedAndTheDraftOnlyShortened) {
    QString words;
    for (int i = 0; i < 1000; ++i)
        words += "word ";
    const QString longDraft = QString(3999, QChar('d')) + QString::fromUtf8("e\xCC\x81") + "tail";
    setNow("2025-03-14 09:00");
    db.recordRewriteEvent("quantitative", longDraft, "mail me at ana@example.com " + words);
    setNow("2025-03-14 09:01");
    db.recordRewriteEvent("", "key sk-abcdefghijklmnopqrstuvwx", "short");

    const auto events = db.rewritesForDate("2025-03-14");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].original, QString(3999, QChar('d')) + QString::fromUtf8("e\xCC\x81"))
        << "4,000 user-perceived characters";
    EXPECT_TRUE(events[0].rewritten.startsWith("mail me at [REDACTED_EMAIL] word word"));
    EXPECT_EQ(events[0].rewritten.size(), 4000);
    EXPECT_EQ(events[0].ts, "2025-03-14T13:00:00.000Z");
    EXPECT_EQ(events[1].original, "key sk-abcdefghijklmnopqrstuvwx") << "the draft is not redacted";
    EXPECT_EQ(events[1].measure, "");
    EXPECT_TRUE(db.recentRewrites(0).isEmpty());
    EXPECT_TRUE(db.rewritesForDate("2025-03-13").isEmpty());
    EXPECT_TRUE(db.rewritesForDate("2025-03-99").isEmpty());

    RawDb(path(), QString::fromLatin1(Database::testKey)).exec("DROP TABLE rewrite_events;");
    db.recordRewriteEvent("quantitative", "d", "r"); // cannot be prepared: silently nothing
    RawDb(path(), QString::fromLatin1(Database::testKey))
        .exec("CREATE TABLE rewrite_events (id INTEGER PRIMARY KEY, ts TEXT NOT NULL, measure TEXT NOT NULL,"
              " original_text TEXT NOT NULL, rewritten_text TEXT NOT NULL CHECK (length(rewritten_text) < "
              "3));");
    const qsizetype before = logSize();
    db.recordRewriteEvent("quantitative", "d", "too long");
    EXPECT_TRUE(logSince(before).contains("recordRewriteEvent: insert failed"));
}

TEST_F(RewritesAndPruningTest, RewritesOfADayComeOldestFirstAndTheRecentListNewestFirst) {
    for (const char* local :
         {"2025-03-14 18:00", "2025-03-14 08:00", "2025-03-13 23:00", "2025-03-15 00:00"}) {
        setNow(local);
        db.recordRewriteEvent("task_management", local, "r");
    }
    setNow("2025-03-14 12:00");
    QStringList originals;
    for (const auto& event : db.todaysRewrites())
        originals.append(event.original);
    EXPECT_EQ(originals, (QStringList{"2025-03-14 08:00", "2025-03-14 18:00"}));
    QStringList recent;
    for (const auto& record : db.recentRewrites(3))
        recent.append(record.original);
    EXPECT_EQ(recent, (QStringList{"2025-03-15 00:00", "2025-03-14 18:00", "2025-03-14 08:00"}));
    EXPECT_EQ(db.countHotkeyRewritesToday(), 2);
}

TEST_F(RewritesAndPruningTest, StreaksForgiveOneMissedDayEachWeek) {
    // Weeks run Sunday to Saturday: 2025-03-09 is a Sunday.
    struct Case {
        const char* now;
        QStringList days;
        int streak;
    };
    const Case cases[] = {
        {"2025-03-12 12:00", {"2025-03-12", "2025-03-11", "2025-03-10"}, 3},
        {"2025-03-12 12:00", {"2025-03-11", "2025-03-10"}, 2},               // today not yet practised
        {"2025-03-12 12:00", {"2025-03-12", "2025-03-10", "2025-03-09"}, 3}, // one miss forgiven
        {"2025-03-13 12:00",
         {"2025-03-13", "2025-03-11", "2025-03-09"},
         2}, // a second miss that week ends it
        {"2025-03-10 12:00", {"2025-03-10", "2025-03-07", "2025-03-06"}, 3}, // Sunday and Saturday: two weeks
        {"2025-03-12 12:00", {"2025-03-09"}, 0},
        {"2025-03-12 12:00", {}, 0},
    };
    for (const Case& c : cases) {
        RawDb(path(), QString::fromLatin1(Database::testKey)).exec("DELETE FROM practice_days;");
        practised(PracticeStreak::breadthFirst, c.days);
        EXPECT_EQ(streakAt(c.now, PracticeStreak::breadthFirst), c.streak)
            << c.now << " " << c.days.join(',').toStdString();
        EXPECT_EQ(streakAt(c.now, PracticeStreak::verifyBeforeAct), 0) << "another practice has its own days";
    }
    practised(PracticeStreak::breadthFirst, {"2025-02-01", "2025-03-01", "2025-01-01"});
    EXPECT_EQ(db.practiceDays(PracticeStreak::breadthFirst, 2), (QStringList{"2025-03-01", "2025-02-01"}));
}

TEST_F(RewritesAndPruningTest, PruningGoesByTheStoredUTCDate) {
    setNow("2025-06-30 12:00");
    RawDb raw(path(), QString::fromLatin1(Database::testKey));
    const std::int64_t old =
        db.insertPrompt("2025-04-30T23:59:59.999Z", "com.openai.chat", "old", "old", "none");
    const std::int64_t kept =
        db.insertPrompt("2025-05-01T00:00:00.000Z", "com.openai.chat", "kept", "kept", "none");
    db.insertPrompt("2025-04-01T04:00:00.000Z", "synced", "[restored]", "[restored]", "none");
    ASSERT_TRUE(db.setTopDimension(old, "task_management", std::nullopt, std::nullopt));
    ASSERT_TRUE(db.setTopDimension(kept, "task_management", std::nullopt, std::nullopt));
    db.setGrowthRewrite(old, "task_management", "better", "why");
    db.upsertDailyAnalysis("2025-04-30", "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 1,
                           std::nullopt, std::nullopt);
    db.quarantineFromScoring(old, "score_http_500", 500);

    qsizetype before = logSize();
    EXPECT_EQ(db.pruneOldPrompts(60), 2);
    EXPECT_TRUE(logSince(before).contains("pruneOldPrompts: deleted 2 rows older than 2025-05-01"))
        << logSince(before).toStdString();
    EXPECT_EQ(rows("SELECT id FROM prompts;"), QStringList{QString::number(kept)});
    EXPECT_EQ(rows("SELECT prompt_id FROM prompt_top_dimensions;"), QStringList{QString::number(kept)});
    EXPECT_EQ(
        rows("SELECT (SELECT COUNT(*) FROM prompt_growth_rewrites), (SELECT COUNT(*) FROM daily_analyses), "
             "(SELECT COUNT(*) FROM prompt_score_quarantine);"),
        QStringList{"0|1|1"});

    before = logSize();
    EXPECT_EQ(db.pruneOldPrompts(60), 0);
    EXPECT_EQ(logSince(before), "");
    db.close();
    EXPECT_EQ(db.pruneOldPrompts(60), 0);
}

TEST_F(RewritesAndPruningTest, ClearingARangeCompactsAfterTenPrompts) {
    const QString big(6000, QChar('x'));
    for (int hour = 10; hour < 20; ++hour)
        prompt(QString("2025-03-14 %1:00").arg(hour), big);
    const std::int64_t outside = prompt("2025-03-14 20:00", big);
    ASSERT_TRUE(db.setTopDimension(outside - 1, "quantitative", std::nullopt, std::nullopt));

    const qsizetype before = logSize();
    EXPECT_EQ(db.clearPromptsInRange(localTs("2025-03-14 10:00"), localTs("2025-03-14 15:00")), 5);
    EXPECT_TRUE(logSince(before).contains("clearPromptsInRange: deleted 5 rows in [" +
                                          localTs("2025-03-14 10:00") + ", " + localTs("2025-03-14 15:00") +
                                          ")"));
    EXPECT_EQ(db.clearPromptsInRange(localTs("2025-03-14 15:00"), localTs("2025-03-14 19:00")), 4);
    EXPECT_GT(freePages(), 0) << "nine deletions do not compact";
    EXPECT_EQ(db.clearPromptsInRange(localTs("2025-03-14 19:00"), localTs("2025-03-14 20:00")), 1);
    EXPECT_EQ(freePages(), 0) << "the tenth does";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM prompt_top_dimensions;"), QStringList{"0"}) << "orphans go";
    EXPECT_EQ(db.clearPromptsInRange(localTs("2025-03-14 19:00"), localTs("2025-03-14 20:00")), 0);
    EXPECT_EQ(db.countPromptsTotal(), 1);
}

TEST_F(RewritesAndPruningTest, ForgettingEverythingEmptiesTheStoreButKeepsAcceptedRewrites) {
    UserDefaults::standard().set("pondrel.thinkingLab.round", 3);
    UserDefaults::standard().set("pondrel.thinkingLab.lastSnapshot", QByteArray("snapshot"));
    UserDefaults::standard().set("recapCadence", "daily");
    std::int64_t last = 0;
    for (int i = 0; i < 3; ++i)
        last = prompt("2025-03-14 09:00");
    ASSERT_TRUE(db.setTopDimension(last, "task_management", QString("r"), std::nullopt));
    db.setGrowthRewrite(last, "task_management", "b", "e");
    db.quarantineFromScoring(last - 1, "score_http_422", 422);
    db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, QString("t"), std::nullopt, 3,
                           std::nullopt, std::nullopt);
    db.recordRewriteEvent("task_management", "d", "r");
    ASSERT_EQ(db.historySyncOwnership("acct", "prod"), Database::HistorySyncOwnership::claimed);
    practised(PracticeStreak::breadthFirst, {"2025-03-14"});
    RawDb(path(), QString::fromLatin1(Database::testKey))
        .exec("INSERT INTO day_wins (date, is_win, updated_at) VALUES ('2025-03-14', 1, 'x');");

    EXPECT_TRUE(db.forgetEverything().complete());
    EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM prompts), (SELECT COUNT(*) FROM prompt_top_dimensions), "
                   "(SELECT COUNT(*) FROM prompt_growth_rewrites), (SELECT COUNT(*) FROM daily_analyses), "
                   "(SELECT COUNT(*) FROM day_wins), (SELECT COUNT(*) FROM practice_days), "
                   "(SELECT COUNT(*) FROM history_sync_state), (SELECT COUNT(*) FROM rewrite_events), "
                   "(SELECT COUNT(*) FROM prompt_score_quarantine);"),
              QStringList{"0|0|0|0|0|0|0|1|1"});
    EXPECT_FALSE(UserDefaults::standard().contains("pondrel.thinkingLab.round"));
    EXPECT_FALSE(UserDefaults::standard().contains("pondrel.thinkingLab.lastSnapshot"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("recapCadence"), "daily");
    for (int count : {db.countPromptsTotal(), db.countPromptsToday(), db.countUnassistedPromptsTotal(),
                      db.countUnassistedPromptsToday(), db.countScoredPromptsTotal()})
        EXPECT_EQ(count, 0);
    EXPECT_EQ(db.countRewriteEventsTotal(), 1);
    EXPECT_EQ(db.countHotkeyRewritesToday(), 1);
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
    EXPECT_EQ(db.historySyncOwnership("other", "prod"), Database::HistorySyncOwnership::claimed);
    EXPECT_GT(prompt("2025-03-14 10:00"), last)
        << "ids are never reused, so a kept quarantine row matches nothing";

    db.close();
    UserDefaults::standard().set("pondrel.thinkingLab.round", 4);
    const Database::ForgetOutcome closed = db.forgetEverything();
    EXPECT_FALSE(closed.storeOpen);
    EXPECT_FALSE(closed.complete()) << "a closed store deleted nothing";
    EXPECT_FALSE(UserDefaults::standard().contains("pondrel.thinkingLab.round"))
        << "even with the store closed";
}

// A store that refuses writes: each statement stands alone, so what could go is gone and stays
// gone, the log names each statement that failed, and the outcome says what stayed.
TEST_F(RewritesAndPruningTest, ForgettingSaysWhatTheStoreRefused) {
    const char* counts =
        "SELECT (SELECT COUNT(*) FROM prompts), (SELECT COUNT(*) FROM prompt_top_dimensions), "
        "(SELECT COUNT(*) FROM daily_analyses), (SELECT COUNT(*) FROM history_sync_state);";
    const QStringList all{"prompts",  "prompt_top_dimensions", "prompt_growth_rewrites", "daily_analyses",
                          "day_wins", "practice_days",         "history_sync_state"};
    const struct {
        const char* name;
        const char* refusal; // run on a second connection that stays open through the forgetting
        QStringList left;
        bool compacted;
        const char* countsAfter;
        QStringList logged;
    } cases[] = {
        {"a trigger refuses one table",
         "CREATE TRIGGER refuse BEFORE DELETE ON daily_analyses BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         {"daily_analyses"},
         true,
         "0|0|1|0",
         {"database: forgetEverything: DELETE FROM daily_analyses; failed: refused"}},
        {"another connection holds the write lock",
         "BEGIN IMMEDIATE;",
         all,
         false,
         "1|1|1|1",
         {"database: forgetEverything: DELETE FROM prompts; failed: database is locked",
          "database: forgetEverything: DELETE FROM history_sync_state; failed: database is locked",
          "database: forgetEverything: VACUUM; failed: database is locked"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = prompt("2025-03-14 09:00");
        ASSERT_TRUE(db.setTopDimension(id, "task_management", QString("r"), std::nullopt));
        db.upsertDailyAnalysis("2025-03-14", "v0.2", "{}", std::nullopt, QString("t"), std::nullopt, 1,
                               std::nullopt, std::nullopt);
        ASSERT_EQ(rows(counts), QStringList{"1|1|1|1"});
        const qsizetype before = logSize();
        Database::ForgetOutcome outcome;
        {
            RawDb other(path(), QString::fromLatin1(Database::testKey));
            ASSERT_TRUE(other.exec(c.refusal));
            outcome = db.forgetEverything();
        }
        EXPECT_TRUE(outcome.storeOpen);
        EXPECT_EQ(outcome.tablesLeft, c.left);
        EXPECT_EQ(outcome.compacted, c.compacted);
        EXPECT_FALSE(outcome.complete());
        EXPECT_EQ(rows(counts), QStringList{c.countsAfter});
        const QString logged = logSince(before);
        for (const QString& line : c.logged)
            EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();

        // With the refusal gone the next attempt removes the rest.
        RawDb(path(), QString::fromLatin1(Database::testKey)).exec("DROP TRIGGER IF EXISTS refuse;");
        EXPECT_TRUE(db.forgetEverything().complete());
        EXPECT_EQ(rows(counts), QStringList{"0|0|0|0"});
    }
}
