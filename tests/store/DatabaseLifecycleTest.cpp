#include "StoreFixtures.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "support/TempRoot.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

const QString testKey = QString::fromLatin1(Database::testKey);

class DatabaseLifecycleTest : public ::testing::Test {
protected:
    QString path(const QString& name = "store.db") const { return root.path() + "/" + name; }
    TempRoot root;
};

} // namespace

TEST_F(DatabaseLifecycleTest, OpenAndCloseAreIdempotentAndAClosedStoreAnswersEmpty) {
    Database db(path());
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.operationalHealthSnapshot(),
              (QVariantMap{{"database_open", false}, {"database_health_status", "unavailable"}}));
    try {
        db.insertPrompt("2026-03-01T10:00:00.000Z", "com.openai.chat", "t", "t", "none");
        FAIL() << "insert on a closed store must throw";
    } catch (const DBError& error) {
        EXPECT_EQ(error.kind(), DBError::Kind::NotOpen);
        EXPECT_STREQ(error.what(), "notOpen");
    }
    EXPECT_FALSE(db.setTopDimension(1, "task_management", std::nullopt, std::nullopt));

    db.open();
    EXPECT_TRUE(db.isOpen());
    const qsizetype before = logSize();
    db.open();
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(logSince(before), "") << "a second open returns at once and logs nothing";

    db.close();
    db.close();
    EXPECT_FALSE(db.isOpen());
    db.open();
    EXPECT_TRUE(db.isOpen());
    db.close();

    EXPECT_EQ(root.keychain().callCount(), 0) << "a test store never reaches the keychain";
    EXPECT_FALSE(isPlaintext(path()));
    RawDb raw(path(), testKey);
    EXPECT_EQ(raw.rows("PRAGMA journal_mode;"), QStringList{"wal"});
}

