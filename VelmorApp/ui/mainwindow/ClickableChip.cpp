#include "ui/mainwindow/ClickableChip.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QMouseEvent>

ClickableChip::ClickableChip(QWidget* parent) : QWidget(parent) {
    Layer::ensure(this)->setCornerRadius(9);
    setAttribute(Qt::WA_Hover);
}

void ClickableChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    if (onClick)
        onClick();
}

void ClickableChip::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void ClickableChip::leaveEvent(QEvent*) {
    setHovered(false);
}

void ClickableChip::setHovered(bool hovered) {
    hovered_ = hovered;
    if (hovered) {
        setAdaptiveColors(this, QuorrinBrand::gray100(), std::nullopt);
        setCursor(Qt::PointingHandCursor);
    } else {
        setAdaptiveColors(this, BrandColor::fixed(Qt::transparent), std::nullopt);
        setCursor(Qt::ArrowCursor);
    }
}
