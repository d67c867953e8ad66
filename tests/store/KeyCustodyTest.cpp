#include "StoreFixtures.h"
#include "store/Database.h"
#include "store/DatabaseEncryptionKeyRecovery.h"
#include "store/Keychain.h"
#include "store/KeychainStore.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace StoreFixtures;
using Recovery = DatabaseEncryptionKeyRecovery::RecoveryError;

namespace {

const QString account = "database_encryption_key";
const QString storedKey(64, 'c');

enum class Stored { Key, None, Failure, ShortKey };
enum class File { None, Plaintext, Encrypted };

const char* name(Stored s) {
    switch (s) {
    case Stored::Key: return "found";
    case Stored::None: return "not found";
    case Stored::Failure: return "failure";
    case Stored::ShortKey: return "found, 63 characters";
    }
    return "";
}
const char* name(File f) {
    switch (f) {
    case File::None: return "no file";
    case File::Plaintext: return "plaintext file";
    case File::Encrypted: return "encrypted file";
    }
    return "";
}

QStringList orphanFolders(const QString& data) {
    return QDir(data).entryList({"data.db.orphaned-*"}, QDir::Dirs);
}

} // namespace

// Which key an open uses, for every keychain answer beside every kind of file.
TEST(KeyCustody, KeyChoiceFollowsTheKeychainAnswerAndTheFileBesideIt) {
    for (Stored stored : {Stored::Key, Stored::None, Stored::Failure, Stored::ShortKey}) {
        for (File file : {File::None, File::Plaintext, File::Encrypted}) {
            SCOPED_TRACE(std::string(name(stored)) + " × " + name(file));
            TempRoot root;
            auto& keychain = root.keychain();
            const QString data = root.dataDirectory();
            QDir().mkpath(data);
            const QString path = data + "/data.db";
            if (file == File::Plaintext)
                writeLegacyPlaintext(path);
            if (file == File::Encrypted) {
                RawDb encrypted(path, storedKey);
                encrypted.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
                encrypted.exec("PRAGMA journal_mode=WAL;");
                writeFile(path + "-shm", "index");
            }
            if (stored == Stored::Key)
                keychain.set(Keychain::service(), account, storedKey.toUtf8());
            if (stored == Stored::ShortKey)
                keychain.set(Keychain::service(), account, storedKey.left(63).toUtf8());
            if (stored == Stored::Failure)
                keychain.failWith(InMemoryKeychain::Operation::Read, KeychainStatus::interactionNotAllowed);
            const QByteArray before = readAll(path);
            const qsizetype logBefore = logSize();

            Database store;
            bool opened = true;
            try {
                store.open();
            } catch (const std::exception& error) {
                opened = false;
                if (stored == Stored::Failure)
                    EXPECT_STREQ(error.what(), "open(\"database key unavailable (keychain status -25308) — not "
                                               "minting; will retry\")");
                else
                    ADD_FAILURE() << error.what();
            }
            const QString log = logSince(logBefore);
            const auto item = keychain.item(Keychain::service(), account);

            if (stored == Stored::Failure) {
                EXPECT_FALSE(opened);
                EXPECT_FALSE(item) << "nothing is minted while the keychain fails";
                EXPECT_EQ(readAll(path), before) << "nothing is touched";
                EXPECT_TRUE(orphanFolders(data).isEmpty());
                EXPECT_EQ(Keychain::lastReadHealth(), CredentialReadHealth::InteractionNotAllowed);
                continue;
            }
            ASSERT_TRUE(opened);
            EXPECT_FALSE(isPlaintext(path));
            ASSERT_TRUE(item);
            if (stored == Stored::Key) {
                EXPECT_EQ(*item, storedKey.toUtf8()) << "the stored key is used as it is";
                EXPECT_FALSE(log.contains("minted"));
                EXPECT_TRUE(orphanFolders(data).isEmpty());
            } else {
                EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromUtf8(*item)).hasMatch());
                EXPECT_EQ(log.count("database: minted new SQLCipher key and stored in Keychain"), 1);
                EXPECT_FALSE(log.contains(QString::fromUtf8(*item))) << "the key never reaches the log";
            }
            const bool quarantined = stored != Stored::Key && file == File::Encrypted;
            const QStringList orphans = orphanFolders(data);
            EXPECT_EQ(orphans.size(), quarantined ? 1 : 0);
            if (quarantined) {
                const QString folder = data + "/" + orphans.value(0);
                EXPECT_TRUE(QRegularExpression("/data\\.db\\.orphaned-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                                .match(folder)
                                .hasMatch())
                    << folder.toStdString();
                EXPECT_EQ(readAll(folder + "/data.db"), before) << "the old database is preserved";
                EXPECT_TRUE(QFileInfo::exists(folder + "/data.db-shm"));
                EXPECT_TRUE(log.contains("database: missing encryption key — preserved database and sidecars at " +
                                         folder));
            }
            const QString expectedPrompts = file == File::Plaintext ? "1_2" : "0";
            EXPECT_EQ(store.operationalHealthSnapshot().value("local_prompt_count_bucket"), expectedPrompts);
            store.close();
        }
    }
}

