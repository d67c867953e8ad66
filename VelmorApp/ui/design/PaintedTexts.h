#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

// A text a view paints itself rather than through a label: what it says, what is painted ("…" where
// it was cut to fit), where (in the view's coordinates) and in which colour.
struct PaintedText {
    QString text;
    QString shown;
    QRectF rect;
    QColor color;
};

// A view that paints texts lists them, so what a person sees in it can be checked like its labels.
class PaintedTextSource {
public:
    virtual ~PaintedTextSource() = default;
    // The texts as a paint at the view's current size and appearance places them.
    virtual std::vector<PaintedText> paintedTexts() const = 0;
};
