#pragma once

#include <QWidget>

// A window that closes on exactly Ctrl+W: no Shift, Alt, Meta, keypad or Caps Lock. The chord is checked
// before the focused child sees the key; the close goes through close(), so the window may refuse it.
class CloseOnCommandWWindow : public QWidget {
    Q_OBJECT
public:
    explicit CloseOnCommandWWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    // Whether a key event is the close chord.
    static bool isCloseChord(const QKeyEvent* event);
    // Whether a key event is exactly Ctrl and `key`, by the same rule.
    static bool isCommandChord(const QKeyEvent* event, Qt::Key key);
};