TEST(KeyCustody, AStoredKeyOfSixtyFourCharactersIsKeptEvenWhenItCannotOpenTheFile) {
    TempRoot root;
    const QString data = root.dataDirectory();
    QDir().mkpath(data);
    const QString path = data + "/data.db";
    {
        RawDb encrypted(path, storedKey);
        encrypted.exec("CREATE TABLE t(x);");
    }
    const QByteArray before = readAll(path);
    for (const QString& key : {QString(64, 'd'), QString(64, 'z')}) {
        SCOPED_TRACE(key.toStdString());
        root.keychain().set(Keychain::service(), account, key.toUtf8());
        for (int attempt = 0; attempt < 2; ++attempt) {
            Database store;
            try {
                store.open();
                ADD_FAILURE() << "opened under the wrong key";
            } catch (const DBError& error) {
                EXPECT_EQ(error.kind(), DBError::Kind::Open);
            }
            EXPECT_FALSE(store.isOpen());
        }
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(root.keychain().item(Keychain::service(), account), key.toUtf8());
        EXPECT_TRUE(orphanFolders(data).isEmpty());
    }
}

TEST(KeyCustody, RecoverOrMintGuardsEveryFileThatMightNeedTheOldKey) {
    TempRoot root;
    const QString path = root.path() + "/data.db";
    const auto none = [] { return std::optional<QString>(); };
    int writes = 0;
    const auto accept = [&](const QString&) { ++writes; return true; };

    EXPECT_EQ(DatabaseEncryptionKeyRecovery::recoverOrMint(path, [] { return std::optional<QString>("x"); }, accept)
                  .size(),
              64);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(DatabaseEncryptionKeyRecovery::recoverOrMint(path, [] { return std::optional<QString>(QString(64, '!')); },
                                                           accept),
              QString(64, '!'));

    writeFile(path, "SQLite format");
    try {
        DatabaseEncryptionKeyRecovery::recoverOrMint(path, none, accept);
        FAIL() << "a short file may be an encrypted database";
    } catch (const Recovery& error) {
        EXPECT_EQ(error.kind(), Recovery::Kind::ExistingEncryptedDatabase);
    }
    EXPECT_EQ(writes, 1);

    QFile::remove(path);
    try {
        DatabaseEncryptionKeyRecovery::recoverOrMint(path, none, [](const QString&) { return false; });
        FAIL() << "a rejected write must not hand out the key";
    } catch (const Recovery& error) {
        EXPECT_EQ(error.kind(), Recovery::Kind::KeychainWrite);
        EXPECT_STREQ(error.what(), "Keychain rejected the new database encryption key");
    }

    TempRoot production;
    production.keychain().failWith(InMemoryKeychain::Operation::Add, KeychainStatus::interactionNotAllowed);
    Database store;
    EXPECT_THROW(store.open(), Recovery);
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(QFileInfo::exists(store.fileURL())) << "no database is created under a key that was not kept";
}

namespace {

// Another process of ours mints and stores its key between this one's read and its own write.
class RivalMintsFirst : public InMemoryKeychain {
public:
    explicit RivalMintsFirst(QByteArray rival) : rival_(std::move(rival)) {}
    std::int32_t update(const QString& service, const QString& account, const QByteArray& data) override {
        rivalStores(service, account);
        return InMemoryKeychain::update(service, account, data);
    }
    std::int32_t add(const QString& service, const QString& account, const QByteArray& data) override {
        rivalStores(service, account);
        return InMemoryKeychain::add(service, account, data);
    }

private:
    void rivalStores(const QString& service, const QString& account) {
        if (std::exchange(stored_, true))
            return;
        set(service, account, rival_);
    }
    QByteArray rival_;
    bool stored_ = false;
};

} // namespace

