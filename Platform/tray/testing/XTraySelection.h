#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

struct xcb_connection_t;

// The XEmbed tray as desktop tests look at it, on a connection of their own to $DISPLAY: the tray
// selection's owner, the colours property a tray may set on it, and the screen's pixels.
class XTraySelection {
public:
    XTraySelection();
    ~XTraySelection();
    XTraySelection(const XTraySelection&) = delete;
    XTraySelection& operator=(const XTraySelection&) = delete;

    bool available() const { return connection_ != nullptr; }
    // The owner of "_NET_SYSTEM_TRAY_S0", 0 when no tray runs.
    unsigned owner();
    // Sets "_NET_SYSTEM_TRAY_COLORS" on the owner with `foreground` (the error, warning and success
    // colours the same); false without an owner.
    bool setTrayColors(const QColor& foreground);
    // The screen's picture of `rect` (root-window pixels; a 24-bit TrueColor screen, as Xvfb's), cut
    // to the screen.
    QImage grabRoot(const QRect& rect);

private:
    unsigned atom(const char* name);
    QImage grabOnScreen(const QRect& rect);

    xcb_connection_t* connection_ = nullptr;
    unsigned root_ = 0;
};
