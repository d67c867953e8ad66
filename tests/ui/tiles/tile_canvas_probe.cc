// tile_canvas_probe: a window holding one tile canvas for tests that read it from outside, through
// the desktop's accessibility bus. It starts with three tiles (two of them rewrites) and prints
// "ready" once shown; a line "clear" on stdin empties the canvas ("cleared"); it ends when stdin
// closes.
#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppAppearance::startObserving();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pondrel tile canvas"));
    setAdaptiveColors(&window, QuorrinBrand::gray50(), std::nullopt);
    auto* layout = new QVBoxLayout(&window);
    auto* canvas = new TileCanvasView;
    canvas->setTiles({{1, TileRenderState::scoredLit(QStringLiteral("task_management"), 4)},
                      {-1, {TileRenderState::Rewrite{QStringLiteral("quantitative")}}},
                      {-2, {TileRenderState::Rewrite{QString()}}}});
    layout->addWidget(canvas);
    window.resize(300, 120);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        if (QByteArray(buffer, int(got)).contains("clear")) {
            canvas->setTiles({});
            std::printf("cleared\n");
            std::fflush(stdout);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