// Two processes starting on a keyring with no key: the first key stored is the one both keep, so
// neither fails to open and neither locks the other out of the store it made.
TEST(KeyCustody, AProcessMintingAtTheSameMomentAsAnotherKeepsTheKeyStoredFirst) {
    const QString rival(64, 'e');
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // what the keychain held when the process read it
        bool usesRival;
    };
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, true},
        // A short value is replaced: there is nothing another process could have opened with it.
        {"a short value stored", QByteArray(63, 'c'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        auto keychain = std::make_shared<RivalMintsFirst>(rival.toUtf8());
        if (c.before)
            keychain->set(Keychain::service(), account, *c.before);
        const std::shared_ptr<KeychainItems> previous = KeychainItems::current();
        KeychainItems::install(keychain);
        const qsizetype logBefore = logSize();
        {
            Database store;
            ASSERT_NO_THROW(store.open());
            EXPECT_TRUE(store.isOpen());
            store.close();
        }
        const auto item = keychain->item(Keychain::service(), account);
        ASSERT_TRUE(item);
        if (c.usesRival) {
            EXPECT_EQ(*item, rival.toUtf8()) << "the key stored first stays";
            EXPECT_TRUE(logSince(logBefore).contains("database: another process stored a key first; using it"));
            RawDb reopened(root.dataDirectory() + "/data.db", rival);
            EXPECT_TRUE(reopened.exec("SELECT count(*) FROM sqlite_master;")) << "the store is under that key";
        } else {
            EXPECT_NE(*item, rival.toUtf8());
            EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromUtf8(*item)).hasMatch());
        }
        KeychainItems::install(previous);
    }
}

TEST(KeyCustody, QuarantineMovesTheDatabaseAndItsJournalFilesTogether) {
    TempRoot root;
    const QString path = root.path() + "/data.db";
    writeFile(path, "database");
    writeFile(path + "-wal", "wal");
    writeFile(path + "-shm", "shm");
    const QString folder = Database::quarantineDatabase(path);
    EXPECT_TRUE(folder.startsWith(path + ".orphaned-"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"data.db", "data.db-shm", "data.db-wal"}));
    EXPECT_EQ(readAll(folder + "/data.db-wal"), "wal");
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;

    EXPECT_THROW(Database::quarantineDatabase(root.path() + "/missing-folder/data.db"), std::exception);
}

TEST(KeychainWrappers, DatabaseKeyReadsWritesAndRecordsTheHealthOfEachRead) {
    TempRoot root;
    auto& keychain = root.keychain();
    Keychain::resetLastReadHealthForTesting();
    EXPECT_EQ(Keychain::lastReadHealth(), CredentialReadHealth::NotAttempted);

    EXPECT_EQ(Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey).kind, Keychain::ReadOutcome::Kind::NotFound);
    EXPECT_EQ(Keychain::lastReadHealth(), CredentialReadHealth::Missing);

    keychain.set(Keychain::service(), account, QByteArray("\xff\xfe", 2));
    EXPECT_EQ(Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey).kind, Keychain::ReadOutcome::Kind::NotFound);
    EXPECT_EQ(Keychain::lastReadHealth(), CredentialReadHealth::InvalidData);

    const int calls = keychain.callCount();
    EXPECT_FALSE(Keychain::write(Keychain::Account::DatabaseEncryptionKey, ""));
    EXPECT_EQ(keychain.callCount(), calls) << "an empty secret never reaches the keychain";

    // Replacing goes through update: a refused add cannot cost the stored value.
    keychain.failWith(InMemoryKeychain::Operation::Add, KeychainStatus::interactionNotAllowed);
    EXPECT_TRUE(Keychain::write(Keychain::Account::DatabaseEncryptionKey, "second"));
    const auto found = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
    EXPECT_EQ(found.kind, Keychain::ReadOutcome::Kind::Found);
    EXPECT_EQ(found.text, "second");
    EXPECT_EQ(Keychain::lastReadHealth(), CredentialReadHealth::Present);

    keychain.failWith(InMemoryKeychain::Operation::Update, KeychainStatus::authFailed);
    const qsizetype before = logSize();
    EXPECT_FALSE(Keychain::write(Keychain::Account::DatabaseEncryptionKey, "third"));
    EXPECT_EQ(keychain.item(Keychain::service(), account), "second");
    keychain.failWith(InMemoryKeychain::Operation::Read, KeychainStatus::userCanceled);
    const auto failed = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
    EXPECT_EQ(failed.kind, Keychain::ReadOutcome::Kind::Failure);
    EXPECT_EQ(failed.status, KeychainStatus::userCanceled);
    EXPECT_EQ(Keychain::lastReadHealth(), CredentialReadHealth::Cancelled);
    const QString log = logSince(before);
    EXPECT_TRUE(log.contains("keychain: update(database_encryption_key) failed: -25293")) << log.toStdString();
    EXPECT_TRUE(log.contains("keychain: read(database_encryption_key) failed: -128"));
    EXPECT_FALSE(log.contains("third"));

    keychain.failWith(InMemoryKeychain::Operation::Remove, KeychainStatus::success);
    EXPECT_TRUE(Keychain::deleteAll());
    EXPECT_EQ(keychain.itemCount(), 0);
    EXPECT_TRUE(Keychain::deleteAll()) << "nothing to delete is no failure";
    keychain.failWith(InMemoryKeychain::Operation::Remove, KeychainStatus::interactionNotAllowed);
    EXPECT_FALSE(Keychain::deleteAll());
}

