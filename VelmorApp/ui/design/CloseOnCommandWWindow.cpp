#include "CloseOnCommandWWindow.h"

#include <QApplication>
#include <QKeyEvent>

#include <mutex>

namespace {

// X11's (and xkb's) Lock modifier bit; Qt keeps Caps Lock out of its own modifiers.
constexpr quint32 capsLockMask = 0x2;

// Sees every key before the focused widget does and closes the window it belongs to.
class CloseChordFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!CloseOnCommandWWindow::isCloseChord(key))
            return false;
        auto* window = qobject_cast<CloseOnCommandWWindow*>(static_cast<QWidget*>(watched)->window());
        if (!window)
            return false;
        if (type == QEvent::ShortcutOverride) {
            // Claimed, so no shortcut takes it; the key press follows.
            event->accept();
            return true;
        }
        window->close();
        return true;
    }
};

} // namespace

CloseOnCommandWWindow::CloseOnCommandWWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(new CloseChordFilter(app));
    });
}

bool CloseOnCommandWWindow::isCloseChord(const QKeyEvent* event) {
    return isCommandChord(event, Qt::Key_W);
}

bool CloseOnCommandWWindow::isCommandChord(const QKeyEvent* event, Qt::Key key) {
    if (event->key() != key)
        return false;
    if (event->modifiers() != Qt::ControlModifier)
        return false;
    return (event->nativeModifiers() & capsLockMask) == 0;
}
