#include "StoreFixtures.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

const QString key = QString::fromLatin1(Database::testKey);
const QString otherKey(64, 'b');
const QStringList leftovers{"-wal", "-shm", ".encrypted-tmp", ".plaintext-backup"};

class LegacyConversionTest : public ::testing::Test {
public:
    void SetUp() override {
        folder = root.path() + "/it's here";
        ASSERT_TRUE(QDir().mkpath(folder));
        db = folder + "/data.db";
    }

    // The rows of the converted store, read under the key.
    std::optional<QStringList> prompts(const QString& path, const QString& withKey = key) {
        RawDb raw(path, withKey);
        return raw.rows("SELECT text FROM prompts ORDER BY id;");
    }

    // A complete encrypted copy of the legacy fixture, as the export leaves it.
    void writeEncryptedCopy(const QString& path) {
        const QString scratch = root.path() + "/scratch.db";
        writeLegacyPlaintext(scratch);
        Database::migrateLegacyPlaintext(scratch, key);
        ASSERT_TRUE(QFile::rename(scratch, path));
    }

    void expectConverted() {
        EXPECT_FALSE(isPlaintext(db));
        EXPECT_EQ(prompts(db), (QStringList{"first", "second"}));
        for (const QString& suffix : leftovers)
            EXPECT_FALSE(QFileInfo::exists(db + suffix)) << suffix.toStdString();
    }

    TempRoot root;
    QString folder;
    QString db;
};

} // namespace

TEST_F(LegacyConversionTest, ConvertsInPlaceUnderAQuotedPathAndDropsAStaleTemporaryFile) {
    writeLegacyPlaintext(db);
    writeFile(db + ".encrypted-tmp", "left over from an earlier attempt");
    const qsizetype before = logSize();

    Database::migrateLegacyPlaintext(db, key);

    expectConverted();
    EXPECT_FALSE(prompts(db, otherKey)) << "readable only under its key";
    const QString log = logSince(before);
    EXPECT_TRUE(log.contains("database: detected legacy plaintext DB — migrating to SQLCipher"));
    EXPECT_TRUE(log.contains("database: plaintext-to-SQLCipher migration complete"));
    EXPECT_FALSE(log.contains(key));
}

TEST_F(LegacyConversionTest, LeavesMissingAndAlreadyEncryptedFilesAloneAndRefusesAForeignKey) {
    Database::migrateLegacyPlaintext(db, key);
    EXPECT_FALSE(QFileInfo::exists(db));

    writeEncryptedCopy(db);
    const QByteArray encrypted = readAll(db);
    const qsizetype before = logSize();
    Database::migrateLegacyPlaintext(db, key);
    EXPECT_EQ(readAll(db), encrypted);
    EXPECT_EQ(logSince(before), "");

    try {
        Database::migrateLegacyPlaintext(db, otherKey);
        FAIL() << "a file under another key must not be touched";
    } catch (const DBError& error) {
        EXPECT_STREQ(error.what(), "open(\"encrypted DB is unreadable with current key\")");
    }
    EXPECT_EQ(readAll(db), encrypted);
}

// Each state a conversion leaves when it stops around its two moves (plaintext to backup, encrypted
// copy into place): the next conversion finishes or undoes it and the history survives.
TEST_F(LegacyConversionTest, AConversionInterruptedAroundItsMovesIsFinishedOrUndone) {
    struct Case {
        const char* name;
        std::function<void(LegacyConversionTest&)> arrange;
    };
    const Case cases[] = {
        {"before the first move",
         [](LegacyConversionTest& t) {
             writeLegacyPlaintext(t.db);
             writeFile(t.db + ".encrypted-tmp", "half an export");
         }},
        {"between the moves",
         [](LegacyConversionTest& t) {
             writeLegacyPlaintext(t.db + ".plaintext-backup");
             t.writeEncryptedCopy(t.db + ".encrypted-tmp");
             writeFile(t.db + "-wal", "the plaintext's journal");
         }},
        {"between the moves, with a broken copy",
         [](LegacyConversionTest& t) {
             writeLegacyPlaintext(t.db + ".plaintext-backup");
             writeFile(t.db + ".encrypted-tmp", "not a database");
         }},
        {"between the moves, with no copy",
         [](LegacyConversionTest& t) { writeLegacyPlaintext(t.db + ".plaintext-backup"); }},
        {"after both moves",
         [](LegacyConversionTest& t) {
             t.writeEncryptedCopy(t.db);
             writeLegacyPlaintext(t.db + ".plaintext-backup");
             writeFile(t.db + "-wal", "the plaintext's journal");
             writeFile(t.db + "-shm", "the plaintext's index");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.arrange(*this);
        Database::migrateLegacyPlaintext(db, key);
        expectConverted();
    }
}

// The same through the production store: the next launch opens the history, not an empty store.
TEST_F(LegacyConversionTest, NextOpenAfterAnInterruptionKeepsTheHistory) {
    const QString data = root.dataDirectory();
    ASSERT_TRUE(QDir().mkpath(data));
    const QString path = data + "/data.db";
    root.keychain().set(Keychain::service(), "database_encryption_key", key.toUtf8());
    writeLegacyPlaintext(path + ".plaintext-backup");
    {
        const QString scratch = root.path() + "/scratch.db";
        writeLegacyPlaintext(scratch);
        Database::migrateLegacyPlaintext(scratch, key);
        ASSERT_TRUE(QFile::rename(scratch, path + ".encrypted-tmp"));
    }

    Database store;
    ASSERT_EQ(store.fileURL(), path);
    store.open();
    EXPECT_EQ(store.operationalHealthSnapshot().value("local_prompt_count_bucket"), "1_2");
    store.close();
    EXPECT_FALSE(QFileInfo::exists(path + ".plaintext-backup"));
    EXPECT_FALSE(QFileInfo::exists(path + ".encrypted-tmp"));
}
