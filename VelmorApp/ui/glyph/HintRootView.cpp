#include "HintRootView.h"

#include <QMouseEvent>

HintRootView::HintRootView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
}

void HintRootView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (onHoverChange)
        onHoverChange(true);
}

void HintRootView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Qt tells a view it is leaving when it is hidden under the pointer (the glyph replaced by the
    // card it opened); the pointer has not moved, so that is no hover change.
    if (!isVisible())
        return;
    if (onHoverChange)
        onHoverChange(false);
}

void HintRootView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onClick) {
        // The handler may replace this very view: it goes by deleteLater, so `this` outlives the call.
        const auto click = onClick;
        click();
    }
}
