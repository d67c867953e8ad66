#include "PopoverKeyMonitor.h"

#include "Platform/hotkeys/KeyTable.h"
#include "core/HotkeyManager.h"
#include "ui/design/CloseOnCommandWWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>

PopoverKeyMonitor::PopoverKeyMonitor(Config::Hotkey summonChord, std::function<void()> onSummon,
                                     std::function<void()> onExpand)
    : summonChord_(summonChord), onSummon_(std::move(onSummon)), onExpand_(std::move(onExpand)) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

PopoverKeyMonitor::~PopoverKeyMonitor() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PopoverKeyMonitor::isSummonChord(const QKeyEvent* event, Config::Hotkey chord) {
    const std::optional<int> key = KeyTable::macKeyCodeFromX11Keycode(event->nativeScanCode());
    if (!key || quint32(*key) != chord.keyCode)
        return false;
    const Qt::KeyboardModifiers relevant =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    return HotkeyManager::carbonModifiers(KeyTable::eventFlagsFromQt(relevant)) == chord.modifierFlags;
}

bool PopoverKeyMonitor::isExpandChord(const QKeyEvent* event) {
    return CloseOnCommandWWindow::isCommandChord(event, Qt::Key_E);
}

bool PopoverKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // Consumed at its first receiver (the window, which hands keys on to the focused widget), so it
    // is answered once.
    auto* key = static_cast<QKeyEvent*>(event);
    const bool expand = isExpandChord(key);
    const bool summon = !expand && isSummonChord(key, summonChord_);
    if (!expand && !summon)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so no shortcut takes it; the key press follows.
        event->accept();
        return true;
    }
    // A held chord repeats: it summoned once already.
    if (key->isAutoRepeat())
        return true;
    if (expand && onExpand_)
        onExpand_();
    else if (summon && onSummon_)
        onSummon_();
    return true;
}
