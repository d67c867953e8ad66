// The daily analysis of a 200- and a 400-prompt day, every prompt already scored, on a SQLCipher
// file in a temporary folder, the scoring and cohort services answering at once from a scripted
// transport. Alternating with it in the same loop: the writes the analysis must make anyway (one
// score per prompt and the day's row), alone. Targets: local_ms / writes_ms <= 1.5, and the
// 400-prompt day within 2.2 times the 200-prompt one. It runs at launch and on wake, while capture
// waits on the store's queue.
#include "Platform/foundation/Paths.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"
#include "Platform/tagging/LexiconNameTagger.h"
#include "analysis/Analyzer.h"
#include "core/Config.h"
#include "services/AccessTokenSource.h"
#include "services/CohortClient.h"
#include "services/PondrelLlmClient.h"
#include "store/Database.h"
#include "telemetry/AnalysisHealthTelemetry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString day = QStringLiteral("2025-03-14");
const QStringList measures{"information_management", "task_management", "breadth_of_approach",
                           "quantitative"};

class FixedToken final : public AccessTokenSource {
public:
    std::optional<QString> validAccessToken() override { return QStringLiteral("token"); }
    bool forceRefreshAccessToken() override { return true; }
};

HttpResponse answer(const HttpRequest& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString operation = body.value("operation").toString();
    QJsonObject content;
    if (operation == "rollup")
        content =
            QJsonObject{{"focus_dimension", "task_management"},
                        {"strength_dimension", "information_management"},
                        {"callback_prompt_index", 3},
                        {"callback_rationale", "Names the goal first."},
                        {"rewrite_prompt_index", 5},
                        {"rewrite_rewritten", "Compare the two caches on read latency and cost."},
                        {"rewrite_explanation", "A measure makes the answer checkable."},
                        {"growth_examples",
                         QJsonObject{{"quantitative", QJsonObject{{"prompt_index", 7},
                                                                  {"rewritten", "Add the expected load."},
                                                                  {"explanation", "Numbers ground it."}}}}},
                        {"notes_internal", "steady day"}};
    else if (operation == "coach")
        content = QJsonObject{{"headline", "Lead with the outcome you need."}};
    const QByteArray reply = QJsonDocument(QJsonObject{{"data", QJsonObject{{"content", content}}}}).toJson();
    return ScriptedHttpTransport::reply(200, reply, {{"Content-Type", "application/json"}});
}

// One store with one day of `count` scored prompts, and the services the analysis talks to.
struct Day {
    explicit Day(int count) {
        store.open();
        const QDateTime start =
            QDateTime(QDate::fromString(day, Qt::ISODate), QTime(8, 0), QTimeZone::systemTimeZone());
        const QString text =
            QStringLiteral("Please compare these two approaches to caching and tell me which "
                           "one fits a read-heavy workload with occasional bulk writes.");
        for (int i = 0; i < count; ++i) {
            const QString ts = start.addSecs(i * 60).toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
            const std::int64_t id = store.insertPrompt(ts, "com.openai.chat", text, text, "none");
            const QString measure = measures[i % 4];
            QMap<QString, int> scores;
            for (int m = 0; m < 4; ++m)
                scores.insert(measures[m], (i + m) % 5 + 1);
            store.setTopDimension(id, measure, QStringLiteral("because"), scores);
            rows.append({id, measure, scores});
        }
        services.store = &store;
        services.client = &client;
        services.cohort = &cohort;
    }

    // The writes alone: the analysis's per-prompt score writes and the day's row.
    void writesAlone() {
        for (const auto& row : rows)
            store.setTopDimension(row.id, row.measure, QStringLiteral("because"), row.scores);
        store.upsertDailyAnalysis(
            day, "v0.2",
            R"({"breadth_of_approach":3,"information_management":3,"quantitative":3,"task_management":3})",
            QStringLiteral("task_management"), QStringLiteral("Lead with the outcome you need."),
            QStringLiteral("steady day"), static_cast<int>(rows.size()), std::nullopt, std::nullopt);
    }

    struct Row {
        std::int64_t id;
        QString measure;
        QMap<QString, int> scores;
    };

    QTemporaryDir dir;
    Database store{dir.path() + "/store.db"};
    std::shared_ptr<ScriptedHttpTransport> transport = std::make_shared<ScriptedHttpTransport>(answer);
    FixedToken tokens;
    AnalysisHealthTelemetry health{[] {
                                       return AnalyticsConsent::Snapshot{false, 1};
                                   },
                                   [] { return QDateTime::currentDateTimeUtc(); }};
    PondrelLlmClient client{transport, tokens, [] { return QStringLiteral("https://scoring.invalid"); },
                            health};
    Config config{[] {
        Config::Values values = Config::Values::compiledDefaults();
        values.cohortApiBaseURL = QStringLiteral("https://cohort.invalid/");
        return values;
    }()};
    CohortClient cohort{CohortClient::Dependencies{&config, transport}};
    Analyzer::ScoringServices services;
    QList<Row> rows;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double millisecondsOf(const std::function<void()>& work) {
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

struct Figures {
    double localMs = 0;
    double writesMs = 0;
};
std::map<int, Figures> figures;

// Both days in the same loop, so that the load of a shared machine (the writes wait for the disk)
// weighs on both sides of each comparison alike.
void BM_DailyAnalysis(benchmark::State& state) {
    std::map<int, std::unique_ptr<Day>> days;
    std::map<int, std::vector<double>> local, writes;
    for (int count : {200, 400})
        days[count] = std::make_unique<Day>(count);
    for (auto _ : state) {
        for (auto& [count, fixture] : days) {
            Day& d = *fixture;
            local[count].push_back(millisecondsOf([&] {
                benchmark::DoNotOptimize(Analyzer::analyze(day, GreetingHeadline::Mode::morning, d.services));
            }));
            writes[count].push_back(millisecondsOf([&] { d.writesAlone(); }));
            state.PauseTiming();
            d.cohort.waitForBackgroundWork();
            QCoreApplication::processEvents(); // the analysis's main-thread reports
            state.ResumeTiming();
        }
    }
    for (int count : {200, 400}) {
        Figures& f = figures[count];
        f.localMs = median(local[count]);
        f.writesMs = median(writes[count]);
        const bool small = count == 200;
        state.counters[small ? "local_ms_200" : "local_ms_400"] = f.localMs;
        state.counters[small ? "writes_ms_200" : "writes_ms_400"] = f.writesMs;
        state.counters[small ? "ratio_200" : "ratio_400"] = f.writesMs > 0 ? f.localMs / f.writesMs : 0;
    }
    state.counters["scaling"] = figures[200].localMs > 0 ? figures[400].localMs / figures[200].localMs : 0;
}
BENCHMARK(BM_DailyAnalysis)->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    // The program analyses a day on a worker, which waits for the name data; here the analysis runs
    // on the main thread, where the privacy gate would withhold every prompt until the data is there.
    if (const auto tagger = std::dynamic_pointer_cast<const LexiconNameTagger>(NameTagger::shared()))
        (void)tagger->lexicon();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [count, f] : figures)
        std::printf("%d prompts: local_ms=%.3f writes_ms=%.3f ratio=%.3f (target <= 1.5)\n", count, f.localMs,
                    f.writesMs, f.writesMs > 0 ? f.localMs / f.writesMs : 0);
    if (figures.count(200) && figures[200].localMs > 0)
        std::printf("400 / 200 prompts: %.3f (target <= 2.2)\n", figures[400].localMs / figures[200].localMs);
    return 0;
}
