// From an XTest press of the summon chord (Ctrl+Alt+M), and from an XTest click on the item in
// trayer's tray, to the end of the popover's first paint with its content: the X server's delivery,
// the hot-key reader or Qt's tray window, the summon (the on-demand gate reads a 60-day store whose
// today is analysed), the content's render over that store, the show and the paint. Target: median
// under 50 ms for each. Needs the test desktop: run it through tests/run-in-session.sh.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/XTestDriver.h"
#include "Platform/tray/testing/XTraySelection.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "recaps/MilestoneStore.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"
#include "ui/design/AppAppearance.h"
#include "ui/menubar/PopoverContentView.h"
#include "ui/menubar/PopoverController.h"
#include "ui/menubar/StatusPopoverWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t keyM = 58;
using SteadyClock = std::chrono::steady_clock;

// 12,000 prompts over the 60 days up to now, 9 of 10 scored, and today's analysis stored.
struct History {
    QTemporaryDir dir;
    std::unique_ptr<Database> store;
};

std::unique_ptr<History> theHistory;

History& history() {
    if (!theHistory) {
        auto h = std::make_unique<History>();
        const QString path = h->dir.path() + "/history.db";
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
            QStringLiteral("Compare these two caching approaches for a read-heavy workload.");
        for (int i = 0; i < 60 * 200; ++i) {
            Statement insert(
                db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                    "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
            insert.bindText(1, Iso8601::velmor().string(start.addSecs(qint64(i) * 432)))
                .bindText(2, text)
                .bindText(3, text)
                .bindInt(4, 64);
            insert.run();
            if (i % 10 != 0) {
                Statement score(
                    db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, 'task_management', 'because', '{\"task_management\":4}');");
                score.bindInt64(1, sqlite3_last_insert_rowid(db));
                score.run();
            }
        }
        executeSql(db, "COMMIT;");
        sqlite3_close(db);
        h->store = std::make_unique<Database>(path);
        h->store->open();
        h->store->upsertDailyAnalysis(PopoverController::todayLocalISO(), "v0.2", "{}", std::nullopt,
                                      QStringLiteral("Keep asking for the numbers."), std::nullopt, 200,
                                      std::nullopt, std::nullopt);
        theHistory = std::move(h);
    }
    return *theHistory;
}

// The controller over the store, the real hot keys and tray; trayer started and the item docked.
struct Desktop {
    Desktop() {
        // Clicks come faster than a double click here; a tray item does not take a double click for
        // a click, and a person does not click that fast.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
        appearance = std::make_shared<FakeAppearance>();
        Appearance::setShared(appearance);
        AppAppearance::startObserving();

        trayer.setStandardErrorFile(QProcess::nullDevice());
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                                "--height", "24", "--transparent", "false"});
        trayer.waitForStarted(5000);
        wait([this] { return selection.owner() != 0; }, 5000);

        Database& store = *history().store;
        PopoverController::Dependencies d;
        d.appearance = appearance;
        d.isProcessTrusted = [] { return true; };
        d.popoverOpened = [](const QString&) {};
        d.markCaptureEnabledIfFirst = [] {};
        d.analysis.hasCompletedAnalysis = [&store](const QString& day) {
            return store.hasCompletedAnalysis(day);
        };
        d.analysis.countUnassistedPromptsToday = [&store] { return store.countUnassistedPromptsToday(); };
        d.analysis.analyze = [](const QString&) {};
        // The content over the same store, with a milestone waiting and the first-five card showing.
        milestones.setPending({PendingMilestone::make(MilestoneKind::totalPrompts(1000), "2025-01-01")});
        d.makeContent = [this, &store] {
            PopoverContentView::Dependencies c;
            c.store = &store;
            c.milestones = &milestones;
            c.appearance = appearance;
            c.firstFive.defaults = &defaults;
            c.firstFive.analytics = &analytics;
            c.firstFive.config = &config;
            return std::make_unique<PopoverContentView>(std::move(c));
        };
        controller = std::make_unique<PopoverController>(std::move(d));
        content = controller->window()->content();

        const QRect panel(QGuiApplication::primaryScreen()->geometry().right() - 119, 0, 120, 24);
        wait([&] { return controller->trayIcon() && panel.contains(controller->trayIcon()->geometry()); },
             5000);
        QThread::msleep(300); // mapped and painted
        settle(50);
    }
    ~Desktop() {
        controller.reset();
        trayer.terminate();
        trayer.waitForFinished(2000);
    }

    static bool wait(const std::function<bool()>& done, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    static void settle(int ms) {
        wait([] { return false; }, ms);
    }

    bool docked() const { return controller && !controller->trayIcon()->geometry().isEmpty(); }

    // Milliseconds from `start` to the end of the content's first paint; negative when it never came.
    double timeToFirstPaint(const std::function<void()>& act) {
        QEventLoop loop;
        SteadyClock::time_point started;
        SteadyClock::time_point painted;
        bool seen = false;
        struct Filter : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && onPaint)
                    onPaint();
                return false;
            }
        } filter;
        filter.onPaint = [&] {
            if (seen)
                return;
            seen = true;
            // Once this paint has been drawn and flushed.
            QTimer::singleShot(0, &loop, [&] {
                painted = SteadyClock::now();
                loop.quit();
            });
        };
        content->installEventFilter(&filter);
        QTimer lost;
        lost.setSingleShot(true);
        QObject::connect(&lost, &QTimer::timeout, &loop, &QEventLoop::quit);
        started = SteadyClock::now();
        act();
        lost.start(2000);
        loop.exec();
        lost.stop();
        content->removeEventFilter(&filter);
        return seen ? std::chrono::duration<double, std::milli>(painted - started).count() : -1;
    }

    void closeAndSettle() {
        controller->closePopover();
        settle(20);
    }

    UserDefaults defaults;
    MilestoneStore milestones{defaults, &*history().store};
    Config config{Config::Values::compiledDefaults()};
    Analytics analytics{std::make_shared<RecordingAnalyticsClient>(), config};
    XTraySelection selection;
    QProcess trayer;
    std::shared_ptr<FakeAppearance> appearance;
    std::unique_ptr<PopoverController> controller;
    QWidget* content = nullptr;
    XTestDriver x;
};

