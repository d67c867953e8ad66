// The thinking lab on a full history: 60 days of 200 scored prompts (12,000), and half of it.
// - compute() of the facts, run on the GUI thread at every reload (target: 12,000 in 8 ms or less,
//   and at most 2.5 times the 6,000 figure);
// - save and load of a round that froze 12,000 prompts on a file-backed domain (each answer saves
//   it; target: 40 ms or less each);
// - a write of some other key to a file-backed domain with and without that round stored, since
//   every write rewrites the whole file.
#include "Platform/foundation/UserDefaults.h"
#include "lab/ThinkingLabComputer.h"
#include "lab/ThinkingLabRound.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

using namespace ThinkingLabComputer;

namespace {

// 200 prompts a day from mid-September, so the history crosses Berlin's autumn change.
QList<Prompt> history(int count) {
    QList<Prompt> out;
    out.reserve(count);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> score(1, 5);
    const QDateTime start(QDate(2025, 9, 15), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        out << Prompt{start.addSecs(qint64(i) * 432), score(random), score(random), score(random),
                      score(random)};
    return out;
}

const QTimeZone& zone() {
    static const QTimeZone berlin("Europe/Berlin");
    return berlin;
}

void BM_Compute(benchmark::State& state) {
    const QList<Prompt> prompts = history(int(state.range(0)));
    const QDateTime now = prompts.last().ts.addSecs(3600);
    for (auto _ : state) {
        auto facts = compute(prompts, now, zone());
        benchmark::DoNotOptimize(facts);
    }
    state.SetLabel(std::to_string(state.range(0)) + " prompts");
}
BENCHMARK(BM_Compute)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond);

ThinkingLabRound fullRound() {
    ThinkingLabRound round(history(12000), "2025-11-14", std::nullopt);
    for (int i = 0; i < 6; ++i)
        round.entries.append(
            ThinkingLabRound::Entry{i, ThinkingLabRound::AnswerRecord(Answer::makeScore(4)), true});
    return round;
}

void BM_SaveRound(benchmark::State& state) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + "/com.quorrin.velmorith.json");
    const ThinkingLabRound round = fullRound();
    for (auto _ : state)
        round.save(defaults);
    state.counters["file_kB"] = double(QFileInfo(defaults.filePath()).size()) / 1024.0;
    state.counters["json_kB"] = double(round.encoded().size()) / 1024.0;
}
BENCHMARK(BM_SaveRound)->Unit(benchmark::kMillisecond);

void BM_LoadRound(benchmark::State& state) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + "/com.quorrin.velmorith.json");
    fullRound().save(defaults);
    for (auto _ : state) {
        auto round = ThinkingLabRound::load(defaults);
        if (!round)
            state.SkipWithError("the round did not load");
        benchmark::DoNotOptimize(round);
    }
}
BENCHMARK(BM_LoadRound)->Unit(benchmark::kMillisecond);

// Arg 1: the round is stored beside the key; arg 0: it is not.
void BM_OtherKeyWrite(benchmark::State& state) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + "/com.quorrin.velmorith.json");
    defaults.set("a11y.textScaleOverride", QStringLiteral("default"));
    defaults.set("share.installId", QStringLiteral("0123456789abcd"));
    if (state.range(0))
        fullRound().save(defaults);
    qint64 i = 0;
    for (auto _ : state)
        defaults.set("analytics.consent.asked", ++i % 2 == 0);
    state.SetLabel(state.range(0) ? "with the round" : "without the round");
}
BENCHMARK(BM_OtherKeyWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
