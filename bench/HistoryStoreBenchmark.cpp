// The store's hot operations through its queue, on a scored history of 1,000 and of 12,000 prompts
// (200 a day over 5 and over 60 days): insertPrompt, today's prompts, today's unscored prompts, a
// week's statistics and the days offered for upload. Target: each under 2 ms at the median, and as
// fast on 12,000 prompts as on 1,000.
//
// Before the timings it prints EXPLAIN QUERY PLAN for every statement those reads run, captured
// from the store's own connection, so the plans shown are the ones timed.
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

constexpr int promptsPerDay = 200;
const QDate lastDay(2025, 3, 14);

// The statements the store prepares while capture is on, by the operation that ran them.
std::atomic<bool> capturing{false};
std::mutex capturedMutex;
QString currentOperation;
std::vector<std::pair<QString, QString>> captured; // operation, SQL

int traceStatement(unsigned, void*, void* statement, void*) {
    if (!capturing.load()) {
        sqlite3_trace_v2(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement)), 0, nullptr, nullptr);
        return 0;
    }
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    std::lock_guard lock(capturedMutex);
    if (currentOperation.isEmpty())
        return 0; // opening and the schema
    for (const auto& [operation, seen] : captured)
        if (operation == currentOperation && seen == sql)
            return 0;
    captured.emplace_back(currentOperation, sql);
    return 0;
}

int traceEveryConnection(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    return SQLITE_OK;
}

QString localInstant(const QDate& day, int secondsAfterEight) {
    const QDateTime local(day, QTime(8, 0), QTimeZone::systemTimeZone());
    return Iso8601::velmor().string(local.addSecs(secondsAfterEight));
}

// A history of `days` days ending on lastDay: 200 prompts a day between 08:00 and 20:00, nine in ten
// scored, one in a hundred quarantined, an analysis for every day before the last, nothing pending
// but the last day.
struct History {
    explicit History(int days) : path(dir.path() + "/history.db"), store(path) {
        store.open(); // schema
        store.close();
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
        executeSql(db, "BEGIN;");
        Statement prompt(db,
                         "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                         "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
        Statement score(db,
                        "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, ?, 'because it says what it needs', ?);");
        Statement quarantine(db, "INSERT INTO prompt_score_quarantine (prompt_id, reason, http_status, "
                                 "quarantined_at) VALUES (?, 'score_http_422', 422, ?);");
        Statement analysis(
            db, "INSERT INTO daily_analyses (date, rubric_version, scores_json, focus_dimension, tip, "
                "notes_internal, prompt_count, created_at) VALUES (?, 'v0.2', "
                "'{\"task_management\":3}', 'task_management', 'Name the steps', NULL, 200, ?);");
        const char* dimensions[] = {"information_management", "task_management", "breadth_of_approach",
                                    "quantitative"};
        for (int d = days - 1; d >= 0; --d) {
            const QDate day = lastDay.addDays(-d);
            for (int i = 0; i < promptsPerDay; ++i) {
                const QString text =
                    QStringLiteral("Compare approach %1 with the others for a read-heavy workload "
                                   "and say which fits occasional bulk writes.")
                        .arg(i);
                prompt.bindText(1, localInstant(day, i * 216))
                    .bindText(2, text)
                    .bindText(3, text)
                    .bindInt(4, 100);
                prompt.run();
                prompt.reset();
                const std::int64_t id = sqlite3_last_insert_rowid(db);
                if (i % 10 == 9) {
                    if (i % 100 == 99) {
                        quarantine.bindInt64(1, id).bindText(2, localInstant(day, i * 216 + 5));
                        quarantine.run();
                        quarantine.reset();
                    }
                    continue;
                }
                score.bindInt64(1, id)
                    .bindText(2, QString::fromLatin1(dimensions[i % 4]))
                    .bindText(3, QStringLiteral("{\"breadth_of_approach\":%1,\"information_management\":%2,"
                                                "\"quantitative\":%3,\"task_management\":%4}")
                                     .arg(1 + i % 5)
                                     .arg(1 + (i / 5) % 5)
                                     .arg(1 + (i / 25) % 5)
                                     .arg(1 + (i / 3) % 5));
                score.run();
                score.reset();
            }
            if (d > 0) {
                analysis.bindText(1, day.toString("yyyy-MM-dd"))
                    .bindText(2, Iso8601::velmor().string(
                                     QDateTime(day.addDays(1), QTime(7, 0), QTimeZone::systemTimeZone())));
                analysis.run();
                analysis.reset();
            }
        }
        executeSql(db, ("INSERT INTO history_sync_state (key, value) VALUES ('dirty:" +
                        lastDay.toString("yyyy-MM-dd").toLatin1() + "', 'TOKEN');")
                           .constData());
        executeSql(db, "COMMIT;");
        sqlite3_close(db);

        store.setClockForTesting([] { return now(); });
        store.open();
    }

    static QDateTime now() { return QDateTime(lastDay, QTime(21, 0), QTimeZone::systemTimeZone()); }

    QTemporaryDir dir;
    QString path;
    Database store;
};

History& history(std::int64_t prompts) {
    static std::map<std::int64_t, std::unique_ptr<History>> histories;
    auto& slot = histories[prompts];
    if (!slot)
        slot = std::make_unique<History>(static_cast<int>(prompts / promptsPerDay));
    return *slot;
}

const std::optional<QDateTime> lastUpload = History::now().addSecs(-3600);

void BM_TodaysUnassistedPrompts(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.todaysUnassistedPromptsChronological());
}

