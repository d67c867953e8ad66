#include "GlobalInputMonitor.h"

#include "DisplaySession.h"
#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/hotkeys/KeyTable.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

namespace {

using EventType = GlobalInputMonitor::EventType;
constexpr uint32_t kButtonLeft = 1;
constexpr uint32_t kButtonRight = 3;

std::mutex sharedMutex;
std::shared_ptr<GlobalInputMonitor>& sharedInstance() {
    static std::shared_ptr<GlobalInputMonitor> instance;
    return instance;
}

// X pixels are Qt's global coordinates times the device pixel ratio; the display's geometry turns
// those into points with the origin at the primary screen's bottom-left. With no screen known, the
// X screen itself at scale 1.
QPointF screenPointFromX(QPoint pixels, int rootHeight) {
    if (auto geometry = ScreenGeometry::current()) {
        if (auto primary = geometry->primaryScreen()) {
            const double ratio = primary->devicePixelRatio > 0 ? primary->devicePixelRatio : 1.0;
            if (auto rect = geometry->screenRectFromQt(QRectF(pixels.x() / ratio, pixels.y() / ratio, 0, 0)))
                return {rect->x(), rect->y()};
        }
    }
    return QPointF(pixels.x(), rootHeight - pixels.y());
}

bool defaultIsOwn(const GlobalInputMonitor::Event& event, QPoint xPixels) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    if (event.type == EventType::KeyDown)
        return QGuiApplication::focusWindow() != nullptr; // keys go to the focused window
    for (auto* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        const qreal ratio = window->devicePixelRatio();
        if (window->geometry().contains(QPoint(int(xPixels.x() / ratio), int(xPixels.y() / ratio))))
            return true;
    }
    return false;
}

