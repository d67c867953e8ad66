// What the thinking lab costs on the GUI thread, at 840 × 760 (the main window less its sidebar), over
// 12,000 scored prompts (60 days of 200) in an encrypted store and a file-backed preferences domain.
// Bounds, as medians:
// - reload() to the first painted page, resuming a round on step 3 of 7 and with no round stored:
//   under 100 ms each (past that a click on the section feels slow);
// - each reveal chart at 572 px (the narrowest card) from those facts, made and painted: under 8 ms;
// - a mix divider dragged 1 px a frame, the event and the page's repaint: under 16.7 ms (60 fps);
// - a guess to its painted reveal, the round's save included: under 100 ms; the save's share is
//   printed.
#include "bench/support/Timing.h"
#include "ui/design/AppAppearance.h"
#include "ui/lab/LabButton.h"
#include "ui/lab/MixDivider.h"
#include "ui/lab/ThinkingLabChartView.h"
#include "ui/lab/ThinkingLabMixControl.h"
#include "ui/lab/ThinkingLabView.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "lab/ThinkingLabRound.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace ThinkingLabComputer;

namespace {

const QSize labSize(840, 760);
constexpr int chartWidth = 572;
constexpr double pageBoundMs = 100;
constexpr double chartBoundMs = 8;
constexpr double frameBoundMs = 16.7;
constexpr int promptsPerDay = 200;
constexpr int days = 60;
const QDate lastDay(2025, 3, 14);
const char* roundKey = "pondrel.thinkingLab.round";

std::shared_ptr<FakeAppearance> appearance;

using BenchTiming::median;
using BenchTiming::milliseconds;

void report(benchmark::State& state, const std::string& what, const std::vector<double>& samples,
            double bound) {
    const double mid = median(samples);
    const double slowest = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    state.counters["median_ms"] = mid;
    state.counters["slowest_ms"] = slowest;
    std::printf("%s: median %.2f ms, slowest %.2f ms over %zu runs (bound %.1f ms): %s\n", what.c_str(), mid,
                slowest, samples.size(), bound, mid < bound ? "met" : "MISSED");
    std::fflush(stdout);
}

QString localInstant(const QDate& day, int secondsAfterEight) {
    return Iso8601::velmor().string(
        QDateTime(day, QTime(8, 0), QTimeZone::systemTimeZone()).addSecs(secondsAfterEight));
}

// The store's benchmark history (200 prompts a day between 08:00 and 20:00 for 60 days), every prompt
// scored.
void fillHistory(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
    executeSql(db, "BEGIN;");
    Statement prompt(db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                         "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
    Statement score(db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, ?, 'because it says what it needs', ?);");
    const char* dimensions[] = {"information_management", "task_management", "breadth_of_approach",
                                "quantitative"};
    for (int d = days - 1; d >= 0; --d) {
        const QDate day = lastDay.addDays(-d);
        for (int i = 0; i < promptsPerDay; ++i) {
            const QString text =
                QStringLiteral("Compare approach %1 with the others for a read-heavy workload "
                               "and say which fits occasional bulk writes.")
                    .arg(i);
            prompt.bindText(1, localInstant(day, i * 216))
                .bindText(2, text)
                .bindText(3, text)
                .bindInt(4, 100);
            prompt.run();
            prompt.reset();
            score.bindInt64(1, sqlite3_last_insert_rowid(db))
                .bindText(2, QString::fromLatin1(dimensions[i % 4]))
                .bindText(3, QStringLiteral("{\"breadth_of_approach\":%1,\"information_management\":%2,"
                                            "\"quantitative\":%3,\"task_management\":%4}")
                                 .arg(1 + (i + d) % 5)
                                 .arg(1 + (i / 5 + d) % 5)
                                 .arg(1 + (i / 25) % 5)
                                 .arg(1 + (i / 3) % 5));
            score.run();
            score.reset();
        }
    }
    executeSql(db, "COMMIT;");
    sqlite3_close(db);
}

Config::Values analyticsValues() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.example");
    return values;
}

// One lab over the history, shown at the main window's size, with stored rounds to go back to.
struct Lab {
    Lab()
        : database(dir.path() + "/history.db"), defaults(dir.path() + "/com.quorrin.velmorith.json"),
          analytics(std::make_shared<RecordingAnalyticsClient>(), config),
          view(
              defaults, [] { return now(); }, QTimeZone::systemTimeZone(), database, analytics),
          canvas(labSize, QImage::Format_ARGB32_Premultiplied) {
        database.open(); // schema
        database.close();
        fillHistory(database.fileURL());
        database.open();
        view.resize(labSize);
        view.show();
        QCoreApplication::processEvents();

        // A round played up to step `k` (0 = the mix question), stored as it stands.
        view.reload();
        rounds.push_back(storedRound());
        for (int k = 0; k < 2; ++k) {
            guess();
            view.showPage(view.state().viewIndex() + 1);
            rounds.push_back(storedRound());
        }
    }

