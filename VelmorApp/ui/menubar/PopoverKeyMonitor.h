#pragma once

#include "core/Config.h"

#include <QObject>

#include <functional>

class QKeyEvent;

// The popover's keys while it is shown, seen before the focused widget does, in every window of the
// application: the popup holds the keyboard, so the global summon chord never fires then and is
// answered here (its key by position, as the hot key is registered); exactly Ctrl+E (no Shift, Alt,
// Meta, keypad or Caps Lock) opens the expanded wall. Both are consumed; other keys pass unchanged.
// Installed on the application for its own lifetime.
class PopoverKeyMonitor final : public QObject {
public:
    PopoverKeyMonitor(Config::Hotkey summonChord, std::function<void()> onSummon,
                      std::function<void()> onExpand);
    ~PopoverKeyMonitor() override;

    // Whether a key event is the summon chord: its native scan code (the X keycode) maps to the
    // stored key code and its modifiers are exactly the stored ones.
    static bool isSummonChord(const QKeyEvent* event, Config::Hotkey chord);
    // Whether a key event is exactly Ctrl+E.
    static bool isExpandChord(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Config::Hotkey summonChord_;
    std::function<void()> onSummon_;
    std::function<void()> onExpand_;
};
