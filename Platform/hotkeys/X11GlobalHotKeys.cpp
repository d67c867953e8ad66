#include "GlobalHotKeys.h"

#include "KeyTable.h"
#include "XcbKeyboard.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/input/DisplaySession.h"

#include <QDebug>
#include <xcb/xcb.h>
// xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr uint16_t kChordMask =
    KeyTable::X11Mask::Shift | KeyTable::X11Mask::Control | KeyTable::X11Mask::Mod1 | KeyTable::X11Mask::Mod4;

// Root grabs on a connection of our own, read by one thread. Registration runs on the caller's
// thread: xcb is thread-safe, and a refused grab comes back in that request's own reply.
class X11GlobalHotKeys final : public GlobalHotKeys, public std::enable_shared_from_this<X11GlobalHotKeys> {
public:
    explicit X11GlobalHotKeys(const QByteArray& display) {
        int screenNumber = 0;
        auto* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        connection_ = connection;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        // A window of our own only to wake the reader when we stop.
        wakeWindow_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, wakeWindow_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        numLockMask_ = XcbKeyboard::numLockMask(connection_);
        detectableRepeat_ = askForDetectableRepeat();
        xcb_flush(connection_);
    }

    ~X11GlobalHotKeys() override {
        if (!connection_)
            return;
        if (reader_.joinable()) {
            stopping_ = true;
            xcb_client_message_event_t wake{};
            wake.response_type = XCB_CLIENT_MESSAGE;
            wake.format = 32;
            wake.window = wakeWindow_;
            wake.type = XCB_ATOM_NONE;
            xcb_send_event(connection_, false, wakeWindow_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&wake));
            xcb_flush(connection_);
            reader_.join();
        }
        xcb_disconnect(connection_);
    }

    void startReader() {
        if (connection_)
            reader_ = std::thread([this] { readEvents(); });
    }

    HandlerToken addHandler(Handler handler) override { return chain_.add(std::move(handler)); }
    void removeHandler(HandlerToken token) override { chain_.remove(token); }

    Registration registerHotKey(int macKeyCode, quint32 carbonModifiers, Identifier identifier) override {
        if (!connection_ || DisplaySession::isWaylandSession())
            return {Status::Unavailable, 0};
        auto keycode = KeyTable::x11KeycodeFromMacKeyCode(macKeyCode);
        if (!keycode)
            return {Status::Invalid, 0};
        const uint16_t mask = KeyTable::x11MaskFromCarbon(carbonModifiers);
        std::lock_guard lock(mutex_);
        // X lets one client grab the same chord twice; the second registration would never fire.
        for (const auto& grab : grabs_)
            if (grab.keycode == *keycode && grab.mask == mask)
                return {Status::Taken, 0};
        if (!grabVariants(xcb_keycode_t(*keycode), mask))
            return {Status::Taken, 0};
        Grab grab;
        grab.reference = nextReference_++;
        grab.keycode = xcb_keycode_t(*keycode);
        grab.mask = mask;
        grab.identifier = identifier;
        grabs_.push_back(grab);
        return {Status::Registered, grab.reference};
    }

    void unregisterHotKey(Reference reference) override {
        if (!connection_ || reference == 0)
            return;
        std::lock_guard lock(mutex_);
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
            if (it->reference != reference)
                continue;
            ungrabVariants(it->keycode, it->mask);
            roundTrip();
            grabs_.erase(it);
            return;
        }
    }

