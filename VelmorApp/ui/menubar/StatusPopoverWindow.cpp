#include "StatusPopoverWindow.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

StatusPopoverWindow::StatusPopoverWindow(QWidget* content)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    setObjectName(QStringLiteral("PondrelPopover"));
    setWindowTitle(QStringLiteral("Pondrel"));
    setAccessibleName(QStringLiteral("Pondrel"));
    // The press that closes it is not replayed to the widget under the pointer (the tray item is one
    // of ours).
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_)
        layout->addWidget(content_);
    Layer::ensure(this)->setBorderWidth(1);
    setAdaptiveColors(this, QuorrinBrand::surface(), QuorrinBrand::gray200());
    setFixedSize(defaultWidth, defaultHeight);

    grabRetry_.setInterval(grabRetryMs);
    connect(&grabRetry_, &QTimer::timeout, this, &StatusPopoverWindow::retryGrabs);
}

StatusPopoverWindow::~StatusPopoverWindow() = default;

void StatusPopoverWindow::showAt(const std::optional<QPoint>& topLeft) {
    if (topLeft)
        move(*topLeft);
    show();
    grabsHeld_ = false;
    grabClock_.start();
    retryGrabs();
}

void StatusPopoverWindow::retryGrabs() {
    QWindow* handle = windowHandle();
    if (!isVisible() || !handle) {
        grabRetry_.stop();
        return;
    }
    // The pointer only with the keyboard: a popup holding one without the other would close on a
    // press it never saw, or keep a keyboard it cannot give back.
    const bool keyboard = handle->setKeyboardGrabEnabled(true);
    const bool pointer = keyboard && handle->setMouseGrabEnabled(true);
    if (keyboard && pointer) {
        grabsHeld_ = true;
        grabRetry_.stop();
        return;
    }
    if (keyboard)
        handle->setKeyboardGrabEnabled(false);
    if (grabClock_.elapsed() >= grabRetryBudgetMs)
        grabRetry_.stop();
    else if (!grabRetry_.isActive())
        grabRetry_.start();
}

void StatusPopoverWindow::releaseGrabs() {
    grabRetry_.stop();
    if (!grabsHeld_)
        return;
    grabsHeld_ = false;
    if (QWindow* handle = windowHandle()) {
        handle->setMouseGrabEnabled(false);
        handle->setKeyboardGrabEnabled(false);
    }
}

void StatusPopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusPopoverWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!rect().contains(event->position().toPoint()))
        close();
}

void StatusPopoverWindow::hideEvent(QHideEvent* event) {
    releaseGrabs();
    QWidget::hideEvent(event);
    emit closed();
}
