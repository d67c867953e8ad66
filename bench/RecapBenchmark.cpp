// The recap pages as they open, on a history of 60 days of 200 prompts a day (9 of 10 scored, the
// four lenses in turn, scores 1 to 5, one analysis with a call-back per day):
// - weekly: the weekly recap of the most recent completed week (target: median under 100 ms);
// - daily: today's recap (target: median under 25 ms);
// - weekly share: the shareable summary of that week.
// Both pages are built on the GUI thread, where past 100 ms a click feels slow.
#include "bench/support/RecapHistory.h"

#include <benchmark/benchmark.h>

namespace {

using RecapHistory::lastWeek;
using RecapHistory::store;

void BM_Weekly(benchmark::State& state) {
    const QString week = lastWeek();
    for (auto _ : state) {
        const RecapInsights::Weekly recap = RecapDataSource::weekly(week, store());
        benchmark::DoNotOptimize(recap.dayBlocks.size());
    }
}
BENCHMARK(BM_Weekly)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_Daily(benchmark::State& state) {
    const QString today = QDateTime::currentDateTime().date().toString("yyyy-MM-dd");
    for (auto _ : state) {
        const RecapInsights::Daily recap = RecapDataSource::daily(today, store());
        benchmark::DoNotOptimize(recap.wallTiles.size());
    }
}
BENCHMARK(BM_Daily)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_WeeklyShare(benchmark::State& state) {
    const QString week = lastWeek();
    for (auto _ : state) {
        const auto recap = WeeklyRecapComputer::compute(week, store(), QDateTime::currentDateTimeUtc());
        benchmark::DoNotOptimize(recap.has_value());
    }
}
BENCHMARK(BM_WeeklyShare)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace
