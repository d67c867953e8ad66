#include "LabButton.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace {
constexpr double disabledOpacity = 0.5;
}

LabButton::LabButton(const QString& title, QWidget* parent) : BrandButton(title, parent) {
    connect(this, &QAbstractButton::clicked, this, &LabButton::fire);
}

void LabButton::fire() {
    // A copy: the closure may rebuild the page that holds this button.
    const auto action = onClick;
    if (action)
        action();
}

void LabButton::setTitleColor(const BrandColor& color) {
    auto title = brandedTitle();
    if (!title)
        return;
    title->color = color;
    setBrandedTitle(std::move(title));
}

void LabButton::setMarked() {
    marked_ = true;
    setAdaptiveColors(this, QuorrinBrand::primarySoft(), QuorrinBrand::primary());
    applyEnabledLook();
}

void LabButton::changeEvent(QEvent* event) {
    BrandButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyEnabledLook();
}

void LabButton::applyEnabledLook() {
    if (isEnabled() || marked_) {
        setGraphicsEffect(nullptr);
        return;
    }
    if (graphicsEffect())
        return;
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(disabledOpacity);
    setGraphicsEffect(effect);
}