private:
    struct Grab {
        Reference reference = 0;
        xcb_keycode_t keycode = 0;
        uint16_t mask = 0;
        Identifier identifier;
        bool down = false;
        xcb_timestamp_t releasedAt = 0;
    };

    std::vector<uint16_t> variants(uint16_t mask) const {
        std::vector<uint16_t> all{mask, uint16_t(mask | KeyTable::X11Mask::Lock)};
        if (numLockMask_ != 0) {
            all.push_back(uint16_t(mask | numLockMask_));
            all.push_back(uint16_t(mask | numLockMask_ | KeyTable::X11Mask::Lock));
        }
        return all;
    }

    // All four variants or none: a refusal of any one ungrabs the others.
    bool grabVariants(xcb_keycode_t keycode, uint16_t mask) {
        std::vector<std::pair<uint16_t, xcb_void_cookie_t>> cookies;
        for (auto variant : variants(mask))
            cookies.emplace_back(variant, xcb_grab_key_checked(connection_, 1, root_, variant, keycode,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        std::vector<uint16_t> granted;
        for (auto& [variant, cookie] : cookies) {
            if (auto* error = xcb_request_check(connection_, cookie)) {
                refused = true;
                std::free(error);
            } else {
                granted.push_back(variant);
            }
        }
        if (refused) {
            for (auto variant : granted)
                xcb_ungrab_key(connection_, keycode, root_, variant);
            roundTrip();
        }
        return !refused;
    }

    // Held keys then repeat as presses alone, with no release between them.
    bool askForDetectableRepeat() {
        auto* use =
            xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr);
        const bool supported = use && use->supported;
        std::free(use);
        if (!supported)
            return false;
        // A client that speaks XKB gets XKB's mapping notices in place of the core ones.
        if (const auto* ext = xcb_get_extension_data(connection_, &xcb_xkb_id); ext && ext->present) {
            xkbEventBase_ = ext->first_event;
            const uint16_t parts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
            xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0,
                                  XCB_XKB_EVENT_TYPE_MAP_NOTIFY, parts, parts, nullptr);
        }
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        auto* reply = xcb_xkb_per_client_flags_reply(
            connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
            nullptr);
        const bool granted = reply && (reply->value & flag);
        std::free(reply);
        return granted;
    }

    // Returns once the server has done what we sent, so other clients see the keys free at once.
    void roundTrip() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    void ungrabVariants(xcb_keycode_t keycode, uint16_t mask) {
        for (auto variant : variants(mask))
            xcb_ungrab_key(connection_, keycode, root_, variant);
    }

    void readEvents() {
        while (auto* event = xcb_wait_for_event(connection_)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE && stopping_) {
                std::free(event);
                break;
            }
            if (type == XCB_KEY_PRESS)
                onPress(reinterpret_cast<xcb_key_press_event_t*>(event));
            else if (type == XCB_KEY_RELEASE)
                onRelease(reinterpret_cast<xcb_key_release_event_t*>(event));
            else if (type == XCB_MAPPING_NOTIFY || (xkbEventBase_ != 0 && type == xkbEventBase_))
                regrabAll();
            std::free(event);
        }
    }

    void onPress(const xcb_key_press_event_t* press) {
        std::optional<Identifier> fire;
        {
            std::lock_guard lock(mutex_);
            const uint16_t chord = press->state & kChordMask & ~numLockMask_;
            for (auto& grab : grabs_) {
                if (grab.keycode != press->detail || grab.mask != chord)
                    continue;
                // One action per physical press. With detectable repeat a repeat is a press while
                // still down; without it the server sends release and press with one timestamp.
                const bool repeat = grab.down || (!detectableRepeat_ && grab.releasedAt != 0 &&
                                                  grab.releasedAt == press->time);
                grab.down = true;
                if (!repeat)
                    fire = grab.identifier;
                break;
            }
        }
        if (fire)
            runOnMain([weak = weak_from_this(), identifier = *fire] {
                if (auto self = weak.lock())
                    self->chain_.dispatch(identifier);
            });
    }

    void onRelease(const xcb_key_release_event_t* release) {
        std::lock_guard lock(mutex_);
        for (auto& grab : grabs_)
            if (grab.keycode == release->detail) {
                grab.down = false;
                grab.releasedAt = release->time;
            }
    }

    // The keyboard or modifier mapping changed: Num Lock may sit on another bit now.
    void regrabAll() {
        std::lock_guard lock(mutex_);
        for (const auto& grab : grabs_)
            ungrabVariants(grab.keycode, grab.mask);
        numLockMask_ = XcbKeyboard::numLockMask(connection_);
        for (const auto& grab : grabs_)
            if (!grabVariants(grab.keycode, grab.mask))
                qWarning() << "hot keys: a chord was taken while the keyboard mapping changed";
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t wakeWindow_ = 0;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Grab> grabs_;
    uint16_t numLockMask_ = 0;
    bool detectableRepeat_ = false;
    uint8_t xkbEventBase_ = 0;
    Reference nextReference_ = 1;
    HotKeyHandlerChain chain_; // main thread only
};

} // namespace

std::shared_ptr<GlobalHotKeys> makeX11GlobalHotKeys(const QByteArray& display) {
    auto hotKeys = std::make_shared<X11GlobalHotKeys>(display);
    hotKeys->startReader();
    return hotKeys;
}
