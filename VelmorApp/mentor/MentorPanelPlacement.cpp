#include "MentorPanelPlacement.h"

#include "Platform/accessibility/ScreenGeometry.h"

#include <algorithm>

namespace MentorPanelPlacement {

namespace {

QString number(double value) {
    return QString::number(value, 'g', 15);
}

} // namespace

QRectF visibleArea(const ScreenGeometry* screens) {
    if (screens)
        if (const std::optional<ScreenInfo> primary = screens->primaryScreen())
            return primary->visibleFrame;
    return QRectF(0, 0, 1440, 900);
}

double fittedHeight(double fittingHeight, const QRectF& visible) {
    return std::min(std::max(fittingHeight, minimumHeight), visible.height() - heightReserve);
}

QRectF resizedPreservingTop(const QRectF& frame, double height, const QRectF& visible) {
    const double top = frame.y() + frame.height();
    double bottom = top - height;
    if (bottom < visible.y() + margin)
        bottom = visible.y() + margin;
    if (bottom + height > visible.y() + visible.height() - margin)
        bottom = visible.y() + visible.height() - margin - height;
    return QRectF(frame.x(), bottom, frame.width(), height);
}

QPointF computeOrigin(const std::optional<QRectF>& anchor, double panelWidth, double panelHeight,
                      const QRectF& visible) {
    const double right = visible.x() + visible.width();
    const double top = visible.y() + visible.height();
    double x = anchor ? anchor->x() + anchor->width() - panelWidth : right - panelWidth - cornerInset;
    double y = anchor ? anchor->y() : top - cornerInset;
    x = std::min(x, right - panelWidth - margin);
    y = std::min(y, top - margin);
    x = std::max(x, visible.x() + margin);
    y = std::max(y, visible.y() + panelHeight + margin);
    return {x, y};
}

QString originLogLine(const std::optional<QRectF>& anchor, const QPointF& topLeft) {
    const QString anchorText = anchor ? QStringLiteral("(%1, %2, %3, %4)")
                                            .arg(number(anchor->x()), number(anchor->y()),
                                                 number(anchor->width()), number(anchor->height()))
                                      : QStringLiteral("nil");
    return QStringLiteral("MentorPanel: anchor=") + anchorText + QStringLiteral(" \u2192 top-left=(") +
           number(topLeft.x()) + QStringLiteral(", ") + number(topLeft.y()) + QStringLiteral(")");
}

} // namespace MentorPanelPlacement