TEST_F(DatabaseLifecycleTest, TestStoreRefusesAPlaintextFileWithoutConvertingIt) {
    writeLegacyPlaintext(path());
    const QByteArray before = readAll(path());
    Database db(path());
    try {
        db.open();
        FAIL() << "a plaintext file must not open under the test key";
    } catch (const DBError& error) {
        EXPECT_EQ(error.kind(), DBError::Kind::Open);
        EXPECT_TRUE(error.message().startsWith("sqlcipher cannot read with current key: ")) << error.what();
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(readAll(path()), before);
}

TEST_F(DatabaseLifecycleTest, OpeningAnOldSchemaAddsEachMissingColumnOnce) {
    {
        RawDb old(path(), testKey);
        ASSERT_TRUE(old.exec(
            "CREATE TABLE prompts (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, source TEXT NOT NULL,"
            " text TEXT NOT NULL, redacted_text TEXT NOT NULL, char_count INTEGER NOT NULL);"
            "INSERT INTO prompts (ts, source, text, redacted_text, char_count)"
            " VALUES ('2026-03-01T10:00:00.000Z', 'com.openai.chat', 'kept', 'kept', 4);"
            "CREATE TABLE daily_analyses (date TEXT PRIMARY KEY, rubric_version TEXT NOT NULL, scores_json TEXT NOT NULL,"
            " focus_dimension TEXT, tip TEXT, notes_internal TEXT, prompt_count INTEGER NOT NULL,"
            " created_at TEXT NOT NULL, callback_prompt_id INTEGER, callback_prompt_text TEXT);"
            "CREATE TABLE prompt_top_dimensions (prompt_id INTEGER PRIMARY KEY, dimension TEXT NOT NULL);"
            "CREATE TABLE rewrite_events (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL,"
            " measure TEXT NOT NULL DEFAULT '');"));
    }
    const qsizetype before = logSize();
    Database db(path());
    db.open();
    db.close();

    const QString log = logSince(before);
    const QStringList expected{
        "prompts.assistance_kind (TEXT NOT NULL DEFAULT 'none')",
        "daily_analyses.callback_dimension (TEXT)",
        "daily_analyses.callback_rationale (TEXT)",
        "daily_analyses.rewrite_original_prompt (TEXT)",
        "daily_analyses.rewrite_rewritten_prompt (TEXT)",
        "daily_analyses.rewrite_dimension (TEXT)",
        "daily_analyses.rewrite_explanation (TEXT)",
        "prompt_top_dimensions.scores_json (TEXT)",
        "rewrite_events.original_text (TEXT NOT NULL DEFAULT '')",
        "rewrite_events.rewritten_text (TEXT NOT NULL DEFAULT '')",
    };
    EXPECT_EQ(log.count("migration: added column "), expected.size()) << log.toStdString();
    for (const QString& column : expected)
        EXPECT_EQ(log.count("migration: added column " + column + "\n"), 1) << column.toStdString();
    EXPECT_FALSE(log.contains("callback_prompt_id")) << "present columns are left alone";
    EXPECT_FALSE(log.contains("prompt_top_dimensions.rationale")) << "rationale is added without a success line";
    EXPECT_FALSE(log.contains("FAILED"));

    RawDb raw(path(), testKey);
    EXPECT_EQ(raw.rows("SELECT text, assistance_kind FROM prompts;"), QStringList{"kept|none"});
    QStringList columns;
    for (const QString& row : raw.rows("PRAGMA table_info(prompt_top_dimensions);").value_or(QStringList()))
        columns << row.section('|', 1, 1);
    EXPECT_EQ(columns, (QStringList{"prompt_id", "dimension", "rationale", "scores_json"}));
    EXPECT_EQ(raw.rows("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence';"),
              QStringList{"9"});

    const qsizetype again = logSize();
    Database second(path());
    second.open();
    second.close();
    EXPECT_FALSE(logSince(again).contains("migration:")) << logSince(again).toStdString();
}

TEST_F(DatabaseLifecycleTest, HealthSnapshotBucketsCountOnlyRealPrompts) {
    const std::pair<std::int64_t, const char*> table[] = {
        {-1, "unknown"}, {0, "0"},         {1, "1_2"},       {2, "1_2"},         {3, "3_9"},      {9, "3_9"},
        {10, "10_99"},   {99, "10_99"},    {100, "100_999"}, {999, "100_999"},   {1000, "1000_plus"},
    };
    for (const auto& [count, bucket] : table)
        EXPECT_EQ(Database::countBucket(count), bucket) << count;

    Database db(path());
    db.open();
    const QVariantMap empty = db.operationalHealthSnapshot();
    EXPECT_EQ(empty.value("database_health_status"), "open");
    for (const char* key : {"local_prompt_count_bucket", "scored_prompt_count_bucket", "local_day_count_bucket",
                            "pending_day_count_bucket", "unscored_prompt_count_bucket"})
        EXPECT_EQ(empty.value(key), "0") << key;

    db.insertPrompt("2026-03-01T10:00:00.000Z", "synced", "[restored]", "[restored]", "none");
    db.insertPrompt("2026-03-01T10:05:00.000Z", "com.openai.chat", "rewrite", "rewrite", "hotkey_rewrite");
    std::int64_t last = 0;
    for (int i = 0; i < 3; ++i)
        last = db.insertPrompt(QString("2026-03-0%1T12:00:00.000Z").arg(i + 1), "com.openai.chat", "p", "p", "none");
    ASSERT_TRUE(db.setTopDimension(last, "task_management", std::nullopt, std::nullopt));

    const QVariantMap snapshot = db.operationalHealthSnapshot();
    EXPECT_EQ(snapshot.size(), 7);
    EXPECT_EQ(snapshot.value("local_prompt_count_bucket"), "3_9");
    EXPECT_EQ(snapshot.value("scored_prompt_count_bucket"), "1_2");
    EXPECT_EQ(snapshot.value("unscored_prompt_count_bucket"), "1_2");
    EXPECT_EQ(snapshot.value("local_day_count_bucket"), "3_9");
    EXPECT_EQ(snapshot.value("pending_day_count_bucket"), "1_2");
    EXPECT_EQ(db.operationalHealthSnapshotAsync().result(), snapshot);
    db.close();
}

TEST_F(DatabaseLifecycleTest, ScoresAreStoredClampedAndMarkOnlyRealPromptDays) {
    Database db(path());
    db.open();
    const auto real = db.insertPrompt("2026-03-01T12:00:00.000Z", "com.openai.chat", "e\u0301\U0001F600", "r", "none");
    const auto restored = db.insertPrompt("2026-03-05T12:00:00.000Z", "synced", "[restored]", "[restored]", "none");
    const auto assisted = db.insertPrompt("2026-03-07T12:00:00.000Z", "com.openai.chat", "x", "x", "hotkey_rewrite");

    EXPECT_TRUE(db.setTopDimension(real, "information_management", QString("why"),
                                   QMap<QString, int>{{"information_management", 7},
                                                      {"task_management", -2},
                                                      {"breadth_of_approach", 3},
                                                      {"other", 5}}));
    EXPECT_TRUE(db.setTopDimension(restored, "task_management", std::nullopt, std::nullopt));
    EXPECT_TRUE(db.setTopDimension(assisted, "task_management", std::nullopt, std::nullopt));

    RawDb raw(path(), testKey);
    EXPECT_EQ(raw.rows("SELECT char_count FROM prompts ORDER BY id LIMIT 1;"), QStringList{"2"});
    EXPECT_EQ(raw.rows("SELECT prompt_id, dimension, rationale, scores_json FROM prompt_top_dimensions ORDER BY 1;"),
              (QStringList{QString::number(real) + "|information_management|why|"
                                                   "{\"breadth_of_approach\":3,\"information_management\":5,"
                                                   "\"quantitative\":0,\"task_management\":0}",
                           QString::number(restored) + "|task_management|NULL|NULL",
                           QString::number(assisted) + "|task_management|NULL|NULL"}));
    const auto marks = raw.rows("SELECT key, length(value) FROM history_sync_state;");
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 1);
    EXPECT_TRUE(marks->at(0).startsWith("dirty:2026-0")) << marks->at(0).toStdString();
    EXPECT_TRUE(marks->at(0).endsWith("|36"));
    db.close();
}

TEST(SQLCipherKey, OnlySixtyFourHexDigitsEverReachTheKeyingStatement) {
    const QString hex = QString::fromLatin1(Database::testKey);
    EXPECT_EQ(SQLCipherKey::keyingStatement(hex), "PRAGMA key = \"x'" + hex.toLatin1() + "'\";");
    EXPECT_TRUE(SQLCipherKey::isWellFormed(hex.toUpper()));
    const QString malformed[] = {hex.left(63), hex + "0", QString(64, 'g'), "'\"; ATTACH 'x' AS y; --" + hex.left(40),
                                 QString()};
    for (const QString& key : malformed) {
        EXPECT_FALSE(SQLCipherKey::isWellFormed(key)) << key.toStdString();
        EXPECT_THROW(SQLCipherKey::literal(key), DBError) << key.toStdString();
    }
}