    static QDateTime now() { return QDateTime(lastDay, QTime(21, 0), QTimeZone::systemTimeZone()); }

    QByteArray storedRound() const { return defaults.dataForKey(roundKey).value_or(QByteArray()); }
    void restore(int step) { defaults.set(roundKey, rounds.at(std::size_t(step))); }

    // Clicks the page's first answer ("Show me" on the mix page): the state saves the round.
    bool guess() {
        if (!view.content())
            return false;
        for (LabButton* b : view.content()->findChildren<LabButton*>())
            if (b->isEnabled() && b->isVisibleTo(&view)) {
                b->click();
                return true;
            }
        return false;
    }

    void paint() {
        QCoreApplication::processEvents();
        canvas.fill(Qt::transparent);
        view.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }

    QTemporaryDir dir;
    Database database;
    UserDefaults defaults;
    Config config{analyticsValues()};
    Analytics analytics;
    ThinkingLabView view;
    QImage canvas;
    std::vector<QByteArray> rounds;
};

std::unique_ptr<Lab> instance;

Lab& lab() {
    if (!instance)
        instance = std::make_unique<Lab>();
    return *instance;
}

// arg 0: no round stored (a new one starts on the mix question); arg 2: a round resumed on step 3.
void BM_ReloadToFirstPaint(benchmark::State& state) {
    Lab& l = lab();
    const int step = int(state.range(0));
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        if (step == 0)
            l.defaults.remove(roundKey);
        else
            l.restore(step);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        l.view.reload();
        l.paint();
        samples.push_back(milliseconds(timer));
        if (l.view.state().viewIndex() != step ||
            l.view.page().kind != ThinkingLabState::Page::Kind::question)
            state.SkipWithError("the reload did not open the expected question");
    }
    report(state, step == 0 ? "reload, no round stored" : "reload, a round resumed on step 3", samples,
           pageBoundMs);
}
BENCHMARK(BM_ReloadToFirstPaint)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(30);

