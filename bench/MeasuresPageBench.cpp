// What the Measures page costs on the GUI thread, at 840 × 760 (the main window less its sidebar).
// Bounds: building, laying out and rendering its first frame, a median under 100 ms (a click on the
// section that feels instant); a flick through the deck's cards, 40 px horizontal wheel steps 16 ms
// apart from the first card past the last, then the settle and the snap, each frame (one step and a
// render of the page) a median under 16.7 ms (60 frames a second). The slowest frame is printed.
#include "bench/support/Timing.h"
#include "ui/design/AppAppearance.h"
#include "ui/reports/MeasureScienceDeck.h"
#include "ui/reports/MeasuresExplainerView.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Paths.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QSize pageSize(840, 760);
constexpr double firstFrameBoundMs = 100;
constexpr double frameBoundMs = 16.7;
constexpr int stepPixels = 40;
constexpr int stepIntervalMs = 16;

std::shared_ptr<FakeAppearance> appearance;

using BenchTiming::median;
using BenchTiming::milliseconds;

void renderPage(QWidget& page, QImage& canvas) {
    canvas.fill(Qt::transparent);
    page.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

void report(benchmark::State& state, const char* what, const std::vector<double>& frames, double bound) {
    const double mid = median(frames);
    const double slowest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["median_ms"] = mid;
    state.counters["slowest_ms"] = slowest;
    state.counters["frames"] = double(frames.size());
    std::printf("%s: median %.2f ms, slowest %.2f ms over %zu frames (bound %.1f ms): %s\n", what, mid,
                slowest, frames.size(), bound, mid < bound ? "met" : "MISSED");
    std::fflush(stdout);
}

void BM_FirstFrame(benchmark::State& state) {
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<MeasuresExplainerView>();
        page->resize(pageSize);
        page->show();
        QCoreApplication::processEvents(); // layout requests and the deck's first placement
        renderPage(*page, canvas);
        frames.push_back(milliseconds(timer));
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, "first frame", frames, firstFrameBoundMs);
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FlickThroughTheDeck(benchmark::State& state) {
    MeasuresExplainerView page;
    page.resize(pageSize);
    page.show();
    QCoreApplication::processEvents();
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    MeasureScienceDeck* deck = page.deck();
    QWidget* viewport = deck->carousel()->viewport();
    QScrollBar* bar = deck->carousel()->horizontalScrollBar();
    const QPoint at = viewport->rect().center();
    // The wheel's angle that moves the bar 40 px (three lines of its single step per 120).
    const int angle = -120 * stepPixels / (QApplication::wheelScrollLines() * bar->singleStep());
    const int past = bar->maximum();
    std::vector<double> steps;
    std::vector<double> settling;
    int restedOn = -1;
    QObject::connect(deck, &MeasureScienceDeck::moveFinished, deck, [&](int index) { restedOn = index; });
    for (auto _ : state) {
        deck->go(0, false);
        while (deck->isSnapping() || bar->value() != 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        restedOn = -1;
        QElapsedTimer clock;
        clock.start();
        qint64 nextStep = 0;
        bool flicking = true;
        // Steps until the last card is in, then frames until the deck has settled and snapped.
        while (restedOn < 0) {
            while (clock.elapsed() < nextStep) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                QThread::usleep(200);
            }
            nextStep += stepIntervalMs;
            QElapsedTimer frame;
            frame.start();
            if (flicking) {
                QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(angle, 0), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &wheel);
            }
            QCoreApplication::processEvents();
            renderPage(page, canvas);
            (flicking ? steps : settling).push_back(milliseconds(frame));
            if (bar->value() >= past)
                flicking = false;
        }
        if (restedOn != int(deck->guides().size()) - 1)
            state.SkipWithError("the flick did not come to rest on the last card");
    }
    std::vector<double> all = steps;
    all.insert(all.end(), settling.begin(), settling.end());
    report(state, "flick: wheel steps", steps, frameBoundMs);
    report(state, "flick: every frame (steps, settle and snap)", all, frameBoundMs);
}
BENCHMARK(BM_FlickThroughTheDeck)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();
    Workspace::install(std::make_shared<ScriptedWorkspace>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    appearance.reset();
    return 0;
}
