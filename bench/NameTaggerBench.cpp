// The name tagger over prompts of 1,000 characters, alone and inside the personal-data gate, in English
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

// Prompts of 1,000 characters each, cut from a pool of different sentences so that no two prompts
// are alike and no sentence repeats within one: a word's lookups are not served from the cache of
// the last run.
std::vector<QString> prompts(const QStringList& pool) {
    std::vector<QString> out;
    for (int first = 0; first < pool.size(); ++first) {
        QString text;
        for (int i = 0; text.size() < 1000 && i < pool.size(); ++i)
            text += pool.at((first + i * 7) % pool.size());
        out.push_back(text.left(1000));
    }
    return out;
}

QStringList englishWithoutNames() {
    return {
        "Can you review the onboarding flow of our React app and tell me where new users drop off? ",
        "We shipped version 4.2 on Tuesday; the crash rate fell from 1.8% to 0.6% within two days. ",
        "Summarise the meeting notes below in five bullet points for the leadership update. ",
        "Compare Postgres and MySQL for analytics, with a short table of trade-offs. ",
        "Draft a friendly reply to the Microsoft support ticket that keeps the door open. ",
        "Rewrite this paragraph so it reads clearly for someone outside the team.\n",
        "Explain why my Kubernetes pods restart every few minutes after the last deploy. ",
        "Write a SQL query that returns the ten customers with the highest lifetime value. ",
        "What is the difference between a mutex and a semaphore, with a small example? ",
        "Turn these survey answers into three themes and quote one answer for each. ",
        "Give me a weekly meal plan for a family of four on a tight budget. ",
        "Suggest names for a budgeting app aimed at students who share a flat. ",
        "Why does the build fail only on the release branch, and how do I bisect it? ",
        "Outline a thirty-minute talk about caching strategies for mobile apps. ",
        "Check this cover letter for tone and make it one paragraph shorter. ",
        "Use Pearl as the accent colour and keep the buttons at forty pixels. ",
        "Build a Luigi pipeline that loads the CSV files every night at two. ",
        "Tune Cassandra compaction for a write-heavy workload with large rows. ",
        "What is the toll on the Bay Bridge during the morning rush hour? ",
        "Mark the tasks that are done and move the rest to next sprint. ",
        "Will this query scale once the table holds a hundred million rows? ",
        "Estimate how many support tickets we will get after the price change. ",
        "Convert the timestamps to UTC and round them down to the hour. ",
        "Write unit tests for the parser, including empty input and broken quotes. ",
        "Plan the migration from Jenkins to GitHub Actions in small steps. ",
        "How should I price a consulting day when I am just starting out? ",
        "List the risks of moving our authentication to a hosted provider. ",
        "Describe a good retrospective format for a team that is tired of them. ",
        "Give me a regular expression that matches dates in ISO 8601 format. ",
        "Explain Ruby blocks to me as if I knew only Python and a bit of Go. ",
        "Summarise the pros and cons of remote work for a small design studio. ",
        "Turn this list of features into a roadmap with three quarterly milestones. ",
    };
}

QStringList englishWithNames() {
    return {
        "Draft a reply to Priya Raghunathan about the launch we planned in Lisbon next spring. ",
        "Dr. Okafor asked whether the team in New York can take over the Berlin accounts. ",
        "Compare the offers from Acme and Globex, and keep Will's notes out of the summary. ",
        "Summarise the call with Ms Lindqvist and Jean-Luc Moreau for the board in Rio de Janeiro. ",
        "Bill wants the slides by noon, so remind sam about the demo tomorrow. ",
        "Send the notes to Takeshi and Oksana before the trip to Tenerife. ",
        "Ask Hugo for the keys to the office in Montmartre. ",
        "Maya said the tests pass, but Jack told me the build is red again. ",
        "Book a hotel in Praha for the conference and a train to Warszawa after. ",
        "Email Mr Swift about the invoice and copy Dawn Ashworth. ",
        "Write a note for Priyanka about the hiking routes in Yosemite. ",
        "Plan a week in Tuscany with Chidi and Minjun in early June. ",
        "thanks maria, shorten this before the meeting in the UK office. ",
        "Harry needs a summary of the move to the USA by Friday. ",
    };
}

QStringList german() {
    return {
        "Schreib eine freundliche Antwort an die Bank wegen der Gebühren für das Konto im März. ",
        "Erkläre mir, wie man in Python eine Liste von Wörterbüchern nach einem Schlüssel sortiert. ",
        "Fasse die Notizen der Besprechung in fünf Punkten für die Geschäftsleitung zusammen. ",
        "Die Rose im Garten braucht mehr Wasser, und die Mark ist seit Jahren abgeschafft. ",
        "Wie kann ich die Ladezeit unserer Webseite auf mobilen Geräten halbieren? ",
        "Schreib einen kurzen Text für die Einladung zum Sommerfest der Abteilung. ",
        "Welche Fragen sollte ich im Vorstellungsgespräch für eine Stelle im Vertrieb stellen? ",
        "Erkläre den Unterschied zwischen einer Aktie und einer Anleihe in einfachen Worten. ",
        "Plane eine Woche für das Team mit zwei Workshops und einem freien Nachmittag. ",
        "Nutze Luigi für die Pipeline und schreib die Ergebnisse in die Datenbank. ",
        "Baue die Website mit Hugo und lege sie auf einen kleinen Server. ",
        "Ernst gemeint: wie teste ich eine Funktion, die das aktuelle Datum liest? ",
    };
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

void tagPrompts(benchmark::State& state, const QStringList& pool) {
    const LexiconNameTagger tagger(loaded().lexicon);
    const std::vector<QString> texts = prompts(pool);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tagger.nameTags(texts[next]));
        next = (next + 1) % texts.size();
    }
    state.counters["prompts"] = static_cast<double>(texts.size());
}

void gatePrompts(benchmark::State& state, const QStringList& pool) {
    NameTagger::setShared(std::make_shared<LexiconNameTagger>(loaded().lexicon));
    const std::vector<QString> texts = prompts(pool);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PromptCallbackSelector::passesPIIGate(texts[next]));
        next = (next + 1) % texts.size();
    }
    NameTagger::setShared(nullptr);
}

// The load of the compiled-in data, with its size: the resource, the loaded lexicon counted exactly,
// and what the first load of this process added to its resident set.
void BM_NameData(benchmark::State& state) {
    const Loaded& first = loaded();
    for (auto _ : state)
        benchmark::DoNotOptimize(NameLexicon::loadBuiltIn());
    QFile resource(QStringLiteral(":/tagging/names.txt"));
    state.counters["entries"] = static_cast<double>(first.lexicon->size());
    state.counters["resource_bytes"] = static_cast<double>(resource.size());
    state.counters["bytes_counted"] = static_cast<double>(first.lexicon->memoryBytes());
    state.counters["rss_growth_first_load"] = static_cast<double>(first.residentGrowth);
}

} // namespace

// Each iteration tags (or gates) one prompt of 1,000 characters.
BENCHMARK_CAPTURE(tagPrompts, english_without_names, englishWithoutNames())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(tagPrompts, english_with_names, englishWithNames())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(tagPrompts, german, german())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(gatePrompts, english_without_names, englishWithoutNames())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_NameData)->Unit(benchmark::kMillisecond)->Iterations(5);
