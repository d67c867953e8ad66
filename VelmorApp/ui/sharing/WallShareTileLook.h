#pragma once

#include "core/TileCanvas.h"

#include <QPainterPath>
#include <QPen>
#include <QRectF>

class QPainter;
class ShareCache;
class ShareCache;

// How one tile looks, shared by the walls and the daily card: a rounded body and, for a pending
// prompt, a dashed outline inset half a pixel.
namespace WallShareRenderer::TileLook {

struct Corners {
    double body;    // corner radius of the body
    double outline; // corner radius of the pending outline
};
// The walls' corners for a tile of `side`: min(0.22 side, 6) and 6.
Corners wallCorners(double side);

QPainterPath body(const QRectF& rect, double radius);
QPainterPath outline(const QRectF& rect, double radius);
// 1 px, dashes of 2.5 on and 2.0 off, in the pending stroke at `alpha`.
QPen outlinePen(double alpha);

// Alpha values replace the colour's own. With a cache the shapes are copied from its rasters.
void drawPending(QPainter& painter, const QRectF& rect, double alpha, Corners corners, ShareCache* cache);
void drawFinal(QPainter& painter, const QRectF& rect, const TileRenderState& state, double alpha,
               Corners corners, ShareCache* cache);
// The fill of a tile's final look (for pending tiles, the pending fill), at `alpha`.
QColor finalFill(const TileRenderState& state, double alpha);

} // namespace WallShareRenderer::TileLook
