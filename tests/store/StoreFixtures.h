#pragma once

// Small helpers for store tests: real database files, read and written beside the store.
#include "core/Logger.h"
#include "store/Database.h"
#include "support/TempRoot.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace StoreFixtures {

inline const QByteArray plaintextHeader("SQLite format 3\0", 16);

inline QByteArray fileHead(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

inline bool isPlaintext(const QString& path) {
    return fileHead(path) == plaintextHeader;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A raw connection, keyed when a key is given; rows come back as "|"-joined texts.
class RawDb {
public:
    explicit RawDb(const QString& path, const std::optional<QString>& key = std::nullopt) {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        if (key)
            sqlite3_exec(db_, ("PRAGMA key = \"x'" + key->toLatin1() + "'\";").constData(), nullptr, nullptr,
                         nullptr);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // None when the statement fails (wrong key, missing table).
    std::optional<QStringList> rows(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return std::nullopt;
        }
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                columns << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            out << columns.join('|');
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// A legacy plaintext store as the old application left it: the first schema with two prompts.
inline void writeLegacyPlaintext(const QString& path) {
    RawDb db(path);
    db.exec(
        "CREATE TABLE prompts (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, source TEXT NOT NULL,"
        " text TEXT NOT NULL, redacted_text TEXT NOT NULL, char_count INTEGER NOT NULL);"
        "INSERT INTO prompts (ts, source, text, redacted_text, char_count) VALUES"
        " ('2026-03-01T10:00:00.000Z', 'com.anthropic.claudefordesktop', 'first', 'first', 5),"
        " ('2026-03-01T11:00:00.000Z', 'com.openai.chat', 'second', 'second', 6);");
}

// Lines of the log written since `offset` bytes.
inline QString logSince(qsizetype offset) {
    return QString::fromUtf8(readAll(Logger::fileURL()).mid(offset));
}
inline qsizetype logSize() {
    return readAll(Logger::fileURL()).size();
}

// Puts the process in another time zone for its lifetime: the engine's 'localtime' and the store's
// day bounds both follow TZ.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            previous_ = QByteArray(old);
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            setenv("TZ", previous_->constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> previous_;
};

// The stored-instant text of a local wall-clock time in the current zone, "2025-03-14 23:30".
inline QString localTs(const QString& local) {
    QDateTime t = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm"));
    return QDateTime(t.date(), t.time(), QTimeZone::systemTimeZone())
        .toUTC()
        .toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
}

// An open test store in New York (UTC-5 in winter, -4 in summer) whose "now" the test sets.
class OpenStoreTest : public ::testing::Test {
protected:
    OpenStoreTest() {
        db.setClockForTesting([this] { return now; });
        db.open();
    }

    // Inserts a prompt at a local wall-clock time.
    std::int64_t prompt(const QString& local, const QString& text = QStringLiteral("a prompt"),
                        const QString& kind = QStringLiteral("none"),
                        const QString& source = QStringLiteral("com.openai.chat")) {
        return db.insertPrompt(localTs(local), source, text, text, kind);
    }
    // A restored tile as a history restore writes it, at the day's local start.
    std::int64_t restoredTile(const QString& day, const QString& dimension) {
        const auto bounds = Database::localDayBounds(day, QTimeZone::systemTimeZone());
        const std::int64_t id =
            db.insertPrompt(bounds->startISO, "synced", "[restored]", "[restored]", "none");
        RawDb raw(path(), QString::fromLatin1(Database::testKey));
        raw.exec(QStringLiteral("INSERT INTO prompt_top_dimensions (prompt_id, dimension) VALUES (%1, '%2');")
                     .arg(id)
                     .arg(dimension)
                     .toUtf8()
                     .constData());
        return id;
    }
    void setNow(const QString& local) { now = QDateTime::fromString(localTs(local), Qt::ISODateWithMs); }
    QString path() const { return root.path() + "/store.db"; }
    // Rows of a query on a second connection to the same file.
    QStringList rows(const char* sql) {
        RawDb raw(path(), QString::fromLatin1(Database::testKey));
        return raw.rows(sql).value_or(QStringList{"<query failed>"});
    }

    TempRoot root;
    ScopedTimeZone zone{"America/New_York"};
    Database db{root.path() + "/store.db"};
    QDateTime now = QDateTime::fromString("2025-03-14T16:00:00.000Z", Qt::ISODateWithMs); // 12:00 in New York
};

} // namespace StoreFixtures
