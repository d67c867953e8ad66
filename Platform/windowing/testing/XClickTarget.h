#pragma once

#include <QRect>
#include <QRgb>
#include <qwindowdefs.h>

#include <optional>

struct xcb_connection_t;

// A plain X window for desktop tests, on a connection of its own: mapped over everything (no window
// manager frame) at `geometry` in X pixels, filled with `colour` (a 24-bit TrueColor screen, as
// Xvfb's), counting the mouse-button presses it receives.
class XClickTarget {
public:
    explicit XClickTarget(const QRect& geometry, QRgb colour = 0xffffff); // on $DISPLAY
    ~XClickTarget();
    XClickTarget(const XClickTarget&) = delete;
    XClickTarget& operator=(const XClickTarget&) = delete;

    bool available() const { return connection_ != nullptr; }
    WId window() const { return window_; }
    // Presses received since the last call, waiting up to `ms` for the first one.
    int takePresses(int ms);
    // The colour the screen shows at (x, y) of the root window.
    std::optional<QRgb> screenPixel(int x, int y);

private:
    xcb_connection_t* connection_ = nullptr;
    unsigned window_ = 0;
};
