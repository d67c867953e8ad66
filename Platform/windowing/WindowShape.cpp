#include "WindowShape.h"

#include "Windowing.h"

#include <QPolygon>
#include <QTransform>

QRegion xPixelRegion(const QPainterPath& logicalShape, qreal devicePixelRatio) {
    if (logicalShape.isEmpty())
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QPainterPath device = QTransform::fromScale(ratio, ratio).map(logicalShape);
    // A region from a polygon holds the pixels whose centres lie inside it.
    QRegion region;
    for (const QPolygonF& polygon : device.toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

bool setLogicalInputShape(Windowing& windowing, WId window, const QPainterPath& logicalShape,
                          qreal devicePixelRatio) {
    return windowing.setInputShape(window, xPixelRegion(logicalShape, devicePixelRatio));
}
