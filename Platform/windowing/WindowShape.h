#pragma once

#include <QPainterPath>
#include <QRegion>
#include <qwindowdefs.h>

class Windowing;

// A window's shape (in its own logical pixels) as the window system takes it: device pixels, the
// pixels whose centres the shape covers.
QRegion xPixelRegion(const QPainterPath& logicalShape, qreal devicePixelRatio);

// Sets a window's input shape from its logical shape (none: every click passes through); false when
// the facility refused it.
bool setLogicalInputShape(Windowing& windowing, WId window, const QPainterPath& logicalShape,
                          qreal devicePixelRatio);
