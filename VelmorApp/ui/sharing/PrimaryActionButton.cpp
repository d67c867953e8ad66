#include "ui/sharing/PrimaryActionButton.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QEnterEvent>
#include <QGuiApplication>

namespace {

BrandButton::Title whiteTitle(const QString& text, bool enabled) {
    QColor white(Qt::white);
    if (!enabled)
        white.setAlphaF(0.6);
    BrandButton::Title title{text, QuorrinBrand::systemFont(13, 600), BrandColor::fixed(white), {}};
    // The arrow keeps the title's font, never a fallback's.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QChar(0x2192))
            title.explicitFontRuns.emplace_back(int(i), 1);
    return title;
}

} // namespace

PrimaryActionButton::PrimaryActionButton(const QString& title, QWidget* parent) : BrandButton(title, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(fixedHeight);
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    layer->setMasksToBounds(true);
    setContentTint(BrandColor::fixed(Qt::white));
    // Leaving the application ends the hover, as the pointer's shade only shows while it is active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            setHovering(false);
    });
    restyle();
}

void PrimaryActionButton::setTitle(const QString& title) {
    setText(title);
    restyle();
}

BrandColor PrimaryActionButton::currentBackground() const {
    if (!isEnabled())
        return QuorrinBrand::gray300();
    return isHovering_ ? QuorrinBrand::primaryHover() : QuorrinBrand::primary();
}

QSize PrimaryActionButton::sizeHint() const {
    const QSize base = BrandButton::sizeHint();
    return {base.width() + extraWidth, fixedHeight};
}

void PrimaryActionButton::restyle() {
    setBrandedTitle(whiteTitle(text(), isEnabled()));
    setAdaptiveColors(this, currentBackground(), std::nullopt);
    update();
}

void PrimaryActionButton::setHovering(bool hovering) {
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    restyle();
}

void PrimaryActionButton::changeEvent(QEvent* event) {
    BrandButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        restyle();
}

void PrimaryActionButton::enterEvent(QEnterEvent* event) {
    BrandButton::enterEvent(event);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        setHovering(true);
}

void PrimaryActionButton::leaveEvent(QEvent* event) {
    BrandButton::leaveEvent(event);
    setHovering(false);
}
