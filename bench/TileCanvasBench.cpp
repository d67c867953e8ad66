// What drawing a day's tiles costs on the GUI thread, offscreen at device pixel ratio 2. Bounds: a
// settled repaint of the largest wall shown whole (side 10, 23 rows: 483 tiles on the card's 292 px,
// 1,196 on the daily wall's 732 px) and of a 320 px viewport into a 5,000-tile day, median under
// 8 ms (half a 60 fps frame); the 0.7 s fade stepped at 60 fps (42 frames) on a 200-tile day and on
// the largest wall, the median over runs of the slowest frame under 16.7 ms.
#include "ui/design/AppAppearance.h"
#include "ui/mainwindow/TileCanvasView.h"

#include "support/AdwaitaIconTheme.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double ratio = 2;

// Every state, over and over: each lens at every score, rewrites, pending, neutral.
QList<TileCanvas::Tile> mixedDay(int count) {
    const QString lenses[] = {QStringLiteral("information_management"), QStringLiteral("task_management"),
                              QStringLiteral("breadth_of_approach"), QStringLiteral("quantitative")};
    QList<TileCanvas::Tile> tiles;
    for (int i = 0; i < count; ++i) {
        switch (i % 7) {
        case 4:
            tiles.append({-(i + 1), {TileRenderState::Rewrite{lenses[i % 4]}}});
            break;
        case 5:
            tiles.append({i + 1, {TileRenderState::Pending{}}});
            break;
        case 6:
            tiles.append({i + 1, {TileRenderState::ScoredNeutral{}}});
            break;
        default:
            tiles.append({i + 1, TileRenderState::scoredLit(lenses[(i / 7) % 4], 1 + i % 5)});
        }
    }
    return tiles;
}

// A canvas `width` wide holding `count` tiles, laid out at its full height.
std::unique_ptr<TileCanvasView> canvasOf(int count, int width) {
    auto canvas = std::make_unique<TileCanvasView>();
    canvas->setTiles(mixedDay(count));
    canvas->setSettleProgress(1);
    canvas->resize(width, 10);
    canvas->resize(width, canvas->heightForWidth(width));
    return canvas;
}

QImage target(QSize size) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

// One repaint of `area` (canvas coordinates), drawn at the image's top left, as the backing store asks
// for it.
void repaint(TileCanvasView& canvas, QImage& image, const QRect& area) {
    image.fill(Qt::transparent);
    canvas.render(&image, QPoint(), QRegion(area), QWidget::DrawChildren);
}

void BM_SettledWholeWall(benchmark::State& state) {
    const int width = int(state.range(0));
    const int count = int(state.range(1));
    auto canvas = canvasOf(count, width);
    QImage image = target(canvas->size());
    repaint(*canvas, image, canvas->rect()); // the pencil is made on the first paint
    for (auto _ : state)
        repaint(*canvas, image, canvas->rect());
    state.counters["tiles"] = count;
    state.counters["side"] = canvas->tileFrames().isEmpty() ? 0 : canvas->tileFrames().first().width();
    state.counters["height"] = canvas->height();
}
BENCHMARK(BM_SettledWholeWall)
    ->ArgNames({"width", "tiles"})
    ->Args({292, 483})
    ->Args({732, 1196})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_Viewport320Of5000(benchmark::State& state) {
    auto canvas = canvasOf(5000, 292);
    const QRect viewport(0, canvas->height() / 2, 292, 320);
    QImage image = target(viewport.size()); // the region is painted at the image's origin
    repaint(*canvas, image, viewport);
    for (auto _ : state)
        repaint(*canvas, image, viewport);
    state.counters["canvasHeight"] = canvas->height();
    // What the viewport showed: the share of its pixels a tile covers (about half at side 10).
    qint64 inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    state.counters["inked"] = double(inked) / double(image.width() * image.height());
}
BENCHMARK(BM_Viewport320Of5000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One run of the fade: 42 frames at 60 fps; the run's time is its slowest frame.
void BM_FadeSlowestFrame(benchmark::State& state) {
    const int width = int(state.range(0));
    const int count = int(state.range(1));
    auto canvas = canvasOf(count, width);
    QImage image = target(canvas->size());
    repaint(*canvas, image, canvas->rect());
    for (auto _ : state) {
        double slowest = 0;
        for (int frame = 1; frame <= 42; ++frame) {
            canvas->setSettleProgress(TileCanvasView::settleProgressAt(frame / 60.0));
            QElapsedTimer clock;
            clock.start();
            repaint(*canvas, image, canvas->rect());
            slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e9);
        }
        state.SetIterationTime(slowest);
    }
    state.counters["tiles"] = count;
}
BENCHMARK(BM_FadeSlowestFrame)
    ->ArgNames({"width", "tiles"})
    ->Args({292, 200})
    ->Args({732, 1196})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    auto appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();
    AdwaitaIconTheme pin;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
