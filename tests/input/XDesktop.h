#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

// The test session's X server, driven as a user would through XTest, on a connection of the test's
// own.
class XDesktop {
public:
    // X keycodes of the US layout Xvfb starts with.
    static constexpr xcb_keycode_t ControlL = 37, ShiftL = 50, AltL = 64, SuperL = 133, CapsLock = 66,
                                   NumLock = 77, Return = 36, KeypadEnter = 104;

    XDesktop() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return;
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~XDesktop() {
        if (connection_) {
            releaseAll();
            xcb_disconnect(connection_);
        }
    }

    bool available() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }

    void key(xcb_keycode_t code, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }

    // Presses the modifiers, taps the key, releases the modifiers in reverse order.
    void chord(const std::vector<xcb_keycode_t>& modifiers, xcb_keycode_t code) {
        for (auto m : modifiers)
            key(m, true);
        key(code, true);
        key(code, false);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
            key(*it, false);
    }

    void button(int number, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(number),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    void moveTo(int x, int y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, int16_t(x),
                            int16_t(y), 0);
        sync();
    }

    uint16_t modifierState() {
        auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, screen_->root), nullptr);
        uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

    // Lock keys toggle: tap until the lock bit is as wanted.
    void setLock(xcb_keycode_t lockKey, uint16_t bit, bool on) {
        if (bool(modifierState() & bit) != on) {
            key(lockKey, true);
            key(lockKey, false);
        }
    }

    void releaseAll() {
        for (auto code : {ControlL, ShiftL, AltL, SuperL})
            key(code, false);
        setLock(CapsLock, XCB_MOD_MASK_LOCK, false);
        setLock(NumLock, XCB_MOD_MASK_2, false);
    }

    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// Runs the main thread's events until `done` holds or `ms` pass; answers `done()`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Runs the main thread's events for `ms`.
inline void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

#define REQUIRE_X(desktop)                                                                                  \
    if (!(desktop).available())                                                                             \
    GTEST_SKIP() << "no X server in this session (Xvfb is not installed)"
