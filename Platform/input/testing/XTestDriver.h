#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <utility>
#include <vector>

struct xcb_connection_t;

// The X server driven as a user would, through XTest, on a connection of its own; and a window of
// its own that takes the keyboard focus and records the key presses it receives. For tests and
// benchmarks.
class XTestDriver {
public:
    // X keycodes of the US layout Xvfb starts with, and core modifier bits.
    static constexpr uint8_t ControlL = 37, ShiftL = 50, AltL = 64, SuperL = 133, CapsLock = 66, NumLock = 77,
                             Return = 36, KeypadEnter = 104, Backspace = 22;
    static constexpr uint16_t ShiftMask = 0x01, LockMask = 0x02, ControlMask = 0x04, Mod1Mask = 0x08,
                              Mod2Mask = 0x10, Mod4Mask = 0x40;

    XTestDriver(); // $DISPLAY
    ~XTestDriver();
    XTestDriver(const XTestDriver&) = delete;
    XTestDriver& operator=(const XTestDriver&) = delete;

    bool available() const { return connection_ != nullptr; }

    void key(uint8_t code, bool down);
    // Presses the modifiers, taps the key, releases the modifiers in reverse order.
    void chord(const std::vector<uint8_t>& modifiers, uint8_t code);
    void button(int number, bool down);
    void moveTo(int x, int y);
    uint16_t modifierState();
    // Lock keys toggle: taps the key until the lock bit is as wanted.
    void setLock(uint8_t lockKey, uint16_t bit, bool on);
    void releaseAll();
    // Returns once the server has handled everything sent so far.
    void sync();

    // A passive root grab as another client holding a chord would have it; false when refused.
    bool grabKey(uint8_t keycode, uint16_t modifiers);
    void ungrabKey(uint8_t keycode);

    // A mapped window of the driver's own with the keyboard focus; keyPresses() drains what it got.
    void createFocusedWindow();
    void destroyWindow();
    std::vector<std::pair<uint8_t, uint16_t>> keyPresses(); // keycode, state

    // A window of the driver's own over the whole screen that takes every click, so clicks made for
    // a test never reach the desktop (a window manager opens its menus on a click on the root).
    void coverScreen();
    void uncoverScreen();

    // The keysyms of `count` keycodes from `first`, `perKeycode` each, and their replacement.
    std::vector<uint32_t> keyboardMapping(uint8_t first, int count, int& perKeycode);
    void setKeyboardMapping(uint8_t first, int count, int perKeycode, const std::vector<uint32_t>& keysyms);
    uint8_t minKeycode() const;
    // Moves `keycode` to the modifier row `modifier` (0 Shift ... 7 Mod5); false when refused.
    bool moveToModifier(uint8_t keycode, int modifier);

    // The names (WM_NAME) of the root window's children, and where the first one named `name` is.
    std::vector<QString> windowNames();
    bool findWindow(const QString& name, int& x, int& y, int& width, int& height);
    uint8_t maxKeycode() const;

private:
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t window_ = 0;
    uint32_t cover_ = 0;
};
