#include "StoreFixtures.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;
using Ownership = Database::HistorySyncOwnership;

namespace {

class HistorySyncTest : public OpenStoreTest {
protected:
    std::int64_t scoredPrompt(const QString& local, const QString& dimension) {
        const std::int64_t id = prompt(local);
        EXPECT_TRUE(db.setTopDimension(id, dimension, QString("r"), std::nullopt));
        return id;
    }
    void analysis(const QString& day, const QString& version,
                  const std::optional<QString>& notes = std::nullopt) {
        db.upsertDailyAnalysis(day, version, R"({"task_management":3})", QString("task_management"),
                               QString("tip"), notes, 9, std::nullopt, std::nullopt);
    }
    QStringList days(const std::optional<QDateTime>& since) {
        QStringList keys;
        for (const auto& day : db.historyDaysForSync(since))
            keys.append(day.isoDate);
        return keys;
    }
};

} // namespace

TEST_F(HistorySyncTest, TheFirstOwnerClaimsTheStoreForGood) {
    EXPECT_EQ(db.historySyncOwnership("acct-1", "https://api.quorrin.com"), Ownership::claimed);
    EXPECT_EQ(rows("SELECT value FROM history_sync_state WHERE key = 'owner';"),
              QStringList{"acct-1|https://api.quorrin.com"});
    EXPECT_EQ(db.historySyncOwnership("acct-1", "https://api.quorrin.com"), Ownership::owned);
    EXPECT_EQ(db.historySyncOwnership("acct-2", "https://api.quorrin.com"), Ownership::ownerMismatch);
    EXPECT_EQ(db.historySyncOwnership("acct-1", "https://staging.quorrin.com"), Ownership::ownerMismatch);
    EXPECT_EQ(db.historySyncOwnership("acct-1|https://api.quorrin.com", ""), Ownership::ownerMismatch);

    db.forgetEverything();
    EXPECT_EQ(db.historySyncOwnership("acct-2", "https://api.quorrin.com"), Ownership::claimed);

    RawDb(path(), QString::fromLatin1(Database::testKey)).exec("DROP TABLE history_sync_state;");
    EXPECT_EQ(db.historySyncOwnership("acct-2", "https://api.quorrin.com"), Ownership::databaseError);
    db.close();
    EXPECT_EQ(db.historySyncOwnership("acct-2", "https://api.quorrin.com"), Ownership::databaseUnavailable);
}

TEST(HistorySyncOwnership, RawValuesAndWhoMaySync) {
    const std::pair<Ownership, const char*> cases[] = {
        {Ownership::owned, "owned"},
        {Ownership::claimed, "claimed"},
        {Ownership::ownerMismatch, "owner_mismatch"},
        {Ownership::databaseUnavailable, "database_unavailable"},
        {Ownership::databaseError, "database_error"},
    };
    for (const auto& [ownership, raw] : cases) {
        EXPECT_EQ(toString(ownership), raw);
        EXPECT_EQ(historySyncOwnershipFromString(raw), ownership);
        EXPECT_EQ(allowsSync(ownership), ownership == Ownership::owned || ownership == Ownership::claimed)
            << raw;
    }
    EXPECT_EQ(historySyncOwnershipFromString("Owned"), std::nullopt);
}