// For reference, the parts of a reload: the store's read alone, and the round's load from the domain.
void BM_ReloadParts(benchmark::State& state) {
    Lab& l = lab();
    l.restore(2);
    std::vector<double> reads;
    std::vector<double> loads;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(l.database.scoredPromptsForLab());
        reads.push_back(milliseconds(timer));
        timer.restart();
        benchmark::DoNotOptimize(ThinkingLabRound::load(l.defaults));
        loads.push_back(milliseconds(timer));
    }
    state.counters["read_ms"] = median(reads);
    state.counters["load_ms"] = median(loads);
    std::printf("  reload's parts: the store's read %.2f ms, the round's load %.2f ms (medians)\n",
                median(reads), median(loads));
    std::fflush(stdout);
}
BENCHMARK(BM_ReloadParts)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Chart(benchmark::State& state) {
    Lab& l = lab();
    l.restore(0);
    l.view.reload();
    const Step step = allSteps.at(std::size_t(state.range(0)));
    const Facts& facts = *l.view.state().facts();
    const Answer answer =
        step == Step::mix ? Answer::makeMix({{Lens::im, 40}, {Lens::tm, 30}, {Lens::bo, 20}, {Lens::q, 10}})
                          : Answer::makeLens(Lens::im);
    QImage canvas(chartWidth, 600, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ThinkingLabChartView chart(
            ThinkingLabChartView::forStep(step, facts, answer, QTimeZone::systemTimeZone()));
        chart.resize(chartWidth, chart.chartHeight());
        chart.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        samples.push_back(milliseconds(timer));
    }
    static const char* names[] = {"mix", "grammar", "ceiling", "pairs", "strength", "rhythm", "session"};
    report(state, std::string("chart, ") + names[state.range(0)], samples, chartBoundMs);
}
BENCHMARK(BM_Chart)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DragDivider(benchmark::State& state) {
    Lab& l = lab();
    l.restore(0);
    l.view.reload();
    l.paint();
    ThinkingLabMixControl* control = l.view.mixControl();
    if (!control || control->handles().isEmpty()) {
        state.SkipWithError("no mix control");
        return;
    }
    MixDivider* handle = control->handles().front();
    QWidget* window = handle->window();
    // In window coordinates: the divider moves under the pointer as it follows it.
    const auto send = [handle, window](QEvent::Type type, QPointF inWindow, Qt::MouseButton button,
                                       Qt::MouseButtons held) {
        QMouseEvent event(type, handle->mapFrom(window, inWindow), inWindow, window->mapToGlobal(inWindow),
                          button, held, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    std::vector<double> frames;
    for (auto _ : state) {
        control->moveBoundary(1, 25);
        l.paint();
        const QPointF local = handle->mapTo(window, QRectF(handle->rect()).center());
        send(QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
        // Right 1 px a frame across a fifth of the bar (from 25% towards 45%, inside its range), then back.
        const int reach = int(control->trackWidth() / 5);
        for (int dx = 1; dx <= 2 * reach; ++dx) {
            const int offset = dx <= reach ? dx : 2 * reach - dx;
            QElapsedTimer frame;
            frame.start();
            send(QEvent::MouseMove, local + QPointF(offset, 0), Qt::NoButton, Qt::LeftButton);
            l.paint();
            frames.push_back(milliseconds(frame));
        }
        send(QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
    }
    if (control->boundaries()[1] != 25)
        state.SkipWithError("the drag did not come back to where it started");
    report(state, "divider drag, a frame", frames, frameBoundMs);
}
BENCHMARK(BM_DragDivider)->Unit(benchmark::kMillisecond)->Iterations(3);

// A guess on the grammar question (step 2): the state saves the round and the reveal is laid out and
// painted in place.
void BM_GuessToReveal(benchmark::State& state) {
    Lab& l = lab();
    std::vector<double> samples;
    std::vector<double> saves;
    for (auto _ : state) {
        state.PauseTiming();
        l.restore(1);
        l.view.reload();
        l.paint();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const bool guessed = l.guess();
        l.paint();
        samples.push_back(milliseconds(timer));
        state.PauseTiming();
        if (!guessed || l.view.page().kind != ThinkingLabState::Page::Kind::answered)
            state.SkipWithError("the guess showed no reveal");
        // The same save again, alone, for its share of the guess.
        QElapsedTimer save;
        save.start();
        l.view.state().round()->save(l.defaults);
        saves.push_back(milliseconds(save));
        state.ResumeTiming();
    }
    report(state, "guess to painted reveal", samples, pageBoundMs);
    const double share = median(samples) > 0 ? median(saves) / median(samples) : 0;
    state.counters["save_ms"] = median(saves);
    state.counters["save_share"] = share;
    std::printf("  of which the round's save: median %.2f ms (%.0f%%)\n", median(saves), share * 100);
    std::fflush(stdout);
}
BENCHMARK(BM_GuessToReveal)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    instance.reset(); // its widgets go before the application
    appearance.reset();
    return 0;
}
