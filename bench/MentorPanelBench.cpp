// The mentor's panel on the test desktop, as the shell wires it, over the chat fixture. Run inside
// tests/run-in-session.sh.
// - PressToLoadingPainted: from an XTest press of the chord to the end of the loading view's first
//   paint (the read of the focused field through AT-SPI included; target: median under 100 ms, an
//   action then feels instant).
// - RewriteUpdateToPainted: from update(rewrite) on the shown panel to the end of the rewrite view's
//   first paint (target: median under 16.7 ms, one frame).
// The end of a paint is when the event loop comes back after the view's paint event: the window's
// whole repaint and its flush to the X server are done by then.
#include "DesktopSupport.h"
#include "MentorServices.h"

#include "Platform/input/testing/XTestDriver.h"
#include "shell/LiveMentor.h"
#include "ui/design/AppAppearance.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/MentorRewriteView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t keyM = 58;

QApplication& app() {
    static int argc = 1;
    static char name[] = "MentorPanelBench";
    static char* argv[] = {name, nullptr};
    desktop::enterTestDisplay();
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Never destroyed: at exit Qt's clean-up would run after statics it relies on are gone.
    static QApplication* instance = [] {
        auto* made = new QApplication(argc, argv);
        AppAppearance::startObserving();
        return made;
    }();
    return *instance;
}

// Calls `done` once the widget's first paint is through.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> done) : done_(std::move(done)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && done_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [done = std::move(done_)] { done(); });
            done_ = nullptr;
        }
        return false;
    }

private:
    std::function<void()> done_;
};

struct NoEngine final : Runtime::CaptureEngine {
    void stop() override {}
    void clearWidgetCallbacks() override {}
};

void report(benchmark::State& state, const std::string& prefix, std::vector<double> ms) {
    state.counters[prefix + "_samples"] = double(ms.size());
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters[prefix + "_median_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "_p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    state.counters[prefix + "_max_ms"] = ms.back();
}

// Runs the event loop until `done` or `ms` pass.
bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

void BM_MentorPanel(benchmark::State& state) {
    app();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run through tests/run-in-session.sh");
        return;
    }
    desktop::ChatFixture fixture;
    if (!fixture.started() ||
        !fixture.command(QStringLiteral("set help me write a launch plan for the new app")) ||
        !fixture.command(QStringLiteral("focus prompt"))) {
        state.SkipWithError("the chat fixture did not start");
        return;
    }
    // Replies wait, so the loading view is what the press shows.
    MentorServices services({QStringLiteral("chat_fixture")}, std::chrono::milliseconds(150));
    if (!runUntil(
            [&] {
                const auto front = services.workspace->frontmostApplication();
                return front && front->processIdentifier == fixture.pid();
            },
            10000)) {
        state.SkipWithError("the chat fixture never came to the front");
        return;
    }
    NoEngine engine;
    LiveMentor mentor(engine, services.coordinator());
    FloatingMentorPanel& panel = mentor.panel();
    XTestDriver x;

    std::vector<double> pressToPaint, updateToPaint;
    const RewritePrompts::RewriteResult result{
        MentorServices::rewriteThrough(QStringLiteral("task_management")),
        QStringLiteral("Naming the steps lets the answer follow them.")};
    for (auto _ : state) {
        // The press: its latency, up to the loading view's first paint.
        QElapsedTimer pressed;
        bool loadingPainted = false;
        std::unique_ptr<FirstPaint> watch;
        QPointer<QWidget> watched;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* loading = qobject_cast<MentorLoadingView*>(panel.current());
            if (loading && loading != watched) {
                watched = loading;
                watch = std::make_unique<FirstPaint>(loading, [&] {
                    pressToPaint.push_back(pressed.nsecsElapsed() / 1e6);
                    loadingPainted = true;
                });
            }
        });
        poll.start();
        x.key(XTestDriver::ControlL, true);
        x.key(XTestDriver::ShiftL, true);
        pressed.start();
        x.key(keyM, true);
        x.sync();
        runUntil([&] { return loadingPainted; }, 2000);
        poll.stop();
        x.key(keyM, false);
        x.key(XTestDriver::ShiftL, false);
        x.key(XTestDriver::ControlL, false);
        x.sync();
        if (!loadingPainted || !panel.isVisible())
            continue;

        // The rewrite arriving: update() to the rewrite view's first paint.
        QElapsedTimer updated;
        bool rewritePainted = false;
        updated.start();
        panel.update(MentorPanel::State::rewrite(QStringLiteral("task_management"), result));
        FirstPaint rewriteWatch(panel.current(), [&] {
            updateToPaint.push_back(updated.nsecsElapsed() / 1e6);
            rewritePainted = true;
        });
        runUntil([&] { return rewritePainted; }, 2000);

        // Closed as the user would, and the session's requests left to end.
        panel.dismiss();
        runUntil([] { return false; }, 200);
    }
    report(state, "press_to_loading", pressToPaint);
    report(state, "update_to_rewrite", updateToPaint);
    mentor.stop();
}
BENCHMARK(BM_MentorPanel)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
