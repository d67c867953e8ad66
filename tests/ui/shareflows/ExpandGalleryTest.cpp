#include "ui/sharing/ExpandWallContentView.h"

#include "ShareFlowSupport.h"
#include "support/AdwaitaIconTheme.h"
#include "ui/sharing/ExpandDates.h"
#include "ui/sharing/PrimaryActionButton.h"
#include "ui/mainwindow/TileCanvasView.h"

#include <QEnterEvent>
#include <QSemaphore>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace ShareFlowFixtures;

QString dayKey(int daysFromToday) {
    return QDate::currentDate().addDays(daysFromToday).toString("yyyy-MM-dd");
}

class ExpandGalleryTest : public ShareFlowTest {
protected:
    // The wall of a day as the window shows it.
    std::function<std::unique_ptr<QWidget>()> wall(int day, bool hasPrevious,
                                                   std::function<void(ExpandWallContentView&)> after = {}) {
        return [this, day, hasPrevious, after]() -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<ExpandWallContentView>(galleryServices());
            view->resize(880, 640);
            const std::optional<QString> prev =
                hasPrevious ? std::optional<QString>(
                                  ExpandDates::previousDayLabel(QDate::currentDate().addDays(day - 1)))
                            : std::nullopt;
            view->refresh(dayKey(day), prev, day == 0);
            if (after)
                after(*view);
            return view;
        };
    }
    ShareServices galleryServices() {
        ShareServices s = services();
        QSemaphore* gate = &hold;
        s.resolveShareContext = [gate](const QList<TileCanvas::Tile>&, const QString&) {
            gate->tryAcquire(1, 20000);
            return BaselineComputer::ResolvedShareContext{};
        };
        return s;
    }
    QSemaphore hold;
};

TEST_F(ExpandGalleryTest, Pictures) {
    AdwaitaIconTheme pin;
    for (int i = 0; i < 40; ++i)
        prompt(dayKey(0) + QStringLiteral(" 00:%1").arg(i + 1, 2, 10, QLatin1Char('0')),
               QMap<QString, int>{{i % 3 ? info : breadth, 2 + i % 4}, {task, i % 5}});
    store.recordRewriteEvent(task, "before", "after");
    for (int i = 0; i < 12; ++i)
        prompt(dayKey(-1) + QStringLiteral(" 1%1:00").arg(i % 10), QMap<QString, int>{{quant, 3 + i % 3}});
    prompt(dayKey(-4) + " 09:00", QMap<QString, int>{{info, 5}});

    const auto settled = [](ExpandWallContentView& view) { view.canvas()->setSettleProgress(1); };
    saveGalleryVariants(wall(0, true, settled), "expand", "window-today");
    saveGalleryVariants(wall(-1, true, settled), "expand", "window-past-day");
    saveGalleryVariants(wall(-4, false, settled), "expand", "window-earliest");
    saveGalleryVariants(wall(-3, true, settled), "expand", "window-no-prompts");
    saveGalleryVariants(wall(0, true,
                             [](ExpandWallContentView& view) {
                                 view.canvas()->setSettleProgress(1);
                                 view.handleShare();
                             }),
                        "expand", "window-rendering");
    saveGalleryVariants(wall(0, true,
                             [](ExpandWallContentView& view) {
                                 view.canvas()->setSettleProgress(1);
                                 PrimaryActionButton* button = view.shareButton();
                                 QTimer::singleShot(0, button, [button] {
                                     button->window()->activateWindow();
                                     QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                                     QCoreApplication::sendEvent(button, &enter);
                                 });
                             }),
                        "expand", "window-hovered");
    hold.release(int(galleryVariants().size())); // the rendering picture's share, one a variant
    QThreadPool::globalInstance()->waitForDone();
    settle();
}

} // namespace
