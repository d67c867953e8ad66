#include "ui/onboarding/AspirationOptionButton.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

AspirationOptionButton::AspirationOptionButton(OnboardingContent::AspirationOption option, QWidget* parent)
    : QAbstractButton(parent), option_(std::move(option)) {
    using namespace OnboardingStyle;
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(62);
    setAccessibleName(option_.label);
    setAccessibleDescription(option_.descriptor);
    setToolTip(option_.descriptor);
    setFocusPolicy(Qt::StrongFocus);
    panel(this, QuorrinBrand::surface(), &QuorrinBrand::gray200(), 8);

    const QString key = OnboardingLenses::rawValue(option_.lens);
    auto* icon = new QLabel;
    icon->setFixedSize(28, 28);
    if (const auto image = QuorrinBrand::measureImage(key)) {
        QPixmap pixmap = QPixmap::fromImage(*image).scaled(28 * devicePixelRatioF(), 28 * devicePixelRatioF(),
                                                           Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        icon->setPixmap(pixmap);
    } else {
        Layer::ensure(icon)->setCornerRadius(12);
        setAdaptiveColors(icon, QuorrinBrand::measureColor(key), std::nullopt);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(
        OnboardingStyle::label(option_.label, brandFont(15, 600), QuorrinBrand::textOnLight(), 0, 1));
    column->addWidget(
        OnboardingStyle::label(option_.descriptor, brandFont(13), QuorrinBrand::gray500(), 420, 2));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AspirationOptionButton::paintEvent(QPaintEvent*) {} // the layer and the children draw it

void AspirationOptionButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    applyHover();
    QAbstractButton::enterEvent(event);
}

void AspirationOptionButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    applyHover();
    QAbstractButton::leaveEvent(event);
}

void AspirationOptionButton::applyHover() {
    Layer* layer = Layer::ensure(this);
    if (hovered_) {
        setAdaptiveColors(this, std::nullopt, QuorrinBrand::primary());
        Layer::Shadow shadow;
        shadow.color = QuorrinBrand::primary().resolve(AppAppearance::effectiveAppearance(this));
        shadow.opacity = 0.1;
        shadow.offset = QPointF(0, -2);
        shadow.radius = 8;
        layer->setShadow(shadow);
    } else {
        setAdaptiveColors(this, std::nullopt, QuorrinBrand::gray200());
        layer->setShadow(std::nullopt);
    }
}
