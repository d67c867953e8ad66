#include "XClickTarget.h"

#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>

XClickTarget::XClickTarget(const QRect& geometry, QRgb colour) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    const uint32_t values[] = {colour & 0xffffff, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window_);
    xcb_clear_area(c, 0, window_, 0, 0, 0, 0);
    // A round trip: the window is on screen before any other client acts.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::optional<QRgb> XClickTarget::screenPixel(int x, int y) {
    if (!connection_)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u),
        nullptr);
    std::optional<QRgb> pixel;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
        const uint8_t* data = xcb_get_image_data(reply);
        pixel = QRgb(data[0] | data[1] << 8 | data[2] << 16); // 32 bits per pixel, little-endian BGRX
    }
    std::free(reply);
    return pixel;
}

XClickTarget::~XClickTarget() {
    if (!connection_)
        return;
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

int XClickTarget::takePresses(int ms) {
    if (!connection_)
        return 0;
    int presses = 0;
    QElapsedTimer timer;
    timer.start();
    do {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
                ++presses;
            std::free(event);
        }
        if (presses > 0)
            break;
        QThread::msleep(2);
    } while (timer.elapsed() < ms);
    return presses;
}
