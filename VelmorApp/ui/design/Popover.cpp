#include "Popover.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

Popover::Popover(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    // A press outside closes the popover and is not replayed to the widget under the pointer.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    if (content_)
        layout->addWidget(content_);
    Layer::ensure(this)->setBorderWidth(1);
    setAdaptiveColors(this, QuorrinBrand::surface(), QuorrinBrand::gray200());
}

QRect Popover::placement(const QRectF& anchor, const QSize& size, Edge edge, const QRect& available) {
    const qreal width = size.width(), height = size.height();
    const qreal top = available.y(), bottom = qreal(available.y()) + available.height();
    const qreal left = available.x(), right = qreal(available.x()) + available.width();
    const qreal above = anchor.top() - gap - height;
    const qreal below = anchor.bottom() + gap;
    const bool roomAbove = above >= top;
    const bool roomBelow = below + height <= bottom;
    qreal y = 0;
    if (edge == Edge::maxY)
        y = roomAbove || !roomBelow ? above : below;
    else
        y = roomBelow || !roomAbove ? below : above;
    qreal x = anchor.center().x() - width / 2;
    // Inside the screen; a popover larger than it keeps its top left corner on it.
    x = std::max(left, std::min(x, right - width));
    y = std::max(top, std::min(y, bottom - height));
    return {int(std::lround(x)), int(std::lround(y)), size.width(), size.height()};
}

void Popover::showRelativeTo(const QRectF& rectInView, QWidget* view, Edge edge) {
    if (!view)
        return;
    const QRectF anchor(view->mapToGlobal(rectInView.topLeft()), rectInView.size());
    QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
    if (!screen)
        screen = view->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;

    // The anchoring window is the transient parent (what Wayland places a popup by).
    winId();
    if (QWindow* handle = windowHandle()) {
        QWidget* owner = view->window();
        if (owner && owner != this && owner->windowHandle())
            handle->setTransientParent(owner->windowHandle());
        handle->setScreen(screen);
    }
    ensurePolished();
    if (layout())
        layout()->activate();
    const QSize size = sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize());
    setGeometry(placement(anchor, size, edge, screen->availableGeometry()));
    show();
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (rect().contains(event->position().toPoint()))
        return;
    close();
    // Opened from another popup: a press outside that one too is its own to judge.
    QWidget* outer = QApplication::activePopupWidget();
    if (outer && outer != this && !outer->geometry().contains(event->globalPosition().toPoint())) {
        QMouseEvent forwarded(event->type(), outer->mapFromGlobal(event->globalPosition()),
                              event->globalPosition(), event->button(), event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(outer, &forwarded);
    }
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
}
