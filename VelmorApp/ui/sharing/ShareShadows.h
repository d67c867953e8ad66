#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>

#include <vector>

class QPainter;

// The soft black shadows of the share images. A shape's blurred mask is made the first time it is
// drawn and reused for every later shape of the same outline (wherever it sits), so a wall of equal
// tiles or the 90 frames of one animation blur it once. One owner, any thread.
class ShareShadows {
public:
    // The shadow of `shape` (painter coordinates) moved by `offset` (y down), blurred by `blur`, in
    // black at `alpha` (the shadow colour's alpha times the alpha of what casts it).
    void draw(QPainter& painter, const QPainterPath& shape, QPointF offset, double blur, double alpha);

    int blurCount() const { return blurs_; }

private:
    struct Entry {
        QPainterPath outline; // at its bounds' top left
        double blur;
        QImage image; // black, the blurred mask as alpha
        int margin;
    };
    const Entry& entry(const QPainterPath& outline, double blur);

    std::vector<Entry> entries_;
    int blurs_ = 0;
};
