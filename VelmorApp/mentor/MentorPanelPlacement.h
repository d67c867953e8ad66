#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class ScreenGeometry;

// Where the mentor panel stands and how tall it is, in screen coordinates (points, origin at the
// bottom-left of the primary screen, y up): a rectangle's y is its bottom edge. Pure; any thread.
namespace MentorPanelPlacement {

constexpr double width = 320;
constexpr double initialHeight = 280;
constexpr double minimumHeight = 180;
constexpr double heightReserve = 80; // kept free of the visible area's height
constexpr double margin = 12;        // from the visible area's edges
constexpr double cornerInset = 24;   // without an anchor, from the visible area's top-right corner

// The primary screen's visible frame; without a screen, 1440 × 900 at the origin.
QRectF visibleArea(const ScreenGeometry* screens);

// The fitting height raised to the minimum, then lowered to the area's height less the reserve
// (the upper bound wins).
double fittedHeight(double fittingHeight, const QRectF& visible);

// `frame` at height `height` with its top edge kept, pulled inside the area's 12-point margins
// (the top margin wins).
QRectF resizedPreservingTop(const QRectF& frame, double height, const QRectF& visible);

// The top-left point of a panel of `size`: below the anchor with the right edges aligned, or the
// top-right corner of the area 24 points in; then inside the 12-point margins (left and bottom win).
QPointF computeOrigin(const std::optional<QRectF>& anchor, double panelWidth, double panelHeight,
                      const QRectF& visible);

// "MentorPanel: anchor=(600, 500, 400, 40) → top-left=(680, 500)", or "anchor=nil".
QString originLogLine(const std::optional<QRectF>& anchor, const QPointF& topLeft);

} // namespace MentorPanelPlacement