TEST_F(HistorySyncTest, MalformedMarkersAreSkippedAndKept) {
    RawDb(path(), QString::fromLatin1(Database::testKey))
        .exec("INSERT INTO history_sync_state (key, value) VALUES ('dirty:2025-13-45', 'A'), "
              "('dirty:2025-03-14', 'B'),"
              " ('dirty:', 'C'), ('owner', 'x|y');");
    EXPECT_EQ(db.pendingHistoryDays(), (QMap<QString, QString>{{"2025-03-14", "B"}}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM history_sync_state;"), QStringList{"4"});
    db.acknowledgeHistoryDays({{"2025-03-14", "B"}, {"2025-13-45", "wrong"}});
    EXPECT_EQ(rows("SELECT key FROM history_sync_state ORDER BY key;"),
              (QStringList{"dirty:", "dirty:2025-13-45", "owner"}));
}

TEST_F(HistorySyncTest, UploadRecordsLeaveOutRestoredAnalysesAndPlaceholderNotes) {
    scoredPrompt("2025-03-10 09:00", "task_management");
    analysis("2025-03-10", "v0.2");
    prompt("2025-03-10 10:00"); // real, unscored: counted in promptCount
    prompt("2025-03-10 11:00", "assisted", "hotkey_rewrite");
    scoredPrompt("2025-03-11 09:00", "quantitative");
    analysis("2025-03-11", "synced");
    scoredPrompt("2025-03-12 09:00", "breadth_of_approach");
    analysis("2025-03-12", "v0.2", QString("not enough prompts"));
    scoredPrompt("2025-03-13 09:00", "information_management"); // no analysis: "pending"
    analysis("2025-03-09", "synced");                           // restored only: never sent back
    restoredTile("2025-03-09", "quantitative");

    const auto records = db.historyDaysForSync(std::nullopt);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].isoDate, "2025-03-10");
    EXPECT_EQ(records[0].scoresJSON, R"({"task_management":3})");
    EXPECT_EQ(records[0].focusDimension, "task_management");
    EXPECT_EQ(records[0].tip, "tip");
    EXPECT_EQ(records[0].promptCount, 2) << "real prompts, scored or not, whatever the analysis stored";
    EXPECT_EQ(records[0].taskCount, 1);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(records[i].scoresJSON, "{}") << i;
        EXPECT_EQ(records[i].focusDimension, std::nullopt) << i;
        EXPECT_EQ(records[i].tip, std::nullopt) << i;
        EXPECT_EQ(records[i].promptCount, 1) << i;
    }
    EXPECT_EQ(records[1].quantCount, 1);
    EXPECT_EQ(records[2].breadthCount, 1);
    EXPECT_EQ(records[3].infoCount, 1);
}

TEST_F(HistorySyncTest, WithACursorOnlyTodayNewAnalysesAndPendingDaysAreOffered) {
    setNow("2025-03-10 08:00");
    scoredPrompt("2025-03-10 07:00", "task_management");
    analysis("2025-03-10", "v0.2");
    scoredPrompt("2025-03-11 07:00", "task_management");
    analysis("2025-03-11", "v0.2");
    db.acknowledgeHistoryDays(db.pendingHistoryDays());
    const QDateTime lastUpload = QDateTime::fromString(localTs("2025-03-12 06:00"), Qt::ISODateWithMs);

    setNow("2025-03-12 08:00");
    EXPECT_EQ(days(lastUpload), QStringList{}) << "nothing new, nothing today";
    scoredPrompt("2025-03-12 07:00", "quantitative");
    db.acknowledgeHistoryDays(db.pendingHistoryDays());
    EXPECT_EQ(days(lastUpload), QStringList{"2025-03-12"}) << "today's scored prompts always go";

    setNow("2025-03-12 09:00");
    analysis("2025-03-10", "v0.2"); // re-analysed after the upload
    db.acknowledgeHistoryDays(db.pendingHistoryDays());
    EXPECT_EQ(days(lastUpload), (QStringList{"2025-03-10", "2025-03-12"}));
    ASSERT_TRUE(db.setTopDimension(db.promptsForDate("2025-03-11").first().id, "quantitative", std::nullopt,
                                   std::nullopt)); // pending again
    EXPECT_EQ(days(lastUpload), (QStringList{"2025-03-10", "2025-03-11", "2025-03-12"}));
    EXPECT_EQ(days(std::nullopt), (QStringList{"2025-03-10", "2025-03-11", "2025-03-12"}));

    db.close();
    EXPECT_TRUE(db.historyDaysForSync(std::nullopt).isEmpty());
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
    EXPECT_FALSE(db.hasAnyLocalHistory());
}

TEST_F(HistorySyncTest, LocalHistoryIsAnyPromptOrAnalysis) {
    EXPECT_FALSE(db.hasAnyLocalHistory());
    analysis("2025-03-10", "synced");
    EXPECT_TRUE(db.hasAnyLocalHistory());
    db.forgetEverything();
    EXPECT_FALSE(db.hasAnyLocalHistory());
    prompt("2025-03-10 09:00", "assisted", "hotkey_rewrite");
    EXPECT_TRUE(db.hasAnyLocalHistory());
}
