// What sharing a day costs. Bounds (Release, offscreen, medians), a wall of 200 tiles with a name and a
// subtitle: the animated GIF within 1.2 s and 64 MB of peak resident memory (a child process that
// renders only it), the still PNG within 100 ms, each link card within 50 ms (the daily card of 200
// tiles, the runner's week, a milestone of 1,000 tiles). The day share waits for its card and its
// still, so BM_DayShare is the two together.
#include "shell/ShareRenderTestRunner.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

using namespace WallShareRenderer;

const char* const childSwitch = "--gif-child";
const char* programPath = nullptr;

WallComposition day200() {
    WallComposition composition = ShareRenderTestRunner::makeDailyComposition();
    composition.tiles = ShareRenderTestRunner::makeDailyTiles(200);
    composition.dateText = QStringLiteral("TUESDAY · MAY 28 · 200 PROMPTS");
    composition.subtitleOverride = QStringLiteral("Top 12% for information this week");
    return composition;
}

PendingMilestone thousandPrompts() {
    const MilestoneKind kind = MilestoneKind::totalPrompts(1000);
    return PendingMilestone{kind, QStringLiteral("2026-06-18"),
                            kind.shortCode() + QStringLiteral("-2026-06-18")};
}

template <typename Render> void renderAndRemove(benchmark::State& state, Render render) {
    for (auto _ : state) {
        const QString path = render();
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

void BM_GIF200(benchmark::State& state) {
    const WallComposition composition = day200();
    renderAndRemove(state, [&] { return renderGIF(composition); });
}
BENCHMARK(BM_GIF200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StaticPNG200(benchmark::State& state) {
    const WallComposition composition = day200();
    renderAndRemove(state,
                    [&] { return renderStaticImage(composition, portraitWidth, portraitHeight, ".png"); });
}
BENCHMARK(BM_StaticPNG200)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DailyCard200(benchmark::State& state) {
    const WallComposition composition = day200();
    renderAndRemove(state, [&] { return renderDailyOGCard(composition); });
}
BENCHMARK(BM_DailyCard200)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WeeklyCard(benchmark::State& state) {
    const WeeklyRecap recap = ShareRenderTestRunner::makeWeeklyRecapFixture();
    renderAndRemove(state, [&] { return renderWeeklyOGCard(recap); });
}
BENCHMARK(BM_WeeklyCard)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MilestoneCard1000(benchmark::State& state) {
    const PendingMilestone milestone = thousandPrompts();
    const QList<TileCanvas::Tile> tiles = ShareRenderTestRunner::makeDailyTiles(1000);
    renderAndRemove(state, [&] { return renderMilestoneOGCard(milestone, tiles); });
}
BENCHMARK(BM_MilestoneCard1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DayShare(benchmark::State& state) {
    const WallComposition composition = day200();
    for (auto _ : state) {
        const QString card = renderDailyOGCard(composition);
        const QString still = renderStaticImage(composition, portraitWidth, portraitHeight, ".png");
        state.PauseTiming();
        QFile::remove(card);
        QFile::remove(still);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DayShare)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Peak resident memory of a fresh process that renders one GIF and nothing else, in MB.
void BM_GIFPeakRSS(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QString::fromLocal8Bit(programPath), {QString::fromLatin1(childSwitch)});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the GIF child failed");
            return;
        }
        peak = child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    }
    state.counters["peakRSS_MB"] = peak;
}
BENCHMARK(BM_GIFPeakRSS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int gifChild() {
    try {
        QFile::remove(renderGIF(day200()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss); // kilobytes
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    programPath = argv[0];
    char platformSwitch[] = "-platform";
    char platform[] = "offscreen";
    char* qtArgv[] = {argv[0], platformSwitch, platform, nullptr};
    int qtArgc = 3;
    QGuiApplication app(qtArgc, qtArgv);
    if (argc > 1 && std::strcmp(argv[1], childSwitch) == 0)
        return gifChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
