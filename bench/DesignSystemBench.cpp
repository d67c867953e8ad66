// What an appearance change and a card-heavy window cost on the GUI thread. Bounds: a scheme switch
// with 2,000 registered widgets (reapply and repaint) within 16 ms, one frame; repainting 100
// shadowed cards within 8 ms (shadows are cached by size, so only the first paint makes them).
#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Paths.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::shared_ptr<FakeAppearance> appearance;

// The whole window painted as the backing store paints it. The window is never shown: the offscreen
// platform would paint it again on its own, and its own repaint may paint nothing unexposed.
void paintWindow(QWidget& window, QImage& canvas) {
    canvas.fill(Qt::transparent);
    window.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

void BM_SchemeSwitchWith2000Widgets(benchmark::State& state) {
    QWidget window;
    window.resize(1000, 800);
    QuorrinBrand::styleCard(&window, 0);
    for (int i = 0; i < 2000; ++i) {
        auto* w = new QWidget(&window);
        w->setGeometry((i % 50) * 20, (i / 50) * 20, 18, 18);
        Layer::ensure(w)->setCornerRadius(4);
        Layer::ensure(w)->setBorderWidth(1);
        setAdaptiveColors(w, QuorrinBrand::surface(), QuorrinBrand::gray300());
    }
    QImage canvas(window.size(), QImage::Format_ARGB32_Premultiplied);
    paintWindow(window, canvas);
    QCoreApplication::processEvents();
    const int passes = AppAppearance::reapplyPassCount();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        appearance->setDark(dark);         // sets the palette and queues the reapply
        QCoreApplication::processEvents(); // the reapply runs, as the event loop would run it
        paintWindow(window, canvas);
    }
    state.counters["widgets"] = AppAppearance::registeredCount();
    state.counters["reapplyPerSwitch"] =
        double(AppAppearance::reapplyPassCount() - passes) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_SchemeSwitchWith2000Widgets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Repaint100ShadowedCards(benchmark::State& state) {
    QWidget window;
    window.resize(1100, 800);
    setAdaptiveColors(&window, QuorrinBrand::gray50(), std::nullopt);
    for (int i = 0; i < 100; ++i) {
        auto* card = new QWidget(&window);
        card->setGeometry(10 + (i % 10) * 108, 10 + (i / 10) * 78, 100, 70);
        QuorrinBrand::styleCard(card, 12);
    }
    QImage canvas(window.size(), QImage::Format_ARGB32_Premultiplied);
    paintWindow(window, canvas); // the first paint makes the (one) shadow
    const int misses = Layer::shadowCacheMisses();
    for (auto _ : state)
        paintWindow(window, canvas);
    state.counters["shadowsMade"] = Layer::shadowCacheMisses() - misses;
}
BENCHMARK(BM_Repaint100ShadowedCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    appearance.reset();
    return 0;
}
