#include "Windowing.h"
#include "XcbQueries.h"

#include "Platform/input/DisplaySession.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

class X11Windowing final : public Windowing {
public:
    explicit X11Windowing(const QByteArray& display) {
        if (DisplaySession::isWaylandSession())
            return; // XWayland would answer, but for its own windows only
        int screen = 0;
        auto* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        connection_ = c;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        selection_ = Xcb::atom(c, name);

        if (xcb_get_extension_data(c, &xcb_shape_id)->present) {
            auto* v = xcb_shape_query_version_reply(c, xcb_shape_query_version(c), nullptr);
            shape_ = v != nullptr;
            std::free(v);
        }
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xfixes->present) {
            auto* v = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
            if (v) {
                selectionNotify_ = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
                xfixes_ = true;
                // Selected before the first read, so no change between the two is missed.
                xcb_xfixes_select_selection_input(
                    c, root_, selection_,
                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            }
            std::free(v);
        }
        known_ = ownerPresent();
        if (xfixes_) {
            // A window of our own, never shown: the destructor wakes the watcher with an event to it.
            wakeWindow_ = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, wakeWindow_, root_, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_flush(c);
            thread_ = std::thread([this] { watch(); });
        }
    }

    ~X11Windowing() override {
        if (thread_.joinable()) {
            stopping_ = true;
            // Without an event mask the event goes to the window's creator: this connection.
            xcb_client_message_event_t wake{};
            wake.response_type = XCB_CLIENT_MESSAGE;
            wake.format = 32;
            wake.window = wakeWindow_;
            wake.type = XCB_ATOM_NONE;
            xcb_send_event(connection_, 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&wake));
            xcb_flush(connection_);
            thread_.join();
        }
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool available() override { return connection_ && !xcb_connection_has_error(connection_); }

    bool compositorActive() override { return available() && ownerPresent(); }

    bool setInputShape(WId window, const QRegion& region) override {
        if (!available() || !shape_ || window == 0)
            return false;
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : region) {
            const QRect clipped = r.intersected(
                QRect(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::min(),
                      std::numeric_limits<uint16_t>::max(), std::numeric_limits<uint16_t>::max()));
            if (!clipped.isEmpty())
                rects.push_back({int16_t(clipped.x()), int16_t(clipped.y()), uint16_t(clipped.width()),
                                 uint16_t(clipped.height())});
        }
        return succeeded(xcb_shape_rectangles_checked(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                                                      XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window), 0, 0,
                                                      uint32_t(rects.size()), rects.data()));
    }

    bool resetInputShape(WId window) override {
        if (!available() || !shape_ || window == 0)
            return false;
        return succeeded(xcb_shape_mask_checked(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                                                xcb_window_t(window), 0, 0, XCB_NONE));
    }

private:
    // Waits for the server's answer, so the shape is in place (or refused) when this returns.
    bool succeeded(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        const bool ok = error == nullptr && !xcb_connection_has_error(connection_);
        std::free(error);
        return ok;
    }

    bool ownerPresent() { return Xcb::selectionOwner(connection_, selection_) != XCB_NONE; }

    // The watcher thread: each selection notice re-reads the owner and reports a change. xcb wakes it
    // for events that replies read on other threads have queued, too.
    void watch() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const uint8_t type = event->response_type & 0x7f;
            std::free(event);
            if (stopping_)
                return;
            if (type != selectionNotify_)
                continue;
            const bool now = ownerPresent();
            if (now != known_)
                postCompositorChange(known_ = now);
        }
        // The server went away: no compositor any more.
        if (known_)
            postCompositorChange(known_ = false);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    bool shape_ = false;
    bool xfixes_ = false;
    uint8_t selectionNotify_ = 0;
    bool known_ = false; // the watcher thread's once it runs
    xcb_window_t wakeWindow_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace

std::shared_ptr<Windowing> makeX11Windowing(const QByteArray& display) {
    return std::make_shared<X11Windowing>(display);
}
