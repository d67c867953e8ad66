// The recap pages from a click to their first frame, on the recap benchmark's 60-day history: the data
// source call, the assembler, laying the page out at the default content area (840 × 760) and
// painting it into an image. Bounds (medians): the weekly page under 100 ms, the daily page under
// 50 ms (Today is rebuilt on every visit), each step back in the history page under 100 ms. All of it
// runs on the GUI thread after a click, where past 100 ms a click feels slow.
#include "bench/support/RecapHistory.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Paths.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "ui/design/AppAppearance.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/reports/RecapAssembler.h"
#include "ui/reports/RecapDailyWallView.h"
#include "ui/reports/WeeklyHistoryView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

const QSize pageSize(840, 760);

double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// This thread's CPU time: on a loaded machine the wall time also counts waiting for a core.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::vector<double> cpuRuns;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void firstFrame(QWidget& page, QImage& canvas) {
    page.resize(pageSize);
    page.show();
    QCoreApplication::processEvents(); // layout requests
    canvas.fill(Qt::transparent);
    page.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

void report(benchmark::State& state, const char* what, const std::vector<double>& frames, double bound) {
    const double mid = median(frames);
    const double slowest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["median_ms"] = mid;
    state.counters["slowest_ms"] = slowest;
    const double cpu = median(cpuRuns);
    state.counters["cpu_median_ms"] = cpu;
    std::printf("%s: median %.2f ms (CPU %.2f ms), slowest %.2f ms over %zu runs (bound %.0f ms): %s\n", what,
                mid, cpu, slowest, frames.size(), bound, mid < bound ? "met" : "MISSED");
    cpuRuns.clear();
    std::fflush(stdout);
}

void BM_WeeklyPage(benchmark::State& state) {
    const QString week = RecapHistory::lastWeek();
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpu = threadCpuMs();
        timer.start();
        std::unique_ptr<QWidget> page =
            RecapAssembler::weeklyView(RecapDataSource::weekly(week, RecapHistory::store()), {}, {}, {});
        firstFrame(*page, canvas);
        runs.push_back(milliseconds(timer));
        cpuRuns.push_back(threadCpuMs() - cpu);
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, "weekly page: data source to first frame", runs, 100);
}
BENCHMARK(BM_WeeklyPage)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_DailyPage(benchmark::State& state) {
    const QString today = QDateTime::currentDateTime().date().toString("yyyy-MM-dd");
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpu = threadCpuMs();
        timer.start();
        std::unique_ptr<QWidget> page =
            RecapAssembler::dailyView(RecapDataSource::daily(today, RecapHistory::store()), {});
        // The wall's settled frame: its fade starts at nothing, which would paint less than a visit shows.
        static_cast<DailyRecapScrollView*>(page.get())->wallView()->canvas()->setSettleProgress(1);
        firstFrame(*page, canvas);
        runs.push_back(milliseconds(timer));
        cpuRuns.push_back(threadCpuMs() - cpu);
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, "daily page: data source to first frame", runs, 50);
}
BENCHMARK(BM_DailyPage)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_HistoryStepBack(benchmark::State& state) {
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        WeeklyHistoryView history(RecapHistory::lastWeek(), [](const QString& ending) {
            return RecapDataSource::weekly(ending, RecapHistory::store());
        });
        firstFrame(history, canvas);
        state.ResumeTiming();
        for (int step = 0; step < 8; ++step) {
            QElapsedTimer timer;
            const double cpu = threadCpuMs();
            timer.start();
            history.prevWeek();
            firstFrame(history, canvas);
            runs.push_back(milliseconds(timer));
            cpuRuns.push_back(threadCpuMs() - cpu);
        }
    }
    report(state, "history page: each of eight steps back", runs, 100);
}
BENCHMARK(BM_HistoryStepBack)->Unit(benchmark::kMillisecond)->Iterations(3);

std::shared_ptr<FakeAppearance> appearance;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();
    Workspace::install(std::make_shared<ScriptedWorkspace>());
    (void)RecapHistory::store(); // the fixture, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    appearance.reset();
    return 0;
}
