#pragma once

#include <QRectF>

class QPainter;
class ShareCache;

namespace WallShareRenderer {

// The dark rounded fill under a pill's texts, at `opacity`, casting a shadow 6 px down, blurred 18,
// black at 0.25 (as any drawn shape does, its shadow weakens with its own alpha).
void drawPillFill(QPainter& painter, const QRectF& rect, double radius, double opacity, ShareCache& cache);

} // namespace WallShareRenderer
