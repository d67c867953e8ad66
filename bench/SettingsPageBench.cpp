// What opening the Settings section costs on the GUI thread, at 840 × 760 (the main window less its
// sidebar), over a store of 60 days of 200 prompts a day with a rewrite every tenth prompt.
// Bound: the first opening (a new page is built, laid out and its first frame rendered), a median
// under 150 ms, past which a click reads as lag. Also printed: a later opening of the kept page
// (refresh() and a frame).
#include "bench/support/Timing.h"
#include "ui/design/AppAppearance.h"
#include "ui/panels/SettingsPanelView.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/FakePasteboard.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Config.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QSize pageSize(840, 760);
constexpr double firstOpeningBoundMs = 150;

std::shared_ptr<FakeAppearance> appearance;
Database* store = nullptr;
FakePasteboard* pasteboard = nullptr;

using BenchTiming::median;
using BenchTiming::milliseconds;

void report(benchmark::State& state, const char* what, const std::vector<double>& frames, double bound) {
    const double mid = median(frames);
    const double slowest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["median_ms"] = mid;
    state.counters["slowest_ms"] = slowest;
    if (bound > 0)
        std::printf("%s: median %.2f ms, slowest %.2f ms over %zu runs (bound %.0f ms): %s\n", what, mid,
                    slowest, frames.size(), bound, mid < bound ? "met" : "MISSED");
    else
        std::printf("%s: median %.2f ms, slowest %.2f ms over %zu runs\n", what, mid, slowest, frames.size());
    std::fflush(stdout);
}

// 12,000 prompts over 60 days, 9 of 10 scored, and 1,200 rewrites (a few of them today).
void writeHistory(const QString& path) {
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
    const QString text =
        QStringLiteral("Please compare these two approaches to caching and tell me which one "
                       "fits a read-heavy workload with occasional bulk writes.");
    for (int i = 0; i < 60 * 200; ++i) {
        const QString ts = Iso8601::velmor().string(start.addSecs(qint64(i) * 432));
        Statement insert(db,
                         "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                         "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
        insert.bindText(1, ts).bindText(2, text).bindText(3, text).bindInt(4, 120);
        insert.run();
        if (i % 10 != 0) {
            Statement s(db,
                        "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, 'task_management', 'because', '{\"task_management\":4}');");
            s.bindInt64(1, sqlite3_last_insert_rowid(db));
            s.run();
        } else {
            Statement r(db, "INSERT INTO rewrite_events (ts, measure, original_text, rewritten_text) "
                            "VALUES (?, 'task_management', ?, ?);");
            r.bindText(1, ts).bindText(2, text).bindText(3, text);
            r.run();
        }
    }
    executeSql(db, "COMMIT;");
    sqlite3_close(db);
}

SettingsPanelView::Services services() {
    SettingsPanelView::Services s;
    s.store = store;
    s.pasteboard = pasteboard;
    s.currentVersionDisplay = [] { return QStringLiteral("v1.4.2 (57)"); };
    s.autoInstallEnabled = [] { return true; };
    s.betaChannelEnabled = [] { return false; };
    s.openURL = [](const QUrl&) { return true; };
    s.alert = [](const QString&, const QString&) {};
    return s;
}

void renderPage(QWidget& page, QImage& canvas) {
    canvas.fill(Qt::transparent);
    page.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

void BM_FirstOpening(benchmark::State& state) {
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<SettingsPanelView>(services());
        page->resize(pageSize);
        page->refresh(); // the section's visit
        page->show();
        QCoreApplication::processEvents();
        renderPage(*page, canvas);
        runs.push_back(milliseconds(timer));
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, "first opening (a new page to its first frame)", runs, firstOpeningBoundMs);
}
BENCHMARK(BM_FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_Reopening(benchmark::State& state) {
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    SettingsPanelView page(services());
    page.resize(pageSize);
    page.show();
    QCoreApplication::processEvents();
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        page.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        page.refresh();
        page.show();
        QCoreApplication::processEvents();
        renderPage(page, canvas);
        runs.push_back(milliseconds(timer));
    }
    report(state, "reopening (refresh() of the kept page and a frame)", runs, 0);
}
BENCHMARK(BM_Reopening)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    UserDefaults::reloadSharedForTesting();
    appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();
    Workspace::install(std::make_shared<ScriptedWorkspace>());
    const QString path = home.path() + QStringLiteral("/history.db");
    writeHistory(path);
    Database history(path);
    history.open();
    store = &history;
    FakePasteboard clipboard;
    pasteboard = &clipboard;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    store = nullptr;
    pasteboard = nullptr;
    history.close();
    appearance.reset();
    return 0;
}
