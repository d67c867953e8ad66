#include "PopoverPlacement.h"

#include "ui/design/Popover.h"

#include <QGuiApplication>
#include <QScreen>

namespace PopoverPlacement {

QRectF anchor(const QRect& itemGeometry, const std::optional<QPoint>& clickedAt,
              const QRect& primaryAvailable) {
    if (!itemGeometry.isEmpty())
        return QRectF(itemGeometry);
    if (clickedAt)
        return QRectF(QPointF(*clickedAt), QSizeF(0, 0));
    const QPointF corner(qreal(primaryAvailable.x()) + primaryAvailable.width() - cornerInset,
                         qreal(primaryAvailable.y()) + cornerInset);
    return QRectF(corner, QSizeF(0, 0));
}

std::optional<QRect> shareAnchor(const ShareAnchorInputs& in) {
    if (in.wayland) {
        if (!in.ourWindowFocused)
            return std::nullopt;
        return QRect(in.pointer, QSize(1, 1));
    }
    // Nothing says where the item is: a share pressed in a window opens beside its button.
    if (in.itemGeometry.isEmpty() && !in.clickedAt && in.pressedButton && !in.pressedButton->isEmpty())
        return *in.pressedButton;
    return anchor(in.itemGeometry, in.clickedAt, in.primaryAvailable).toAlignedRect();
}

QRect placement(const QRectF& anchor, const QSize& size, const std::vector<Screen>& screens) {
    if (screens.empty())
        return QRect(anchor.center().toPoint() - QPoint(size.width() / 2, 0), size);
    const QPoint centre = anchor.center().toPoint();
    const Screen* screen = &screens.front();
    for (const Screen& candidate : screens)
        if (candidate.geometry.contains(centre)) {
            screen = &candidate;
            break;
        }
    const bool upperHalf =
        anchor.center().y() < qreal(screen->geometry.y()) + screen->geometry.height() / 2.0;
    return Popover::placement(anchor, size, upperHalf ? Popover::Edge::minY : Popover::Edge::maxY,
                              screen->available);
}

std::vector<Screen> currentScreens() {
    std::vector<Screen> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back({screen->geometry(), screen->availableGeometry()});
    return screens;
}

} // namespace PopoverPlacement
