// What the popover's content costs on the GUI thread over a 60-day store of 200 prompts a day (9 of
// 10 scored, one analysis per day with its scores), two rewrites (the first-five card at 3 of 5)
// and one milestone waiting:
// - build: create the view, render it, lay it out and paint it once: a median under 30 ms, the
//   content's share of the popover's 50 ms open budget (the teaser alone makes eight store reads);
// - summon: render and paint a view already built, as each summon of the popover does (printed).
#include "bench/support/Timing.h"
#include "ui/design/AppAppearance.h"
#include "ui/menubar/PopoverContentView.h"
#include "ui/reports/WhatWeSeeTeaserView.h"

#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "recaps/MilestoneStore.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double buildBoundMs = 30;

struct History {
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/history.db"; }
};

// 60 days of 200 prompts, as the recap benchmark writes them, each day analysed with its scores.
const History& history() {
    static History* fixture = [] {
        auto* h = new History;
        {
            Database store(h->path());
            store.open();
            store.close();
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(h->path()).constData(), &db);
        executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
        executeSql(db, "BEGIN;");
        const char* lenses[] = {"information_management", "task_management", "breadth_of_approach",
                                "quantitative"};
        const QString text =
            QStringLiteral("Please compare these two approaches to caching and tell me which one "
                           "fits a read-heavy workload with occasional bulk writes.");
        const QDate today = QDateTime::currentDateTime().date();
        for (int day = 59; day >= 0; --day) {
            const QDate date = today.addDays(-day);
            const QDateTime start = date.startOfDay(QTimeZone::systemTimeZone());
            for (int i = 0; i < 200; ++i) {
                Statement insert(db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, "
                                     "assistance_kind) VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
                insert.bindText(1, Iso8601::velmor().string(start.addSecs(qint64(i) * 400 + 60)))
                    .bindText(2, text)
                    .bindText(3, text)
                    .bindInt(4, 120);
                insert.run();
                if (i % 10 == 0)
                    continue;
                const char* lens = lenses[(i + day) % 4];
                const int score = 1 + (i * 7 + day) % 5;
                Statement s(
                    db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, ?, 'because it weighs the options', ?);");
                s.bindInt64(1, sqlite3_last_insert_rowid(db))
                    .bindText(2, QLatin1String(lens))
                    .bindText(3, QStringLiteral(R"({"%1":%2})").arg(QLatin1String(lens)).arg(score));
                s.run();
            }
            if (day == 0)
                continue; // today is not analysed yet
            const QString scores = QStringLiteral(R"({"information_management":%1,"task_management":%2,)"
                                                  R"("breadth_of_approach":%3,"quantitative":%4})")
                                       .arg(1 + day % 5)
                                       .arg(1 + (day + 1) % 5)
                                       .arg(day < 8 ? 5 : 2)
                                       .arg(1 + (day + 3) % 5);
            Statement analysis(db,
                               "INSERT INTO daily_analyses (date, rubric_version, scores_json, prompt_count, "
                               "created_at) VALUES (?, 'v0.2', ?, 200, '2025-01-01T00:00:00.000Z');");
            analysis.bindText(1, date.toString("yyyy-MM-dd")).bindText(2, scores);
            analysis.run();
        }
        executeSql(db, "INSERT INTO rewrite_events (ts, measure, original_text, rewritten_text) VALUES "
                       "('2025-01-01T00:00:00.000Z', 'task_management', 'a', 'b'), "
                       "('2025-01-02T00:00:00.000Z', 'quantitative', 'a', 'b');");
        executeSql(db, "COMMIT;");
        sqlite3_close(db);
        return h;
    }();
    return *fixture;
}

struct Environment {
    Environment() {
        store.open();
        milestones.setPending({PendingMilestone::make(MilestoneKind::totalPrompts(1000), "2025-01-01")});
    }
    PopoverContentView::Dependencies dependencies() {
        PopoverContentView::Dependencies d;
        d.store = &store;
        d.milestones = &milestones;
        d.accessibility = accessibility;
        d.workspace = workspace;
        d.appearance = appearance;
        d.firstFive.defaults = &defaults;
        d.firstFive.analytics = &analytics;
        d.firstFive.config = &config;
        return d;
    }

    Database store{history().path()};
    UserDefaults defaults;
    MilestoneStore milestones{defaults, &store};
    Config config{Config::Values::compiledDefaults()};
    Analytics analytics{std::make_shared<RecordingAnalyticsClient>(), config};
    std::shared_ptr<ScriptedAccessibility> accessibility = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
};

Environment* environment = nullptr;

using BenchTiming::median;
using BenchTiming::milliseconds;

void paint(QWidget& view, QImage& canvas) {
    canvas.fill(Qt::transparent);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

void report(benchmark::State& state, const char* what, const std::vector<double>& samples, double bound) {
    const double mid = median(samples);
    state.counters["median_ms"] = mid;
    state.counters["slowest_ms"] = *std::max_element(samples.begin(), samples.end());
    if (bound > 0) {
        std::printf("%s: median %.2f ms (bound %.0f ms)\n", what, mid, bound);
        if (mid >= bound)
            state.SkipWithError("over its bound");
    } else {
        std::printf("%s: median %.2f ms\n", what, mid);
    }
}

void BM_BuildRenderAndPaint(benchmark::State& state) {
    QImage canvas(QSize(360, 600) * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PopoverContentView view(environment->dependencies());
        view.render();
        view.mainStack()->layout()->activate();
        paint(view, canvas);
        samples.push_back(milliseconds(timer));
        if (!view.whatWeSeeTeaser() || view.whatWeSeeTeaser()->isHidden())
            state.SkipWithError("the teaser has nothing to show");
    }
    report(state, "build, render, layout and first paint", samples, buildBoundMs);
}
BENCHMARK(BM_BuildRenderAndPaint)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RenderAndPaintABuiltView(benchmark::State& state) {
    QImage canvas(QSize(360, 600) * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    PopoverContentView view(environment->dependencies());
    view.render();
    paint(view, canvas);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view.render();
        view.mainStack()->layout()->activate();
        paint(view, canvas);
        samples.push_back(milliseconds(timer));
    }
    report(state, "render and paint of a built view (a summon)", samples, 0);
}
BENCHMARK(BM_RenderAndPaintABuiltView)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    auto appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();
    history();
    environment = new Environment;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete environment;
    return 0;
}
