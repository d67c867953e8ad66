#include "ui/onboarding/DemoKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

DemoKeyMonitor::DemoKeyMonitor(std::function<void()> onChord, QObject* parent)
    : QObject(parent), onChord_(std::move(onChord)) {
    QCoreApplication::instance()->installEventFilter(this);
}

DemoKeyMonitor::~DemoKeyMonitor() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DemoKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::ControlModifier) || !(mods & Qt::ShiftModifier) || key->key() != Qt::Key_M)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the press so no shortcut takes it; the press itself comes next.
        event->accept();
        return true;
    }
    // One press reaches the window first and would reach the focused widget next: act once.
    if (onChord_)
        onChord_();
    return true;
}
