#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <vector>

class QModelIndex;
class QWidget;

// A text a view paints itself rather than through a label: what it says, what is painted ("…" where
// it was cut to fit), where (in the view's coordinates) and in which colour. `room`, when not empty,
// is the rectangle the paint keeps it in (a text that needs more is cut there).
struct PaintedText {
    QString text;
    QString shown;
    QRectF rect;
    QColor color;
    QRectF room;
};

// A view that paints texts lists them, so what a person sees in it can be checked like its labels.
class PaintedTextSource {
public:
    virtual ~PaintedTextSource() = default;
    // The texts as a paint at the view's current size and appearance places them.
    virtual std::vector<PaintedText> paintedTexts() const = 0;
};

// An item delegate that paints its rows' texts lists them the same way, one item at a time.
class PaintedItemTextSource {
public:
    virtual ~PaintedItemTextSource() = default;
    // The texts a paint of `index` into `rect` (the view's viewport coordinates) places there.
    virtual std::vector<PaintedText> paintedTexts(const QWidget* view, const QRect& rect,
                                                  const QModelIndex& index) const = 0;
};

// Where a line drawn from `baseline` (QPainter::drawText at a point) stands, by its font.
inline PaintedText paintedLine(const QString& text, const QPointF& baseline, const QFont& font,
                               const QColor& color) {
    const QFontMetricsF metrics(font);
    return {text, text, QRectF(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                               metrics.height()),
            color, {}};
}

// Where a text drawn into `box` with `flags` (QPainter::drawText into a rectangle, which clips to it)
// stands; `box` is its room.
inline PaintedText paintedIn(const QString& text, const QRectF& box, int flags, const QFont& font,
                             const QColor& color) {
    return {text, text, QFontMetricsF(font).boundingRect(box, flags, text), color, box};
}
