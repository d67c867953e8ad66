#pragma once

#include "DBError.h"
#include "Platform/foundation/SerialQueue.h"

#include <QFuture>
#include <QMap>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <cstdint>
#include <optional>

struct sqlite3;

// The encrypted history store: one SQLCipher database under a raw 256-bit key from the keychain.
//
// Every statement runs on the serial queue "velmor.db"; any thread may call an operation and gets
// its result directly. While the store is not open, reads answer their empty value and throwing
// writes throw DBError::notOpen. Operations never call another public operation from inside the
// queue: steps shared between operations take the connection and end in `Locked`.
class Database {
public:
    // The fixed key of test instances and of the SQLCipher self-test.
    static constexpr const char* testKey = "9a7c3e1b5d80f264b3e9c1a7d5f08264e1b9a3c7f5d2084be7a9c3f1d5b80264";

    static Database& shared();

    // The production store: "data.db" in the data folder (created here), key from the keychain.
    Database();
    // A test store at `testDatabaseFileURL` under the fixed test key: never touches the keychain
    // and never converts a plaintext file.
    explicit Database(const QString& testDatabaseFileURL);
    ~Database(); // closes the connection if it is still open
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& fileURL() const { return fileURL_; }
    bool isOpen();

    // Opens once (key, plaintext conversion, keying, probe, WAL, foreign keys, schema); does nothing
    // when already open. Throws DBError, DatabaseEncryptionKeyRecovery::RecoveryError or a file-system
    // error; a failed open leaves the store closed.
    void open();
    void close();

    // {"database_open", "database_health_status"} and, while readable, five count buckets.
    QVariantMap operationalHealthSnapshot();
    // The same, computed on a worker of the pool so the caller's thread never waits for the queue.
    QFuture<QVariantMap> operationalHealthSnapshotAsync();

    // Converts a plaintext database at `path` into a SQLCipher database under `key`, in place. A file
    // already readable under `key` is left alone; leftovers of an interrupted conversion are finished
    // or undone first. Throws DBError or a file-system error.
    static void migrateLegacyPlaintext(const QString& path, const QString& key);
    // Whether the file begins with "SQLite format 3" and a zero byte.
    static bool hasSQLiteHeader(const QString& path);
    // Moves the database at `path` and its "-wal" and "-shm" files into a new folder beside it,
    // `path` + ".orphaned-" + UUID, and answers that folder. Throws a file-system error after moving
    // back what it had moved.
    static QString quarantineDatabase(const QString& path);

    // The health snapshot's bucket of a count: "unknown", "0", "1_2", "3_9", "10_99", "100_999",
    // "1000_plus".
    static QString countBucket(std::int64_t count);

    // Prompts.
    std::int64_t insertPrompt(const QString& ts, const QString& source, const QString& text,
                              const QString& redactedText, const QString& assistanceKind);

    // Scores. True when the score (and the day's pending mark) was committed.
    bool setTopDimension(std::int64_t promptId, const QString& dimension, const std::optional<QString>& rationale,
                         const std::optional<QMap<QString, int>>& scores);

    // Day arithmetic of every day-scoped query.
    struct DayBounds {
        QString startISO; // the day's first instant, as stored-instant text
        QString endISO;   // the next day's first instant
    };
    static std::optional<DayBounds> localDayBounds(const QString& isoDate, const QTimeZone& timeZone);
    static bool isStrictHistoryISODate(const QString& text);

private:
    // Runs `body(handle)` on the queue. While the store is not open, or when `body` throws DBError,
    // the answer is `empty`: the shape of every reading operation.
    template <typename R, typename F> R readOnQueue(R empty, F&& body) {
        return queue_.sync([&]() -> R {
            if (!handle_)
                return empty;
            try {
                return body(handle_);
            } catch (const DBError&) {
                return empty;
            }
        });
    }
    // Runs `body(handle)` on the queue; DBError::notOpen while the store is not open, and the body's
    // exceptions reach the caller: the shape of every throwing write.
    template <typename F> auto writeOnQueue(F&& body) {
        return queue_.sync([&] {
            if (!handle_)
                throw DBError::notOpen();
            return body(handle_);
        });
    }

    // On the queue.
    bool exec(const QString& sql);
    void migrate();
    void addColumnIfMissing(const QString& table, const QString& name, const QString& definition);
    bool columnExists(const QString& table, const QString& name);

    QString recoverOrMintEncryptionKey();
    static QString mintEncryptionKey(const QString& databaseURL);
    static void finishInterruptedConversion(const QString& path, const QString& key);

    static void markHistoryDayPendingLocked(const QString& isoDate, sqlite3* handle);

    sqlite3* handle_ = nullptr; // touched only on the queue
    SerialQueue queue_{QStringLiteral("velmor.db")};
    QString fileURL_;
    std::optional<QString> testEncryptionKey_;
    std::int64_t sessionDeleteCount_ = 0;
    const std::int64_t vacuumThreshold_ = 10;
};
