#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "ui/design/PaintedTexts.h"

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

// While one is alive on its thread, every run `drawLine` draws is also noted here: its text, where
// it went (device coordinates) and its colour at the painter's opacity. How a view that paints its
// texts lists them.
class TextLog {
public:
    TextLog();
    ~TextLog();
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    std::vector<PaintedText> texts;

private:
    TextLog* outer_;
};

} // namespace LabPainting
