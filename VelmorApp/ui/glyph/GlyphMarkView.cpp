#include "GlyphMarkView.h"

#include "ui/design/AppAppearance.h"

#include <QPainter>

#include <algorithm>

GlyphMarkView::GlyphMarkView(std::optional<QImage> mark, QWidget* parent)
    : QWidget(parent), mark_(std::move(mark)), tint_(BrandColor::fixed(Qt::black)) {
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks and hover belong to the glyph
}

void GlyphMarkView::setTint(const BrandColor& tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

void GlyphMarkView::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

void GlyphMarkView::setMarkSize(double side) {
    markSize_ = side;
    update();
}

QRectF GlyphMarkView::markRect() const {
    const QSizeF box = markSize_ > 0 ? QSizeF(markSize_, markSize_) : QSizeF(size());
    const QSizeF natural = mark_ ? mark_->deviceIndependentSize() : box;
    const QSizeF fitted = natural.isEmpty() ? box : natural.scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void GlyphMarkView::paintEvent(QPaintEvent*) {
    if (!mark_ || mark_->isNull())
        return;
    const QRectF target = markRect();
    QPainter p(this);
    p.setOpacity(opacity_);
    // The mark's alpha in the tint, at the pixel density of what is painted on.
    const qreal ratio = p.device()->devicePixelRatioF();
    QImage tinted(QSize(qRound(target.width() * ratio), qRound(target.height() * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    tinted.fill(tint_.resolve(AppAppearance::effectiveAppearance(this)));
    {
        QPainter mask(&tinted);
        mask.setRenderHint(QPainter::SmoothPixmapTransform);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage source = *mark_;
        source.setDevicePixelRatio(1);
        mask.drawImage(QRect(QPoint(0, 0), tinted.size()), source);
    }
    tinted.setDevicePixelRatio(ratio);
    p.drawImage(target.topLeft(), tinted);
}
