// What "Copy Diagnostics" costs on the GUI thread: the facts (the store's counts over 60 days of 200
// prompts a day), reading a full 10 MiB log of everyday lines of which 1 in 100 is unsafe, filtering
// it and putting the report on the clipboard. Bound: a median under 200 ms, since the GUI waits.
#include "bench/support/SixtyDayHistory.h"
#include "bench/support/Timing.h"
#include "ui/panels/DiagnosticsReport.h"

#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/FakePasteboard.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "store/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double boundMs = 200;
constexpr qint64 logBytes = 10'485'760;

Database* store = nullptr;

// Lines as the program writes them; every hundredth one carries something the report must drop.
void writeLog(const QString& path) {
    static const char* const everyday[] = {
        "capture: poll app=com.anthropic.claudefordesktop composer=found len=214",
        "instant-score: scored prompt 48213 (task_management) in 912 ms",
        "scheduler: next analysis at 2026-06-19 07:00:00",
        "backfill: 0 unscored prompts today",
        "history-sync: uploaded 1 day(s) in 240 ms",
        "database: prompt 48214 stored (source com.openai.chat, 188 chars)",
        "AX trust changed -> true",
        "popover: tiles refreshed (14 tiles)",
        "mentor: weakest dimension information_management for a 321-char draft",
    };
    static const char* const unsafe[] = {
        "capture: AX value preview: \"please summarise the attached quarterly report for me\"",
        "instant-score: parseJSONObject failed on the reply",
        "privacy: PRIVACY SCAN 3 hits",
    };
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray chunk;
    int n = 0;
    while (file.size() + chunk.size() < logBytes) {
        const char* line = n % 100 == 99 ? unsafe[(n / 100) % 3] : everyday[n % 9];
        chunk += "[2026-06-18 09:" + QByteArray::number(10 + n % 50) + ":00] " + line + '\n';
        ++n;
        if (chunk.size() > 1 << 20) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

void BM_CopyDiagnostics(benchmark::State& state) {
    FakePasteboard clipboard;
    const Config config{Config::Values::compiledDefaults()};
    std::vector<double> runs;
    qsizetype length = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString report = DiagnosticsReport::copy(
            clipboard, DiagnosticsReport::gather(*store, config, UserDefaults::standard(), true),
            DiagnosticsReport::readLog());
        runs.push_back(BenchTiming::milliseconds(timer));
        length = report.size();
    }
    const double mid = BenchTiming::median(runs);
    state.counters["median_ms"] = mid;
    std::printf("copyDiagnostics over a %lld-byte log: median %.2f ms over %zu runs, report %lld chars "
                "(bound %.0f ms): %s\n",
                static_cast<long long>(QFile(Logger::fileURL()).size()), mid, runs.size(),
                static_cast<long long>(length), boundMs, mid < boundMs ? "met" : "MISSED");
    std::fflush(stdout);
}
BENCHMARK(BM_CopyDiagnostics)->Unit(benchmark::kMillisecond)->Iterations(25);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    UserDefaults::reloadSharedForTesting();
    Logger::resetForTesting();
    Accessibility::install(std::make_shared<ScriptedAccessibility>());
    const QString path = home.path() + QStringLiteral("/history.db");
    BenchHistory::writeSixtyDays(path);
    Database history(path);
    history.open();
    store = &history;
    writeLog(Logger::fileURL());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    store = nullptr;
    history.close();
    return 0;
}
