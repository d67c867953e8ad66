#include "ui/onboarding/DemoChipButton.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QHBoxLayout>

namespace {

BrandColor white(double alpha) {
    return BrandColor::fixed(QColor::fromRgbF(1, 1, 1, alpha));
}

} // namespace

DemoChipButton::DemoChipButton(OnboardingLens lens, const QString& label, bool isSuggested, QWidget* parent)
    : QAbstractButton(parent), lens_(lens), label_(label), suggested_(isSuggested) {
    using namespace OnboardingStyle;
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(34);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(isSuggested ? QStringLiteral("%1 — suggested").arg(label) : label);
    Layer::ensure(this)->setCornerRadius(8);
    Layer::ensure(this)->setBorderWidth(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 0, 13, 0);
    row->setSpacing(7);
    auto* dot = new QWidget;
    dot->setFixedSize(9, 9);
    Layer::ensure(dot)->setCornerRadius(3);
    setAdaptiveColors(dot, QuorrinBrand::measureColor(OnboardingLenses::rawValue(lens)), std::nullopt);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(OnboardingStyle::label(label, brandFont(13, 600), white(1)), 0, Qt::AlignVCenter);
    if (isSuggested) {
        auto* badge = OnboardingStyle::label(QStringLiteral("SUGGESTED"), brandFont(11, 500), white(1));
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumSize(64, 16);
        badge->setContentsMargins(4, 0, 4, 0);
        Layer::ensure(badge)->setCornerRadius(5);
        setAdaptiveColors(badge, QuorrinBrand::primary(), std::nullopt);
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyStyle();
}

void DemoChipButton::setSelected(bool selected) {
    selected_ = selected;
    applyStyle();
}

void DemoChipButton::applyStyle() {
    Layer* layer = Layer::ensure(this);
    if (selected_) {
        setAdaptiveColors(this, QuorrinBrand::primary(), QuorrinBrand::primary());
    } else if (hovered_) {
        setAdaptiveColors(this, white(0.16), white(0.32));
    } else if (suggested_) {
        setAdaptiveColors(this, white(0.08), OnboardingStyle::withAlpha(QuorrinBrand::primary(), 0.9));
        layer->setBorderWidth(1.5);
    } else {
        setAdaptiveColors(this, white(0.08), white(0.22));
        layer->setBorderWidth(1);
    }
}

void DemoChipButton::paintEvent(QPaintEvent*) {}

void DemoChipButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    applyStyle();
    QAbstractButton::enterEvent(event);
}

void DemoChipButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    applyStyle();
    QAbstractButton::leaveEvent(event);
}
