#include "LoadingShimmerBar.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandControls.h"
#include "ui/design/QuorrinBrand.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

LoadingShimmerBar::LoadingShimmerBar(QWidget* parent) : QWidget(parent), tint_(QuorrinBrand::primary()) {
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LoadingShimmerBar::setTintColor(const BrandColor& tint) {
    tint_ = tint;
    update();
}

double LoadingShimmerBar::pillWidth() const {
    return std::max(0.35 * width(), 40.0);
}

double LoadingShimmerBar::pillCenter() const {
    const double pill = pillWidth();
    return -0.5 * pill + progress_ * (width() + pill);
}

void LoadingShimmerBar::paintEvent(QPaintEvent*) {
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bounds;
    bounds.addRoundedRect(QRectF(rect()), 2, 2);
    painter.setClipPath(bounds);
    painter.fillPath(bounds, QuorrinBrand::gray100().resolve(appearance));
    const double pill = pillWidth();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(pillCenter() - 0.5 * pill, 0, pill, height), 2, 2);
    painter.fillPath(shape, tint_.resolve(appearance));
}

void LoadingShimmerBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startAnimation();
}

void LoadingShimmerBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopAnimation();
}

void LoadingShimmerBar::startAnimation() {
    stopAnimation();
    auto* slide = new QVariantAnimation(this);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(slideMilliseconds);
    slide->setEasingCurve(brandEaseInOut());
    slide->setLoopCount(-1);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    slide_ = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoadingShimmerBar::stopAnimation() {
    if (QVariantAnimation* slide = slide_) {
        slide_ = nullptr;
        slide->stop(); // and gone
    }
    progress_ = 0;
}