TEST(KeychainWrappers, KeychainStoreReplacesItemsInPlaceAndReportsFailures) {
    TempRoot root;
    auto& keychain = root.keychain();
    EXPECT_EQ(KeychainStore::readData("pondrel.credentials"), std::nullopt);

    KeychainStore::saveData("one", "pondrel.credentials");
    KeychainStore::saveData("two", "pondrel.credentials");
    EXPECT_EQ(keychain.itemCount(), 1);
    EXPECT_EQ(KeychainStore::readData("pondrel.credentials"), QByteArray("two"));

    // A failed save keeps the stored session.
    keychain.failWith(InMemoryKeychain::Operation::Update, KeychainStatus::interactionNotAllowed);
    try {
        KeychainStore::saveData("three", "pondrel.credentials");
        FAIL() << "a refused save must throw";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.status(), KeychainStatus::interactionNotAllowed);
        EXPECT_STREQ(error.what(), "Keychain error -25308");
    }
    EXPECT_EQ(keychain.item(KeychainStore::service(), "pondrel.credentials"), QByteArray("two"));

    keychain.failWith(InMemoryKeychain::Operation::Read, KeychainStatus::authFailed);
    EXPECT_THROW(KeychainStore::readData("pondrel.credentials"), KeychainError);
    keychain.failWith(InMemoryKeychain::Operation::Read, KeychainStatus::success);

    KeychainStore::deleteItem("pondrel.credentials");
    KeychainStore::deleteItem("pondrel.credentials");
    EXPECT_EQ(keychain.itemCount(), 0);
    EXPECT_TRUE(KeychainStore::deleteAll()) << "nothing to delete is no failure";

    keychain.failWith(InMemoryKeychain::Operation::Remove, KeychainStatus::authFailed);
    const qsizetype before = logSize();
    EXPECT_FALSE(KeychainStore::deleteAll());
    EXPECT_TRUE(logSince(before).contains("KeychainStore: deleteAll failed: -25293"));
}

TEST(CredentialReadHealth, KeychainStatusesMapToTheirOutcomes) {
    const std::pair<std::int32_t, const char*> table[] = {
        {0, "present"},  {-25300, "missing"}, {-25293, "denied"}, {-128, "cancelled"},
        {-25308, "interaction_not_allowed"}, {-25291, "other_error"}, {1, "other_error"},
    };
    for (const auto& [status, text] : table)
        EXPECT_EQ(CredentialReadHealths::toString(CredentialReadHealths::keychainStatus(status)), text) << status;
    EXPECT_EQ(CredentialReadHealths::fromString("legacy_restored"), CredentialReadHealth::LegacyRestored);
    EXPECT_EQ(CredentialReadHealths::fromString("Present"), std::nullopt);
}
