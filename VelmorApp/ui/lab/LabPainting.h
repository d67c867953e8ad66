#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// Drawing helpers of the lab's custom views, in top-left coordinates.
namespace LabPainting {

// A radius over half the short side is cut to it; an empty rectangle draws nothing.
void fillRoundedRect(QPainter& p, const QRectF& rect, double radius, const QColor& color);
void strokeRoundedRect(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width);
QRectF circle(const QPointF& centre, double diameter);

// One line of text in runs of their own font and colour, measured by advance and font height.
struct Run {
    QString text;
    QFont font;
    QColor color;
};
enum class HAlign { left, centre, right };
enum class VAlign { top, centre };

QSizeF measure(const std::vector<Run>& runs);
// Places the line against (x, y): its left, centre or right edge on x, its top or centre on y.
// Returns the rectangle drawn.
QRectF drawLine(QPainter& p, const std::vector<Run>& runs, double x, double y, HAlign h, VAlign v);

} // namespace LabPainting
