// The encrypted store against the same work on an unencrypted database, on a history of 60 days of
// 200 prompts a day:
// - open() of the existing store (target: under 50 ms);
// - a write-and-read round trip through the serial queue (target: SQLCipher within 15% of plain).
// The plain side is the same engine without a key, which is exactly SQLite without the cipher, with
// SQLite's own default page size (the export into an unkeyed database uses it).
#include "bench/support/SixtyDayHistory.h"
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <time.h>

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
        BenchHistory::writeSixtyDays(h->encrypted());
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(h->encrypted()).constData(), &db);
        executeSql(db, SQLCipherKey::keyingStatement(key).constData());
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

    struct Timing {
        double wallMicros;
        double queueCpuMicros; // CPU time of the queue thread, the kernel's share of the commit included
    };

    // Writes one prompt and reads it back, in one block on the queue.
    Timing roundTrip(const QString& ts) {
        const auto started = std::chrono::steady_clock::now();
        double cpu = 0;
        const QString read = queue_.sync([&] {
            const double cpuBefore = threadCpuMicros();
            Statement insert(
                db_, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                     "VALUES (?, 'com.openai.chat', 'round trip', 'round trip', 10, 'none');");
            insert.bindText(1, ts);
            insert.run();
            Statement select(db_, "SELECT redacted_text FROM prompts WHERE id = ?;");
            select.bindInt64(1, sqlite3_last_insert_rowid(db_));
            const QString text = select.step() ? select.text(0) : QString();
            cpu = threadCpuMicros() - cpuBefore;
            return text;
        });
        benchmark::DoNotOptimize(read);
        const std::chrono::duration<double, std::micro> wall = std::chrono::steady_clock::now() - started;
        return {wall.count(), cpu};
    }

private:
    static double threadCpuMicros() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    }

    sqlite3* db_ = nullptr;
    SerialQueue queue_{QStringLiteral("velmor.db")};
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The encrypted and the plain round trip alternate within one loop. Their wall time is mostly the
// commit's disk flush, which drifts by tens of percent over seconds on the same machine; run one after
// the other, the two would be measured under different disks. Alternating, both see the same.
// Reported: median wall time of each, the overhead of the encrypted one, and the queue thread's CPU
// time per round trip (where the cipher's own work shows).
void BM_RoundTripEncryptedVsPlain(benchmark::State& state) {
    const History& h = history();
    QueuedConnection encrypted(h.encrypted(), key);
    QueuedConnection plain(h.plain(), std::nullopt);
    const QString ts = Iso8601::velmor().string(QDateTime::currentDateTimeUtc());
    std::vector<double> encryptedWall, plainWall, encryptedCpu, plainCpu;
    for (auto _ : state) {
        const auto e = encrypted.roundTrip(ts);
        const auto p = plain.roundTrip(ts);
        encryptedWall.push_back(e.wallMicros);
        plainWall.push_back(p.wallMicros);
        encryptedCpu.push_back(e.queueCpuMicros);
        plainCpu.push_back(p.queueCpuMicros);
    }
    const double e = median(encryptedWall);
    const double p = median(plainWall);
    state.counters["encrypted_us"] = e;
    state.counters["plain_us"] = p;
    state.counters["overhead_pct"] = p > 0 ? (e / p - 1) * 100 : 0;
    state.counters["encrypted_cpu_us"] = median(encryptedCpu);
    state.counters["plain_cpu_us"] = median(plainCpu);
}
BENCHMARK(BM_RoundTripEncryptedVsPlain)->Unit(benchmark::kMicrosecond)->MinTime(3);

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
