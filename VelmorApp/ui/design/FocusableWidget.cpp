#include "FocusableWidget.h"

#include "ui/design/Layer.h"

#include <QKeyEvent>

FocusableWidget::FocusableWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    Layer::ensure(this)->setFocusRingRadius(0);
}

void FocusableWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        accessibilityPerformPress())
        return;
    // Unhandled keys go on up the chain, Return, Enter and Space included.
    QWidget::keyPressEvent(event);
}
