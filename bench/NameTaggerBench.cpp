// The name tagger over a 1,000-character prompt, alone and inside the personal-data gate, in English
// prose without names (every word is looked up), in prose with people and places, and in German; and
// the tagger's data once loaded. Targets: a median of at most 50 µs for tagging 1,000 characters, and
// at most 8 MB for the loaded data (counted exactly, and as the growth of the resident set of this
// fresh process when it first loads).
#include "Platform/tagging/LexiconNameTagger.h"
#include "core/PromptCallbackSelector.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

QString prompt(const QStringList& sentences) {
    QString text;
    for (int i = 0; text.size() < 1000; ++i)
        text += sentences.at(i % sentences.size());
    return text.left(1000);
}

QString englishWithoutNames() {
    return prompt({
        "Can you review the onboarding flow of our React app and tell me where new users drop off? ",
        "We shipped version 4.2 on Tuesday; the crash rate fell from 1.8% to 0.6% within two days. ",
        "Summarise the meeting notes below in five bullet points for the leadership update. ",
        "Compare Postgres and MySQL for analytics, with a short table of trade-offs. ",
        "Draft a friendly reply to the Microsoft support ticket that keeps the door open. ",
        "Rewrite this paragraph so it reads clearly for someone outside the team.\n",
    });
}

QString englishWithNames() {
    return prompt({
        "Draft a reply to Priya Raghunathan about the launch we planned in Lisbon next spring. ",
        "Dr. Okafor asked whether the team in New York can take over the Berlin accounts. ",
        "Compare the offers from Acme and Globex, and keep Will's notes out of the summary. ",
        "Summarise the call with Ms Lindqvist and Jean-Luc Moreau for the board in Rio de Janeiro. ",
    });
}

QString german() {
    return prompt({
        "Schreib eine freundliche Antwort an die Bank wegen der Gebühren für das Konto im März. ",
        "Erkläre mir, wie man in Python eine Liste von Wörterbüchern nach einem Schlüssel sortiert. ",
        "Fasse die Notizen der Besprechung in fünf Punkten für die Geschäftsleitung zusammen. ",
        "Die Rose im Garten braucht mehr Wasser, und die Mark ist seit Jahren abgeschafft. ",
    });
}

long residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

struct Loaded {
    std::shared_ptr<const NameLexicon> lexicon;
    long residentGrowth = 0;
};

// The first load of this process, with the growth of the resident set it caused.
const Loaded& loaded() {
    static const Loaded first = [] {
        Loaded l;
        const long before = residentBytes();
        l.lexicon = NameLexicon::loadBuiltIn();
        l.residentGrowth = residentBytes() - before;
        return l;
    }();
    return first;
}

void tagPrompt(benchmark::State& state, const QString& text) {
    const LexiconNameTagger tagger(loaded().lexicon);
    for (auto _ : state)
        benchmark::DoNotOptimize(tagger.nameTags(text));
    state.counters["chars"] = static_cast<double>(text.size());
}

void gatePrompt(benchmark::State& state, const QString& text) {
    NameTagger::setShared(std::make_shared<LexiconNameTagger>(loaded().lexicon));
    for (auto _ : state)
        benchmark::DoNotOptimize(PromptCallbackSelector::passesPIIGate(text));
    NameTagger::setShared(nullptr);
}

void BM_NameData(benchmark::State& state) {
    const Loaded& first = loaded();
    for (auto _ : state)
        benchmark::DoNotOptimize(NameLexicon::loadBuiltIn());
    state.counters["entries"] = static_cast<double>(first.lexicon->size());
    state.counters["bytes_counted"] = static_cast<double>(first.lexicon->memoryBytes());
    state.counters["rss_growth_first_load"] = static_cast<double>(first.residentGrowth);
}

} // namespace

BENCHMARK_CAPTURE(tagPrompt, english_without_names, englishWithoutNames())
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(tagPrompt, english_with_names, englishWithNames())
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(tagPrompt, german, german())
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(gatePrompt, english_without_names, englishWithoutNames())
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_NameData)->Unit(benchmark::kMillisecond)->Iterations(5);
