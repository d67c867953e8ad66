#include "MentorWindow.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

MentorWindow::MentorWindow(bool bypassWindowManager, QWidget* parent)
    : QWidget(parent), bypass_(bypassWindowManager) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (bypass_)
        flags |= Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    else
        flags |= Qt::Window;
    setWindowFlags(flags);
    setWindowTitle(QStringLiteral("Pondrel mentor"));
    // Always an alpha visual: the window is never re-created when a compositor comes or goes; the
    // mask takes over without one.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, bypass_);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    card_ = new QWidget(this);
    Layer* layer = Layer::ensure(card_);
    layer->setCornerRadius(cornerRadius);
    layer->setBorderWidth(1);
    layer->setMasksToBounds(true);
    setAdaptiveColors(card_, QuorrinBrand::surface(), QuorrinBrand::gray200());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);

    contentHost_ = new QWidget(card_);
    auto* inner = new QVBoxLayout(card_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(contentHost_);
    auto* host = new QVBoxLayout(contentHost_);
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);
    setCompositing(true);
}

void MentorWindow::setCompositing(bool compositorActive) {
    compositing_ = compositorActive;
    updateMask();
    update();
}

QPainterPath MentorWindow::roundedShape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

void MentorWindow::paintEvent(QPaintEvent*) {
    if (compositing_)
        return; // transparent around the card's antialiased corners
    // Opaque under the card, so its edge blends into its own colour and not into black.
    QPainter painter(this);
    painter.fillRect(rect(), QuorrinBrand::surface().resolve(AppAppearance::effectiveAppearance(this)));
}

void MentorWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

void MentorWindow::updateMask() {
    if (compositing_)
        clearMask();
    else
        setMask(QRegion(roundedShape().toFillPolygon().toPolygon()));
}
