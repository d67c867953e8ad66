#include "XTraySelection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

XTraySelection::XTraySelection() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

XTraySelection::~XTraySelection() {
    if (connection_)
        xcb_disconnect(connection_);
}

unsigned XTraySelection::atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const unsigned value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

unsigned XTraySelection::owner() {
    if (!connection_)
        return 0;
    auto* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    const unsigned window = reply ? reply->owner : 0;
    std::free(reply);
    return window;
}

bool XTraySelection::setTrayColors(const QColor& foreground) {
    const unsigned window = owner();
    if (!window)
        return false;
    const QRgba64 c = foreground.rgba64();
    std::vector<uint32_t> values;
    for (int i = 0; i < 4; ++i) {
        values.push_back(c.red());
        values.push_back(c.green());
        values.push_back(c.blue());
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_SYSTEM_TRAY_COLORS"),
                        XCB_ATOM_CARDINAL, 32, uint32_t(values.size()), values.data());
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return true;
}

QImage XTraySelection::grabRoot(const QRect& rect) {
    if (!connection_)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // The server refuses a rectangle that leaves the screen.
    const QRect part = rect.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (part.isEmpty())
        return {};
    return grabOnScreen(part);
}

QImage XTraySelection::grabOnScreen(const QRect& rect) {
    auto* image = xcb_get_image_reply(connection_,
                                      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                    int16_t(rect.x()), int16_t(rect.y()),
                                                    uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
                                      nullptr);
    if (!image)
        return {};
    QImage out(rect.size(), QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    const int stride = length / rect.height();
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rect.width() && (x + 1) * 4 <= stride; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            line[x] = 0xff000000u | (pixel & 0xffffffu);
        }
    }
    std::free(image);
    return out;
}
