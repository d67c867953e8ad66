#include "ShareCache.h"

#include "ui/sharing/WallShareTileLook.h"

#include "ui/design/BoxBlur.h"

#include <QPainter>

#include <cmath>

const ShareCache::Shadow& ShareCache::shadow(const QPainterPath& outline, double blur) {
    for (const Shadow& s : shadows_)
        if (s.blur == blur && s.outline == outline)
            return s;
    ++blurs_;
    const int margin = int(std::ceil(blur * 1.5)) + 1;
    const QRectF bounds = outline.boundingRect();
    QImage mask(int(std::ceil(bounds.right())) + 2 * margin, int(std::ceil(bounds.bottom())) + 2 * margin,
                QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(outline.translated(margin, margin));
    }
    BoxBlur::apply(mask, BoxBlur::radiusForBlur(blur));
    shadows_.push_back({outline, blur, mask.convertToFormat(QImage::Format_ARGB32_Premultiplied), margin});
    return shadows_.back();
}

void ShareCache::drawShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, double blur,
                            double alpha) {
    if (alpha <= 0 || shape.isEmpty())
        return;
    const QPointF origin = shape.boundingRect().topLeft();
    const Shadow& s = shadow(shape.translated(-origin), blur);
    const double previous = painter.opacity();
    painter.setOpacity(std::min(alpha, 1.0) * previous);
    // On whole pixels: a copy at a fraction of a pixel would be resampled, and a blur shows no such shift.
    const QPointF at = origin + offset - QPointF(s.margin, s.margin);
    painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), s.image);
    painter.setOpacity(previous);
}

void ShareCache::fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    drawSprite(painter, rect, radius, color, false);
}

void ShareCache::strokeDashedOutline(QPainter& painter, const QRectF& rect, double radius,
                                     const QColor& color) {
    drawSprite(painter, rect, radius, color, true);
}

void ShareCache::drawSprite(QPainter& painter, const QRectF& rect, double radius, const QColor& color,
                            bool outline) {
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    const int offsetX = int(std::lround((rect.left() - left) * 256));
    const int offsetY = int(std::lround((rect.top() - top) * 256));
    const QRgb rgb = color.rgb();
    const Sprite* found = nullptr;
    for (const Sprite& s : sprites_)
        if (s.outline == outline && s.width == rect.width() && s.height == rect.height() &&
            s.radius == radius && s.offsetX == offsetX && s.offsetY == offsetY && s.rgb == rgb) {
            found = &s;
            break;
        }
    if (!found) {
        ++rasters_;
        const QRectF local(offsetX / 256.0, offsetY / 256.0, rect.width(), rect.height());
        QImage image(int(std::ceil(local.right())) + 1, int(std::ceil(local.bottom())) + 1,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const QColor opaque = QColor::fromRgb(rgb);
            if (outline) {
                QPen pen = WallShareRenderer::TileLook::outlinePen(1);
                pen.setColor(opaque);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawPath(WallShareRenderer::TileLook::outline(local, radius));
            } else {
                p.fillPath(WallShareRenderer::TileLook::body(local, radius), opaque);
            }
        }
        sprites_.push_back({outline, rect.width(), rect.height(), radius, offsetX, offsetY, rgb, image});
        found = &sprites_.back();
    }
    const double previous = painter.opacity();
    painter.setOpacity(color.alphaF() * previous);
    painter.drawImage(QPointF(left, top), found->image);
    painter.setOpacity(previous);
}
