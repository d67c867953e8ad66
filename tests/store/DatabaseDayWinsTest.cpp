#include "StoreFixtures.h"

namespace {

using namespace StoreFixtures;

class DayWins : public OpenStoreTest {};

TEST_F(DayWins, TheLatestAnswerReplacesTheDaysEarlierOneStampedWithTheStoresClock) {
    db.markDayAsWin("2025-03-14", true);
    db.markDayAsWin("2025-03-13", false);
    now = now.addSecs(90);
    db.markDayAsWin("2025-03-14", false);
    EXPECT_EQ(
        rows("SELECT date, is_win, updated_at FROM day_wins ORDER BY date;"),
        (QStringList{"2025-03-13|0|2025-03-14T16:00:00.000Z", "2025-03-14|0|2025-03-14T16:01:30.000Z"}));
    // A day key is only ever bound, never part of the statement.
    db.markDayAsWin("x'); DROP TABLE day_wins; --", true);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM day_wins;"), QStringList{"3"});
}

TEST_F(DayWins, AClosedStoreOrAFailingWriteDropsTheAnswerSilently) {
    RawDb raw(path(), QString::fromLatin1(Database::testKey));
    ASSERT_TRUE(raw.exec("DROP TABLE day_wins;"));
    EXPECT_NO_THROW(db.markDayAsWin("2025-03-14", true));
    ASSERT_TRUE(raw.exec(
        "CREATE TABLE day_wins (date TEXT PRIMARY KEY, is_win INTEGER NOT NULL, updated_at TEXT NOT NULL);"));
    db.close();
    EXPECT_NO_THROW(db.markDayAsWin("2025-03-14", true));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM day_wins;"), QStringList{"0"});
}

} // namespace
