// The encrypted store against the same work on an unencrypted database, on a history of 60 days of
// 200 prompts a day:
// - open() of the existing store (target: under 50 ms);
// - a write-and-read round trip through the serial queue (target: SQLCipher within 15% of plain).
// The plain side is the same engine without a key, which is exactly SQLite without the cipher.
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/SerialQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <optional>

namespace {

const QString key = QString::fromLatin1(Database::testKey);

struct History {
    QTemporaryDir dir;
    QString encrypted() const { return dir.path() + "/history.db"; }
    QString plain() const { return dir.path() + "/history-plain.db"; }
};

// 12,000 prompts over 60 days, 9 of 10 scored, written once for every benchmark.
const History& history() {
    static History* fixture = [] {
        auto* h = new History;
        {
            Database store(h->encrypted());
            store.open(); // schema
            store.close();
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(h->encrypted()).constData(), &db);
        executeSql(db, SQLCipherKey::keyingStatement(key).constData());
        executeSql(db, "BEGIN;");
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
        const QString text = QStringLiteral("Please compare these two approaches to caching and tell me which one "
                                            "fits a read-heavy workload with occasional bulk writes.");
        for (int i = 0; i < 60 * 200; ++i) {
            const QDateTime ts = start.addSecs(static_cast<qint64>(i) * 432);
            Statement insert(db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                                 "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
            insert.bindText(1, Iso8601::velmor().string(ts)).bindText(2, text).bindText(3, text).bindInt(4, 120);
            insert.run();
            if (i % 10 != 0) {
                Statement s(db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                                "VALUES (?, 'task_management', 'because', '{\"task_management\":4}');");
                s.bindInt64(1, sqlite3_last_insert_rowid(db));
                s.run();
            }
        }
        executeSql(db, "COMMIT;");
        // The same history without a key.
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(h->plain()) + "' AS plain KEY '';";
        executeSql(db, attach.constData());
        executeSql(db, "SELECT sqlcipher_export('plain');");
        executeSql(db, "DETACH DATABASE plain;");
        sqlite3_close(db);
        {
            sqlite3* plain = nullptr;
            sqlite3_open(QFile::encodeName(h->plain()).constData(), &plain);
            executeSql(plain, "PRAGMA journal_mode=WAL;");
            sqlite3_close(plain);
        }
        return h;
    }();
    return *fixture;
}

void BM_OpenExistingStore(benchmark::State& state) {
    const QString path = history().encrypted();
    for (auto _ : state) {
        Database store(path);
        store.open();
        benchmark::DoNotOptimize(store.isOpen());
        state.PauseTiming();
        store.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenExistingStore)->Unit(benchmark::kMillisecond);

// The same steps on the unencrypted copy: open, probe, journal and foreign-key settings, the column
// checks of the migration.
void BM_OpenExistingPlain(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(history().plain());
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        executeSql(db, "SELECT count(*) FROM sqlite_master;");
        executeSql(db, "PRAGMA journal_mode=WAL;");
        executeSql(db, "PRAGMA foreign_keys=ON;");
        for (const char* table : {"prompts", "daily_analyses", "prompt_top_dimensions", "rewrite_events"}) {
            Statement columns(db, QStringLiteral("PRAGMA table_info(%1);").arg(QLatin1String(table)));
            while (columns.nextRow()) {
            }
        }
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenExistingPlain)->Unit(benchmark::kMillisecond);

// One connection on its own serial queue, keyed or not.
class QueuedConnection {
public:
    QueuedConnection(const QString& path, const std::optional<QString>& withKey) {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        if (withKey)
            executeSql(db_, SQLCipherKey::keyingStatement(*withKey).constData());
        executeSql(db_, "SELECT count(*) FROM sqlite_master;");
        executeSql(db_, "PRAGMA journal_mode=WAL;");
    }
    ~QueuedConnection() {
        queue_.sync([this] { sqlite3_close(db_); });
    }

    // Writes one prompt and reads it back, in one block on the queue.
    QString roundTrip(const QString& ts) {
        return queue_.sync([&] {
            Statement insert(db_, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                                  "VALUES (?, 'com.openai.chat', 'round trip', 'round trip', 10, 'none');");
            insert.bindText(1, ts);
            insert.run();
            Statement read(db_, "SELECT redacted_text FROM prompts WHERE id = ?;");
            read.bindInt64(1, sqlite3_last_insert_rowid(db_));
            return read.step() ? read.text(0) : QString();
        });
    }

private:
    sqlite3* db_ = nullptr;
    SerialQueue queue_{QStringLiteral("velmor.db")};
};

void roundTrips(benchmark::State& state, bool encrypted) {
    const History& h = history();
    QueuedConnection connection(encrypted ? h.encrypted() : h.plain(),
                                encrypted ? std::optional<QString>(key) : std::nullopt);
    const QString ts = Iso8601::velmor().string(QDateTime::currentDateTimeUtc());
    for (auto _ : state)
        benchmark::DoNotOptimize(connection.roundTrip(ts));
}

void BM_RoundTripEncrypted(benchmark::State& state) { roundTrips(state, true); }
void BM_RoundTripPlain(benchmark::State& state) { roundTrips(state, false); }
BENCHMARK(BM_RoundTripEncrypted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTripPlain)->Unit(benchmark::kMicrosecond);

// The store's own insert, for reference.
void BM_StoreInsertPrompt(benchmark::State& state) {
    Database store(history().encrypted());
    store.open();
    const QString ts = Iso8601::velmor().string(QDateTime::currentDateTimeUtc());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.insertPrompt(ts, "com.openai.chat", "insert", "insert", "none"));
    store.close();
}
BENCHMARK(BM_StoreInsertPrompt)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The store logs to the data folder: keep that out of the user's home.
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    history();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