class X11GlobalInputMonitor final : public GlobalInputMonitor,
                                    public std::enable_shared_from_this<X11GlobalInputMonitor> {
public:
    X11GlobalInputMonitor(const QByteArray& display, ScreenPointConverter toPoints, OwnWindowTest isOwn)
        : toPoints_(std::move(toPoints)), isOwn_(isOwn ? std::move(isOwn) : OwnWindowTest(defaultIsOwn)) {
        int screenNumber = 0;
        auto* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        const auto* ext = xcb_get_extension_data(connection, &xcb_input_id);
        auto* version = ext && ext->present
                            ? xcb_input_xi_query_version_reply(
                                  connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)
                            : nullptr;
        const bool recent = version && (version->major_version > 2 ||
                                        (version->major_version == 2 && version->minor_version >= 2));
        std::free(version);
        if (!recent) {
            xcb_disconnect(connection);
            return;
        }
        connection_ = connection;
        opcode_ = ext->major_opcode;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        rootHeight_ = it.data->height_in_pixels;
        wakeWindow_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, wakeWindow_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        followModifierState();
        xcb_flush(connection_);
        if (!toPoints_)
            toPoints_ = [height = rootHeight_](QPoint p) { return screenPointFromX(p, height); };
    }

    ~X11GlobalInputMonitor() override {
        if (!connection_)
            return;
        if (reader_.joinable()) {
            stopping_ = true;
            xcb_client_message_event_t wake{};
            wake.response_type = XCB_CLIENT_MESSAGE;
            wake.format = 32;
            wake.window = wakeWindow_;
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

    std::optional<Token> addMonitor(EventMask mask, Handler handler) override {
        if (!connection_ || DisplaySession::isWaylandSession() || !handler)
            return std::nullopt;
        const Token token = nextToken_++;
        monitors_.emplace(token, Monitor{mask, std::make_shared<Handler>(std::move(handler))});
        updateSelection();
        return token;
    }

    void removeMonitor(Token token) override {
        if (monitors_.erase(token))
            updateSelection();
    }

private:
    struct Monitor {
        EventMask mask;
        std::shared_ptr<Handler> handler;
    };

    // Main thread: what the monitors want decides which raw events the server sends at all.
    void updateSelection() {
        EventMask wanted = 0;
        for (const auto& [token, monitor] : monitors_)
            wanted |= monitor.mask;
        wanted_ = wanted;
        select(leftDown_ && (wanted & maskOf(EventType::LeftMouseDragged)));
        // A round trip: once addMonitor returns, the server applies the selection to every later
        // event, also to input another client sends at once.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Any thread. Motion is selected only while the left button is down for a drag monitor.
    void select(bool withMotion) {
        std::lock_guard lock(selectMutex_);
        const EventMask wanted = wanted_;
        uint32_t bits = 0;
        if (wanted & maskOf(EventType::KeyDown))
            bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
        if (wanted & (maskOf(EventType::LeftMouseDown) | maskOf(EventType::RightMouseDown) |
                      maskOf(EventType::LeftMouseUp) | maskOf(EventType::LeftMouseDragged)))
            bits |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        if (withMotion)
            bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
        if (bits == selected_)
            return;
        selected_ = bits;
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, bits};
        xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
        xcb_flush(connection_);
    }

    void readEvents() {
        while (auto* event = xcb_wait_for_event(connection_)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE && stopping_) {
                std::free(event);
                break;
            }
            if (xkbEventBase_ != 0 && type == xkbEventBase_) {
                auto* notice = reinterpret_cast<xcb_xkb_state_notify_event_t*>(event);
                if (notice->xkbType == XCB_XKB_STATE_NOTIFY)
                    modifiers_ = notice->mods;
            }
            if (type == XCB_GE_GENERIC) {
                auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
                if (generic->extension == opcode_)
                    onRaw(generic);
            }
            std::free(event);
        }
    }

    void onRaw(const xcb_ge_generic_event_t* generic) {
        std::optional<EventType> type;
        int keyCode = -1;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS: {
            auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(generic);
            // Modifier keys change flags; they are no key presses of their own.
            auto code = KeyTable::macKeyCodeFromX11Keycode(raw->detail);
            if (code && !(*code >= 54 && *code <= 63)) {
                type = EventType::KeyDown;
                keyCode = *code;
            }
            break;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS: {
            auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(generic);
            if (raw->detail == kButtonLeft) {
                type = EventType::LeftMouseDown;
                leftDown_ = true;
                select(wanted_ & maskOf(EventType::LeftMouseDragged));
            } else if (raw->detail == kButtonRight) {
                type = EventType::RightMouseDown;
            }
            break;
        }
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            auto* raw = reinterpret_cast<const xcb_input_raw_button_release_event_t*>(generic);
            if (raw->detail == kButtonLeft) {
                type = EventType::LeftMouseUp;
                leftDown_ = false;
                select(false);
            }
            break;
        }
        case XCB_INPUT_RAW_MOTION:
            if (leftDown_)
                type = EventType::LeftMouseDragged;
            break;
        default:
            break;
        }
        if (!type || !(wanted_ & maskOf(*type)))
            return;

        Event event;
        event.type = *type;
        event.keyCode = keyCode;
        event.timestamp = GlobalInputMonitor::uptime();
        // The modifiers held at this event: XKB's state notices arrive in order with the raw events;
        // asking the server now would report a chord's modifiers as already released.
        event.modifierFlags = KeyTable::eventFlagsFromX11State(modifiers_);
        // Raw events carry no position: ask the server where the pointer is. Key presses go without
        // (they carry no click point), which keeps typing to one event and no round trip per key.
        QPoint pixels = lastPointer_;
        if (event.type != EventType::KeyDown) {
            auto* pointer =
                xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
            if (pointer) {
                pixels = lastPointer_ = QPoint(pointer->root_x, pointer->root_y);
                std::free(pointer);
            }
        }
        runOnMain([weak = weak_from_this(), event, pixels]() mutable {
            if (auto self = weak.lock())
                self->deliver(event, pixels);
        });
    }

    // Modifier changes come as XKB state notices, so typing costs one event per key. Without XKB
    // the flags stay empty.
    void followModifierState() {
        auto* use =
            xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr);
        const bool supported = use && use->supported;
        std::free(use);
        const auto* ext = supported ? xcb_get_extension_data(connection_, &xcb_xkb_id) : nullptr;
        if (!ext || !ext->present)
            return;
        xkbEventBase_ = ext->first_event;
        xcb_xkb_select_events_details_t details{};
        details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
        details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_STATE;
        xcb_xkb_select_events_aux(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0,
                                  0, 0, &details);
        auto* state = xcb_xkb_get_state_reply(
            connection_, xcb_xkb_get_state(connection_, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        if (state) {
            modifiers_ = state->mods;
            std::free(state);
        }
    }

    // Main thread.
    void deliver(Event event, QPoint pixels) {
        if (isOwn_(event, pixels))
            return;
        event.location = toPoints_(pixels);
        std::vector<std::shared_ptr<Handler>> handlers;
        for (const auto& [token, monitor] : monitors_)
            if (monitor.mask & maskOf(event.type))
                handlers.push_back(monitor.handler);
        for (const auto& handler : handlers)
            (*handler)(event);
    }

    xcb_connection_t* connection_ = nullptr;
    uint8_t opcode_ = 0;
    xcb_window_t root_ = 0;
    xcb_window_t wakeWindow_ = 0;
    int rootHeight_ = 0;
    ScreenPointConverter toPoints_;
    OwnWindowTest isOwn_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::atomic<EventMask> wanted_{0};
    std::atomic<bool> leftDown_{false};
    uint8_t xkbEventBase_ = 0;
    uint8_t modifiers_ = 0; // reader thread, after construction
    QPoint lastPointer_;    // reader thread
    std::mutex selectMutex_;
    uint32_t selected_ = 0;
    std::map<Token, Monitor> monitors_; // main thread only
    Token nextToken_ = 1;
};

} // namespace

double GlobalInputMonitor::uptime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

GlobalInputMonitor& GlobalInputMonitor::shared() {
    std::lock_guard lock(sharedMutex);
    auto& instance = sharedInstance();
    if (!instance)
        instance = makeX11GlobalInputMonitor();
    return *instance;
}

void GlobalInputMonitor::setSharedForTesting(std::shared_ptr<GlobalInputMonitor> instance) {
    std::lock_guard lock(sharedMutex);
    sharedInstance() = std::move(instance);
}

std::shared_ptr<GlobalInputMonitor>
makeX11GlobalInputMonitor(const QByteArray& display, ScreenPointConverter toPoints, OwnWindowTest isOwn) {
    auto monitor = std::make_shared<X11GlobalInputMonitor>(display, std::move(toPoints), std::move(isOwn));
    monitor->startReader();
    return monitor;
}