std::unique_ptr<Desktop> theDesktop;

Desktop& desktop() {
    if (!theDesktop)
        theDesktop = std::make_unique<Desktop>();
    return *theDesktop;
}

void report(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    const double median = samples[samples.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    state.counters["max_ms"] = samples.back();
    state.counters["within_target"] = median < 50 ? 1 : 0;
    state.counters["opens"] = double(samples.size());
}

void BM_ChordToFirstPaint(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.x.available() || !d.controller) {
        state.SkipWithError("no test desktop (run through tests/run-in-session.sh)");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        d.x.key(XTestDriver::ControlL, true);
        d.x.key(XTestDriver::AltL, true);
        const double ms = d.timeToFirstPaint([&] { d.x.key(keyM, true); });
        d.x.key(keyM, false);
        d.x.key(XTestDriver::AltL, false);
        d.x.key(XTestDriver::ControlL, false);
        if (ms >= 0) {
            samples.push_back(ms);
            state.SetIterationTime(ms / 1000);
        } else {
            state.SetIterationTime(0);
        }
        d.closeAndSettle();
    }
    report(state, std::move(samples));
}
BENCHMARK(BM_ChordToFirstPaint)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_TrayClickToFirstPaint(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.x.available() || !d.controller || !d.docked()) {
        state.SkipWithError("the item was not docked in trayer (run through tests/run-in-session.sh)");
        return;
    }
    const QPoint icon = d.controller->trayIcon()->geometry().center();
    std::vector<double> samples;
    for (auto _ : state) {
        d.x.moveTo(icon.x(), icon.y());
        const double ms = d.timeToFirstPaint([&] { d.x.button(1, true); });
        d.x.button(1, false);
        if (ms >= 0) {
            samples.push_back(ms);
            state.SetIterationTime(ms / 1000);
        } else {
            state.SetIterationTime(0);
        }
        d.closeAndSettle();
    }
    report(state, std::move(samples));
}
BENCHMARK(BM_TrayClickToFirstPaint)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    QApplication application(argc, argv);
    // Preferences and the log in a folder of the run's own.
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Before the application goes.
    theDesktop.reset();
    theHistory.reset();
    return 0;
}