void BM_UnscoredPromptsToday(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.unscoredPromptsToday(20));
}

// The week's figures the popover and the recaps ask for together.
void BM_WeekStatistics(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    QStringList week;
    for (int d = 6; d >= 0; --d)
        week.append(lastDay.addDays(-d).toString("yyyy-MM-dd"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.measureUsageCounts(6));
        benchmark::DoNotOptimize(store.dailyDimShares(6));
        benchmark::DoNotOptimize(store.weakPromptCount(week, 2));
    }
}

void BM_MeasureUsageCountsWeek(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.measureUsageCounts(6));
}

void BM_DailyDimSharesWeek(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.dailyDimShares(6));
}

void BM_WeakPromptCountWeek(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    const QStringList week{lastDay.addDays(-6).toString("yyyy-MM-dd"), lastDay.toString("yyyy-MM-dd")};
    for (auto _ : state)
        benchmark::DoNotOptimize(store.weakPromptCount(week, 2));
}

// An upload after the last one an hour ago: today and the pending day.
void BM_HistoryDaysForSync(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.historyDaysForSync(lastUpload));
}

// The first upload of an account: every day of the history, for reference.
void BM_HistoryDaysForSyncWholeHistory(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.historyDaysForSync(std::nullopt));
}

// Last: it adds rows to the history the reads above were timed on.
void BM_InsertPrompt(benchmark::State& state) {
    Database& store = history(state.range(0)).store;
    const QString ts = Iso8601::velmor().string(History::now());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            store.insertPrompt(ts, "com.openai.chat", "a new prompt", "a new prompt", "none"));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("prompts")->Arg(1000)->Arg(12000)->Unit(benchmark::kMicrosecond);
    // The work runs on the store's queue thread: wall time is what a caller waits.
    b->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly(true);
}

BENCHMARK(BM_TodaysUnassistedPrompts)->Apply(sizes);
BENCHMARK(BM_UnscoredPromptsToday)->Apply(sizes);
BENCHMARK(BM_WeekStatistics)->Apply(sizes);
BENCHMARK(BM_MeasureUsageCountsWeek)->Apply(sizes);
BENCHMARK(BM_DailyDimSharesWeek)->Apply(sizes);
BENCHMARK(BM_WeakPromptCountWeek)->Apply(sizes);
BENCHMARK(BM_HistoryDaysForSync)->Apply(sizes);
BENCHMARK(BM_HistoryDaysForSyncWholeHistory)->Apply(sizes);
BENCHMARK(BM_InsertPrompt)->Apply(sizes);

// Runs each read once with capture on and prints the plan of every statement it prepared.
void printQueryPlans() {
    Database& store = history(12000).store;
    const QString today = lastDay.toString("yyyy-MM-dd");
    const std::vector<std::pair<QString, std::function<void()>>> reads{
        {"promptsForDate", [&] { store.promptsForDate(today); }},
        {"todaysUnassistedPromptsChronological", [&] { store.todaysUnassistedPromptsChronological(); }},
        {"unscoredPromptsToday", [&] { store.unscoredPromptsToday(20); }},
        {"countUnassistedPromptsToday", [&] { store.countUnassistedPromptsToday(); }},
        {"measureUsageCounts(6)", [&] { store.measureUsageCounts(6); }},
        {"dailyDimShares(6)", [&] { store.dailyDimShares(6); }},
        {"weakPromptCount(week)",
         [&] {
             store.weakPromptCount({lastDay.addDays(-6).toString("yyyy-MM-dd"), today}, 2);
         }},
        {"historyDaysForSync(since)", [&] { store.historyDaysForSync(lastUpload); }},
        {"todaysRewrites", [&] { store.todaysRewrites(); }},
    };
    // A fresh connection of the store's own, with the trace installed.
    store.close();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
    capturing = true;
    store.open();
    for (const auto& [name, read] : reads) {
        {
            std::lock_guard lock(capturedMutex);
            currentOperation = name;
        }
        read();
    }
    capturing = false;
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));

    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(history(12000).path).constData(), &db);
    executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
    std::printf("EXPLAIN QUERY PLAN of the day-range reads (12,000 prompts):\n");
    for (const auto& [operation, sql] : captured) {
        if (sql.startsWith("PRAGMA") || sql.startsWith("SELECT count(*) FROM sqlite_master"))
            continue;
        std::printf("\n%s\n  %s\n", qPrintable(operation), qPrintable(QString(sql).simplified()));
        Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
        while (plan.nextRow())
            std::printf("    %s\n", qPrintable(plan.text(3)));
    }
    std::printf("\n");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The store logs to the data folder: keep that out of the user's home.
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    history(1000);
    history(12000);
    printQueryPlans();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
