#include "SyntheticKeys.h"

#include "DisplaySession.h"
#include "Platform/hotkeys/KeyTable.h"
#include "Platform/hotkeys/XcbKeyboard.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace {

std::mutex sharedMutex;
std::shared_ptr<SyntheticKeys>& sharedInstance() {
    static std::shared_ptr<SyntheticKeys> instance;
    return instance;
}

class X11SyntheticKeys final : public SyntheticKeys {
public:
    explicit X11SyntheticKeys(const QByteArray& display) {
        auto* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        auto* ext = xcb_test_get_version_reply(connection, xcb_test_get_version(connection, 2, 2), nullptr);
        if (!ext) {
            xcb_disconnect(connection);
            return;
        }
        std::free(ext);
        connection_ = connection;
    }
    ~X11SyntheticKeys() override {
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool post(int macKeyCode, quint64 eventFlags) override {
        if (!connection_ || DisplaySession::isWaylandSession())
            return false;
        std::lock_guard lock(mutex_);
        auto key = keycodeFor(macKeyCode);
        if (!key)
            return false;
        struct Modifier {
            quint64 flag;
            uint32_t keysym;
            int macKeyCode; // where the key sits when no keysym names it
        };
        const Modifier modifiers[] = {{KeyTable::EventFlags::Command, XcbKeyboard::kControlL, 59},
                                      {KeyTable::EventFlags::Shift, 0xffe1, 56},
                                      {KeyTable::EventFlags::Option, 0xffe9, 58},
                                      {KeyTable::EventFlags::Control, 0xffeb, 55}};
        std::vector<xcb_keycode_t> held;
        for (const auto& m : modifiers) {
            if (!(eventFlags & m.flag))
                continue;
            auto codes = XcbKeyboard::keycodesForKeysym(connection_, m.keysym);
            if (!codes.empty())
                held.push_back(codes.front());
            else if (auto code = KeyTable::x11KeycodeFromMacKeyCode(m.macKeyCode))
                held.push_back(xcb_keycode_t(*code));
        }

        // A key the user still holds (Shift of the chord that called us) would join this chord.
        for (auto down : XcbKeyboard::keysDown(connection_))
            fake(XCB_KEY_RELEASE, down);
        for (auto code : held)
            fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_PRESS, *key);
        fake(XCB_KEY_RELEASE, *key);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        auto last = xcb_get_input_focus(connection_);
        auto* reply = xcb_get_input_focus_reply(connection_, last, nullptr);
        const bool delivered = reply != nullptr && !xcb_connection_has_error(connection_);
        std::free(reply);
        return delivered;
    }

private:
    std::optional<xcb_keycode_t> keycodeFor(int macKeyCode) {
        if (char letter = KeyTable::letterForMacKeyCode(macKeyCode)) {
            auto codes = XcbKeyboard::keycodesForKeysym(connection_, uint32_t(uchar(letter)));
            if (!codes.empty())
                return codes.front();
        }
        if (auto code = KeyTable::x11KeycodeFromMacKeyCode(macKeyCode))
            return xcb_keycode_t(*code);
        return std::nullopt;
    }

    void fake(uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t* connection_ = nullptr;
    std::mutex mutex_;
};

} // namespace

SyntheticKeys& SyntheticKeys::shared() {
    std::lock_guard lock(sharedMutex);
    auto& instance = sharedInstance();
    if (!instance)
        instance = makeX11SyntheticKeys();
    return *instance;
}

void SyntheticKeys::setSharedForTesting(std::shared_ptr<SyntheticKeys> instance) {
    std::lock_guard lock(sharedMutex);
    sharedInstance() = std::move(instance);
}

std::shared_ptr<SyntheticKeys> makeX11SyntheticKeys(const QByteArray& display) {
    return std::make_shared<X11SyntheticKeys>(display);
}
