#include "AtspiWindowWatch.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

struct AtspiWindowWatch::Connection {
    xcb_connection_t* x = nullptr;
};

AtspiWindowWatch::AtspiWindowWatch() {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (!x)
        return;
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return;
    }
    // The top-level windows are the roots' children: their configure, map and unmap notices come
    // through the roots' substructure (no other client's selection is disturbed).
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    bool watched = false;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x)); it.rem; xcb_screen_next(&it)) {
        xcb_generic_error_t* error = xcb_request_check(
            x, xcb_change_window_attributes_checked(x, it.data->root, XCB_CW_EVENT_MASK, &mask));
        if (error)
            free(error);
        else
            watched = true;
    }
    if (!watched) {
        xcb_disconnect(x);
        return;
    }
    connection_ = new Connection{x};
}

AtspiWindowWatch::~AtspiWindowWatch() {
    if (connection_) {
        xcb_disconnect(connection_->x);
        delete connection_;
    }
}

int AtspiWindowWatch::fd() const {
    return connection_ ? xcb_get_file_descriptor(connection_->x) : -1;
}

bool AtspiWindowWatch::drain() {
    if (!connection_)
        return false;
    bool moved = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->x)) {
        switch (event->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            moved = true;
            break;
        default:
            break;
        }
        free(event);
    }
    return moved;
}

bool AtspiWindowWatch::broken() const {
    return !connection_ || xcb_connection_has_error(connection_->x);
}
