// From a click on Share to the share menu's aboutToShow, for the expanded wall's Share and the
// popover's day share: the cohort context (the share service and the cohort service answer from a
// loopback fake), the preview card on the GUI thread, the post (not awaited) and the still wall of
// 1080 × 1350 on a worker, then the caption and the menu. Target: median under 300 ms for each, over
// a store of 60 days of 200 prompts. Offscreen; no desktop needed.
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Config.h"
#include "services/CohortClient.h"
#include "sharing/BaselineComputer.h"
#include "sharing/ShareLandingClient.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"
#include "support/FakePondrelService.h"
#include "ui/menubar/PopoverController.h"
#include "ui/menubar/PopoverShare.h"
#include "ui/sharing/ExpandWallContentView.h"
#include "ui/sharing/ExpandWindowController.h"
#include "ui/sharing/PrimaryActionButton.h"
#include "ui/sharing/SharePicker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double boundMs = 300;

// The real share menu, timed: the clock stops when it is about to show.
class TimedShareSheet final : public ShareSheet {
public:
    void present(const ShareItem& item, const ShareAnchor& anchor) override {
        auto* picker = new SharePicker(item);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(picker, &QMenu::aboutToShow, [this] { shown = true; });
        picker->popupAt(anchor);
        picker->close();
    }
    bool shown = false;
};

struct Environment {
    Environment() {
        Config::Values values = service.configValues();
        config = std::make_unique<Config>(values);
        client = std::make_unique<ShareLandingClient>(*config, HttpTransport::shared());
        CohortClient::Dependencies cohortDeps;
        cohortDeps.config = config.get();
        cohort = std::make_unique<CohortClient>(cohortDeps);
        service.script(
            "GET", "/cohort/percentile",
            FakePondrelService::data(QJsonObject{{"cohortSize", 300}, {"percentile", 12}, {"dim", "task"}}));
        buildStore();
        WallShareRenderer::Testing::Hooks hooks;
        const QString folder = output.path();
        hooks.folder = [folder] { return folder; };
        WallShareRenderer::Testing::install(hooks);
    }

    // 12,000 prompts over the 60 days up to now, 9 of 10 scored.
    void buildStore() {
        const QString path = home.path() + "/history.db";
        {
            Database schema(path);
            schema.open();
            schema.close();
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
        executeSql(db, "BEGIN;");
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
        const char* dims[] = {"task_management", "information_management", "breadth_of_approach",
                              "quantitative"};
        for (int i = 0; i < 60 * 200; ++i) {
            Statement insert(
                db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                    "VALUES (?, 'com.openai.chat', 'a prompt', 'a prompt', 8, 'none');");
            insert.bindText(1, Iso8601::velmor().string(start.addSecs(qint64(i) * 432)));
            insert.run();
            if (i % 10 != 0) {
                const QString dim = QString::fromLatin1(dims[i % 4]);
                Statement score(
                    db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, ?, 'because', ?);");
                score.bindInt64(1, sqlite3_last_insert_rowid(db))
                    .bindText(2, dim)
                    .bindText(3, QStringLiteral("{\"%1\":%2}").arg(dim).arg(2 + i % 4));
                score.run();
            }
        }
        executeSql(db, "COMMIT;");
        sqlite3_close(db);
        store = std::make_unique<Database>(path);
        store->open();
    }

    ShareServices services() {
        ShareServices s;
        s.store = store.get();
        s.config = config.get();
        s.client = client.get();
        s.sheet = sheet;
        s.alert = [this](const ShareAlert&) { failed = true; };
        s.resolveShareContext = [this](const QList<TileCanvas::Tile>& tiles, const QString& isoDate) {
            return BaselineComputer::resolveShareContext(tiles, isoDate, {store.get(), cohort.get()});
        };
        return s;
    }

    // Runs the event loop until the menu is about to show (or a failure); the milliseconds taken.
    double timeUntilMenu(const std::function<void()>& click) {
        sheet->shown = false;
        failed = false;
        QElapsedTimer timer;
        timer.start();
        click();
        while (!sheet->shown && !failed && timer.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        client->waitForBackgroundWork();
        for (const QString& name : QDir(output.path()).entryList(QDir::Files))
            QFile::remove(output.filePath(name));
        return sheet->shown ? ms : -1;
    }

    QTemporaryDir home;
    QTemporaryDir output;
    FakePondrelService service;
    std::unique_ptr<Config> config;
    std::unique_ptr<ShareLandingClient> client;
    std::unique_ptr<CohortClient> cohort;
    std::unique_ptr<Database> store;
    std::shared_ptr<TimedShareSheet> sheet = std::make_shared<TimedShareSheet>();
    bool failed = false;
};

Environment* environment = nullptr;

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

void report(benchmark::State& state, const char* what, const std::vector<double>& samples) {
    if (std::any_of(samples.begin(), samples.end(), [](double ms) { return ms < 0; })) {
        state.SkipWithError("a share did not reach its menu");
        return;
    }
    const double mid = median(samples);
    state.counters["median_ms"] = mid;
    state.counters["slowest_ms"] = *std::max_element(samples.begin(), samples.end());
    std::printf("%s: median %.1f ms (bound %.0f ms)\n", what, mid, boundMs);
    if (mid >= boundMs)
        state.SkipWithError("over its bound");
}

void BM_ExpandWindowShare(benchmark::State& state) {
    ExpandWindowController::Dependencies d;
    d.sharing = environment->services();
    UserDefaults defaults;
    d.defaults = &defaults;
    ExpandWindowController window(ExpandWindowController::todayISODate(), std::move(d));
    window.present();
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = environment->timeUntilMenu([&] { window.wallContent()->shareButton()->click(); });
        samples.push_back(ms);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
    }
    report(state, "expand window: Share to the menu", samples);
}
BENCHMARK(BM_ExpandWindowShare)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

void BM_PopoverDayShare(benchmark::State& state) {
    PopoverShare::Dependencies d;
    d.sharing = environment->services();
    d.anchor = [](const std::optional<QRect>&) { return std::optional<ShareAnchor>(ShareAnchor{QRect(1000, 0, 24, 24)}); };
    PopoverShare share(std::move(d));
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms =
            environment->timeUntilMenu([&] { share.performShareFromPopover(ShareFormat::png); });
        samples.push_back(ms);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
    }
    report(state, "popover: day share to the menu", samples);
}
BENCHMARK(BM_PopoverDayShare)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    environment = new Environment;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WallShareRenderer::Testing::reset();
    delete environment;
    return 0;
}
