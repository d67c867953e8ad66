#include "BrandButton.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr double imageGap = 6;
}

BrandButton::BrandButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void BrandButton::setBrandedTitle(std::optional<Title> title) {
    title_ = std::move(title);
    if (title_)
        setText(title_->text);
    updateGeometry();
    update();
}

void BrandButton::setImage(std::optional<QImage> image, QSizeF size) {
    image_ = std::move(image);
    imageSize_ = size;
    updateGeometry();
    update();
}

QSizeF BrandButton::imageSize() const {
    if (!image_)
        return {};
    if (!imageSize_.isEmpty())
        return imageSize_;
    return QSizeF(image_->size()) / image_->devicePixelRatio();
}

void BrandButton::setImagePosition(ImagePosition position) {
    imagePosition_ = position;
    updateGeometry();
    update();
}

void BrandButton::setContentTint(std::optional<BrandColor> tint) {
    tint_ = std::move(tint);
    update();
}

QSize BrandButton::sizeHint() const {
    const QFont f = title_ ? title_->font : font();
    const QString t = title_ ? title_->text : text();
    double width = t.isEmpty() ? 0 : std::ceil(QFontMetricsF(f).boundingRect(t).width());
    double height = QFontMetricsF(f).height();
    if (image_) {
        const QSizeF s = imageSize();
        width = imagePosition_ == ImagePosition::imageOnly ? s.width() : width + s.width() + imageGap;
        height = std::max(height, s.height());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height))).expandedTo(minimumSize());
}

QString BrandButton::displayedTitle() const {
    if (imagePosition_ == ImagePosition::imageOnly)
        return {};
    const QString t = title_ ? title_->text : text();
    if (t.isEmpty())
        return t;
    // A title wider than the button (larger text in a fixed width) ends in "…" rather than being
    // clipped at both sides.
    // The room inside the contents margins; a title whose ink fits (as the size hint measures it)
    // is whole even when its advance runs a pixel or two past.
    const QFontMetricsF metrics(title_ ? title_->font : font());
    const double room = contentsRect().width() - (image_ ? imageSize().width() + imageGap : 0.0);
    if (metrics.horizontalAdvance(t) <= room || std::ceil(metrics.boundingRect(t).width()) <= room)
        return t;
    return metrics.elidedText(t, Qt::ElideRight, std::max(0.0, room));
}

void BrandButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath clip = Layer::ancestorClip(this);
    if (!clip.isEmpty())
        p.setClipPath(clip);

    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    const QFont f = title_ ? title_->font : font();
    const QString t = displayedTitle();
    const QColor textColor =
        title_ ? title_->color.resolve(appearance) : palette().color(QPalette::ButtonText);

    const QFontMetricsF metrics(f);
    const QSizeF imgSize = image_ ? imageSize() : QSizeF();
    const double gap = (image_ && !t.isEmpty()) ? imageGap : 0;
    const double textWidth = t.isEmpty() ? 0 : metrics.horizontalAdvance(t);
    const double contentWidth = imgSize.width() + gap + textWidth;
    double x = (width() - contentWidth) / 2;

    if (image_ && !image_->isNull()) {
        const QRectF target(x, (height() - imgSize.height()) / 2, imgSize.width(), imgSize.height());
        if (QuorrinBrand::isMaskImage(*image_)) {
            QImage tinted = image_->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tp(&tinted);
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tinted.rect(), tint_ ? tint_->resolve(appearance) : textColor);
            tp.end();
            p.drawImage(target, tinted);
        } else {
            p.drawImage(target, *image_);
        }
        x += imgSize.width() + gap;
    }
    if (!t.isEmpty()) {
        p.setFont(f);
        p.setPen(textColor);
        p.drawText(QRectF(x, 0, textWidth + 1, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
    }
}
