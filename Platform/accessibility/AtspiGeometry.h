#pragma once

#include "AtspiOwner.h"

#include <QRectF>

#include <optional>

// Where elements are on screen, in accessibility points (origin at the primary screen's top-left),
// whatever unit each toolkit reports its extents in. Owner thread only.
namespace Atspi {

// How many of an application's AT-SPI pixels make one point.
double pixelsPerPoint(AtspiAccessible* object);

// The unit of the web content an object stands in, when it differs from its browser's own.
std::optional<double> documentPixelsPerPoint(AtspiAccessible* object);

AXResult<QRectF> extentsOf(AtspiAccessible* object);

} // namespace Atspi
