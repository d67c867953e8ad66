#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

// What one rendering reuses between its shapes. A wall is many equal tiles on one pixel grid, and an
// animation draws the same shapes 90 times: each tile look is rasterised once per size and sub-pixel
// position and then copied, and each shadow's mask is blurred once and then composited. The copies
// blend as the shapes would (colour alpha as the copy's opacity). One owner, any thread.
class ShareCache {
public:
    // The shadow of `shape` (painter coordinates) moved by `offset` (y down), blurred by `blur`, in
    // black at `alpha` (the shadow colour's alpha times the alpha of what casts it).
    void drawShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, double blur, double alpha);
    // A rounded rectangle filled with `color`.
    void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
    // The dashed outline of a pending tile: `rect` inset by 0.5, 1 px, dashes 2.5 on and 2.0 off.
    void strokeDashedOutline(QPainter& painter, const QRectF& rect, double radius, const QColor& color);

    int blurCount() const { return blurs_; }
    int rasterCount() const { return rasters_; }

private:
    struct Shadow {
        QPainterPath outline; // at its bounds' top left
        double blur;
        QImage image; // black, the blurred mask as alpha
        int margin;
    };
    struct Sprite {
        bool outline;
        double width, height, radius;
        int offsetX, offsetY; // sub-pixel position in 1/256 px
        QRgb rgb;
        QImage image;
    };
    const Shadow& shadow(const QPainterPath& outline, double blur);
    void drawSprite(QPainter& painter, const QRectF& rect, double radius, const QColor& color, bool outline);

    std::vector<Shadow> shadows_;
    std::vector<Sprite> sprites_;
    int blurs_ = 0;
    int rasters_ = 0;
};
