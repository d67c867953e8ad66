// The one-time conversion of a legacy plaintext database into a SQLCipher database, in place.

#include "Database.h"

#include "SQLCipherKey.h"
#include "Statement.h"
#include "core/Logger.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include <filesystem>

namespace {

const char* const probeSql = "SELECT count(*) FROM sqlite_master;";

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

void removeIgnoringFailure(const QString& path) { QFile::remove(path); }

// Throws the file-system error of a failed move.
void moveFile(const QString& from, const QString& to) { std::filesystem::rename(fsPath(from), fsPath(to)); }

// Opens `path` with the engine; null when that fails. Without `create` a missing file is not made,
// and neither can a connection made that way create an attached database.
sqlite3* openExisting(const QString& path, bool create = false) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The journal mode of the database at `path` when it is readable under `key`; none otherwise.
std::optional<QString> journalModeUnderKey(const QString& path, const QByteArray& keying) {
    sqlite3* db = openExisting(path);
    if (!db)
        return std::nullopt;
    std::optional<QString> mode;
    try {
        executeSql(db, keying.constData());
        executeSql(db, probeSql);
        Statement statement(db, "PRAGMA journal_mode;");
        mode = statement.step() ? statement.text(0) : QString();
    } catch (const DBError&) {
        mode.reset();
    }
    sqlite3_close(db);
    return mode;
}

} // namespace

bool Database::hasSQLiteHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    static const QByteArray header("SQLite format 3\0", 16);
    return head == header;
}

// A conversion ends with two moves: the plaintext file to its backup, then the encrypted copy into
// its place. Interrupted between or after them, it leaves files that the next open must not ignore,
// or it would start an empty store while the history sits beside it.
void Database::finishInterruptedConversion(const QString& path, const QString& key) {
    const QString encryptedTemp = path + QStringLiteral(".encrypted-tmp");
    const QString backup = path + QStringLiteral(".plaintext-backup");
    if (!QFileInfo::exists(backup))
        return; // a leftover ".encrypted-tmp" alone is removed by the conversion itself
    const QByteArray keying = SQLCipherKey::keyingStatement(key);

    if (QFileInfo::exists(path)) {
        // Both moves happened; only the clean-up is missing.
        const auto mode = journalModeUnderKey(path, keying);
        if (!mode || hasSQLiteHeader(path))
            return; // not the encrypted copy: keep the backup and let the conversion decide
        removeIgnoringFailure(backup);
        if (mode->compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
            // Nothing has opened the encrypted copy since: the journal files are the plaintext's.
            removeIgnoringFailure(path + QStringLiteral("-wal"));
            removeIgnoringFailure(path + QStringLiteral("-shm"));
        }
        Logger::log(QStringLiteral("database: finished an interrupted plaintext-to-SQLCipher migration"));
        return;
    }

    if (QFileInfo::exists(encryptedTemp) && journalModeUnderKey(encryptedTemp, keying)) {
        // The export was complete: finish the second move.
        moveFile(encryptedTemp, path);
        removeIgnoringFailure(backup);
        removeIgnoringFailure(path + QStringLiteral("-wal"));
        removeIgnoringFailure(path + QStringLiteral("-shm"));
        Logger::log(QStringLiteral("database: finished an interrupted plaintext-to-SQLCipher migration"));
        return;
    }

    // No usable encrypted copy: put the plaintext back so the conversion runs again.
    moveFile(backup, path);
    removeIgnoringFailure(encryptedTemp);
    Logger::log(QStringLiteral("database: undid an interrupted plaintext-to-SQLCipher migration"));
}

void Database::migrateLegacyPlaintext(const QString& path, const QString& key) {
    const QByteArray keyLiteral = SQLCipherKey::literal(key);
    const QByteArray keying = SQLCipherKey::keyingStatement(key);
    finishInterruptedConversion(path, key);
    if (!QFileInfo::exists(path))
        return;

    if (sqlite3* db = openExisting(path)) {
        sqlite3_exec(db, keying.constData(), nullptr, nullptr, nullptr); // the probe decides
        const bool readable = sqlite3_exec(db, probeSql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (readable)
            return;
    }

    if (!hasSQLiteHeader(path))
        throw DBError::open(QStringLiteral("encrypted DB is unreadable with current key"));

    Logger::log(QStringLiteral("database: detected legacy plaintext DB — migrating to SQLCipher"));
    const QString encryptedTemp = path + QStringLiteral(".encrypted-tmp");
    removeIgnoringFailure(encryptedTemp);

    sqlite3* db = openExisting(path, true); // ATTACH creates the encrypted copy
    if (!db)
        throw DBError::open(QStringLiteral("could not open legacy plaintext DB for migration"));
    // Closes the plaintext connection on every way out.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};

    QString quotedTemp = encryptedTemp;
    quotedTemp.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QByteArray attach = "ATTACH DATABASE '" + quotedTemp.toUtf8() + "' AS encrypted KEY " + keyLiteral + ";";
    try {
        executeSql(db, attach.constData());
    } catch (const DBError& error) {
        removeIgnoringFailure(encryptedTemp);
        throw DBError::open(QStringLiteral("attach encrypted DB failed: ") + error.message());
    }
    try {
        executeSql(db, "SELECT sqlcipher_export('encrypted');");
    } catch (const DBError& error) {
        // Detach first so the half-written copy is not held open while it is removed.
        sqlite3_exec(db, "DETACH DATABASE encrypted;", nullptr, nullptr, nullptr);
        removeIgnoringFailure(encryptedTemp);
        throw DBError::open(QStringLiteral("sqlcipher_export failed: ") + error.message());
    }
    try {
        executeSql(db, "DETACH DATABASE encrypted;");
    } catch (const DBError& error) {
        Logger::log(QStringLiteral("database: DETACH after migration warned: ") + error.message());
    }

    const QString backup = path + QStringLiteral(".plaintext-backup");
    removeIgnoringFailure(backup);
    moveFile(path, backup);
    moveFile(encryptedTemp, path);
    removeIgnoringFailure(backup);
    removeIgnoringFailure(path + QStringLiteral("-wal"));
    removeIgnoringFailure(path + QStringLiteral("-shm"));
    Logger::log(QStringLiteral("database: plaintext-to-SQLCipher migration complete"));
}
