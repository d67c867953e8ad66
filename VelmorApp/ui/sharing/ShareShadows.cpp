#include "ShareShadows.h"

#include "ui/design/BoxBlur.h"

#include <QPainter>

#include <cmath>

const ShareShadows::Entry& ShareShadows::entry(const QPainterPath& outline, double blur) {
    for (const Entry& e : entries_)
        if (e.blur == blur && e.outline == outline)
            return e;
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
    entries_.push_back({outline, blur, mask.convertToFormat(QImage::Format_ARGB32_Premultiplied), margin});
    return entries_.back();
}

void ShareShadows::draw(QPainter& painter, const QPainterPath& shape, QPointF offset, double blur,
                        double alpha) {
    if (alpha <= 0 || shape.isEmpty())
        return;
    const QPointF origin = shape.boundingRect().topLeft();
    const Entry& e = entry(shape.translated(-origin), blur);
    painter.save();
    painter.setOpacity(std::min(alpha, 1.0) * painter.opacity());
    painter.drawImage(origin + offset - QPointF(e.margin, e.margin), e.image);
    painter.restore();
}
