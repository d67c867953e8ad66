// The onboarding window on the test desktop: construction and present() to the end of its first
// paint (target: median of 30 under 150 ms), and an XTest Ctrl+Shift+M on the demo's sample to the
// end of the paint that shows its rewrite (target: median of 30 under 16.7 ms, one frame). Run it
// through tests/run-in-session.sh.
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/XTestDriver.h"
#include "Platform/tray/testing/FakeTrayHostWatch.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "ui/design/AppAppearance.h"
#include "ui/onboarding/DemoScreen.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t keyM = 58;

// Notes the first paint of a widget.
class PaintSeen final : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until `painted` holds once a pass has returned (the pass that paints
// finishes the whole frame); the milliseconds since `clock` started, or -1 after 2 s.
double untilPainted(const QElapsedTimer& clock, const PaintSeen& painted) {
    while (clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (painted.seen)
            return double(clock.nsecsElapsed()) / 1e6;
    }
    return -1;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Services {
    Services() {
        appearance = std::make_shared<FakeAppearance>();
        Appearance::setShared(appearance);
        AppAppearance::startObserving();
    }
    OnboardingWindow::Dependencies dependencies() {
        OnboardingWindow::Dependencies d;
        d.defaults = &defaults;
        d.signedIn = [] { return false; };
        d.accessibility = accessibility;
        d.workspace = workspace;
        d.trayHosts = trayHosts;
        d.wayland = [] { return false; };
        d.rewriteService.rewrite = [](const QString&, const QString&, const QString&, CoachingVoice) {
            return RewritePrompts::RewriteResult{};
        };
        return d;
    }
    std::shared_ptr<FakeAppearance> appearance;
    UserDefaults defaults;
    std::shared_ptr<ScriptedAccessibility> accessibility = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FakeTrayHostWatch> trayHosts = std::make_shared<FakeTrayHostWatch>();
};

Services& services() {
    static Services* s = new Services;
    return *s;
}

void report(benchmark::State& state, std::vector<double> samples, double target) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    const double median = samples[samples.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = samples.back();
    state.counters["within_target"] = median < target ? 1 : 0;
    state.counters["samples"] = double(samples.size());
}

void BM_ConstructAndPresentToFirstPaint(benchmark::State& state) {
    Services& s = services();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        PaintSeen painted;
        clock.start();
        auto window = std::make_unique<OnboardingWindow>(s.dependencies());
        window->installEventFilter(&painted);
        window->present();
        const double ms = untilPainted(clock, painted);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (ms >= 0)
            samples.push_back(ms);
        window->removeEventFilter(&painted);
        window.reset();
        settle(30);
    }
    report(state, std::move(samples), 150);
}
BENCHMARK(BM_ConstructAndPresentToFirstPaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ChordToRewritePaint(benchmark::State& state) {
    XTestDriver x;
    if (!x.available()) {
        state.SkipWithError("no test desktop (run through tests/run-in-session.sh)");
        return;
    }
    Services& s = services();
    auto window = std::make_unique<OnboardingWindow>(s.dependencies());
    window->present();
    settle(300);
    window->activateWindow();
    settle(200);
    std::vector<double> samples;
    for (auto _ : state) {
        window->render(OnboardingScreen::demo); // the sample again, the card hidden
        settle(60);
        DemoScreen* demo = window->demoScreen();
        PaintSeen painted;
        demo->rewriteCard()->installEventFilter(&painted);
        x.key(XTestDriver::ControlL, true);
        x.key(XTestDriver::ShiftL, true);
        x.sync();
        settle(20);
        QElapsedTimer clock;
        clock.start();
        x.key(keyM, true);
        x.sync();
        const double ms = untilPainted(clock, painted);
        x.key(keyM, false);
        x.key(XTestDriver::ShiftL, false);
        x.key(XTestDriver::ControlL, false);
        x.sync();
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (ms >= 0)
            samples.push_back(ms);
        if (demo)
            demo->rewriteCard()->removeEventFilter(&painted);
    }
    report(state, std::move(samples), 16.7);
    window.reset();
}
BENCHMARK(BM_ChordToRewritePaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    QApplication application(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
