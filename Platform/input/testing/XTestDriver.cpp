#include "XTestDriver.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

XTestDriver::XTestDriver() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XTestDriver::~XTestDriver() {
    if (!connection_)
        return;
    uncoverScreen();
    destroyWindow();
    releaseAll();
    xcb_disconnect(connection_);
}

void XTestDriver::key(uint8_t code, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    sync();
}

void XTestDriver::chord(const std::vector<uint8_t>& modifiers, uint8_t code) {
    for (auto m : modifiers)
        key(m, true);
    key(code, true);
    key(code, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        key(*it, false);
}

void XTestDriver::button(int number, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(number), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

void XTestDriver::moveTo(int x, int y) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
    sync();
}

uint16_t XTestDriver::modifierState() {
    auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    const uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

void XTestDriver::setLock(uint8_t lockKey, uint16_t bit, bool on) {
    if (bool(modifierState() & bit) != on) {
        key(lockKey, true);
        key(lockKey, false);
    }
}

void XTestDriver::releaseAll() {
    for (auto code : {ControlL, ShiftL, AltL, SuperL})
        key(code, false);
    setLock(CapsLock, LockMask, false);
    setLock(NumLock, Mod2Mask, false);
}

void XTestDriver::sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

bool XTestDriver::grabKey(uint8_t keycode, uint16_t modifiers) {
    auto cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    auto* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
}

void XTestDriver::ungrabKey(uint8_t keycode) {
    xcb_ungrab_key(connection_, keycode, root_, XCB_MOD_MASK_ANY);
    sync();
}

void XTestDriver::createFocusedWindow() {
    window_ = xcb_generate_id(connection_);
    // Override-redirect: a window manager leaves it alone and does not move the focus away from it.
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window_);
    sync();
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    sync();
}

void XTestDriver::destroyWindow() {
    if (window_ == 0)
        return;
    xcb_destroy_window(connection_, window_);
    window_ = 0;
    sync();
}

std::vector<std::pair<uint8_t, uint16_t>> XTestDriver::keyPresses() {
    std::vector<std::pair<uint8_t, uint16_t>> presses;
    sync();
    while (auto* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            presses.emplace_back(press->detail, press->state);
        }
        std::free(event);
    }
    return presses;
}

std::vector<uint32_t> XTestDriver::keyboardMapping(uint8_t first, int count, int& perKeycode) {
    std::vector<uint32_t> keysyms;
    auto* reply = xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, uint8_t(count)),
                                                 nullptr);
    perKeycode = 0;
    if (!reply)
        return keysyms;
    perKeycode = reply->keysyms_per_keycode;
    const auto* syms = xcb_get_keyboard_mapping_keysyms(reply);
    keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
    return keysyms;
}

void XTestDriver::setKeyboardMapping(uint8_t first, int count, int perKeycode, const std::vector<uint32_t>& keysyms) {
    xcb_change_keyboard_mapping(connection_, uint8_t(count), first, uint8_t(perKeycode), keysyms.data());
    sync();
}

uint8_t XTestDriver::minKeycode() const { return xcb_get_setup(connection_)->min_keycode; }
uint8_t XTestDriver::maxKeycode() const { return xcb_get_setup(connection_)->max_keycode; }

namespace {

QString nameOf(xcb_connection_t* c, xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QString name;
    if (reply) {
        name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return name;
}

} // namespace

// Top-level windows, and under a window manager the clients inside its frames.
static void collectWindows(xcb_connection_t* c, xcb_window_t parent, int depth, std::vector<xcb_window_t>& out) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree)
        return;
    const auto* children = xcb_query_tree_children(tree);
    std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (auto child : list) {
        out.push_back(child);
        if (depth > 1)
            collectWindows(c, child, depth - 1, out);
    }
}

std::vector<QString> XTestDriver::windowNames() {
    std::vector<QString> names;
    std::vector<xcb_window_t> windows;
    collectWindows(connection_, root_, 3, windows);
    for (auto window : windows)
        names.push_back(nameOf(connection_, window));
    return names;
}

bool XTestDriver::findWindow(const QString& name, int& x, int& y, int& width, int& height) {
    std::vector<xcb_window_t> windows;
    collectWindows(connection_, root_, 3, windows);
    for (auto window : windows) {
        if (nameOf(connection_, window) != name)
            continue;
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        auto* place = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        const bool found = geometry && place;
        if (found) {
            x = place->dst_x;
            y = place->dst_y;
            width = geometry->width;
            height = geometry->height;
        }
        std::free(geometry);
        std::free(place);
        if (found)
            return true;
    }
    return false;
}

bool XTestDriver::moveToModifier(uint8_t keycode, int modifier) {
    auto* reply = xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (!reply)
        return false;
    const int per = reply->keycodes_per_modifier;
    const auto* codes = xcb_get_modifier_mapping_keycodes(reply);
    std::vector<std::vector<uint8_t>> rows(8);
    for (int row = 0; row < 8; ++row)
        for (int i = 0; i < per; ++i)
            if (codes[row * per + i] != 0 && codes[row * per + i] != keycode)
                rows[row].push_back(codes[row * per + i]);
    std::free(reply);
    rows[modifier].push_back(keycode);
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    std::vector<uint8_t> table(width * 8, 0);
    for (int row = 0; row < 8; ++row)
        for (size_t i = 0; i < rows[row].size(); ++i)
            table[row * width + i] = rows[row][i];
    auto* set = xcb_set_modifier_mapping_reply(
        connection_, xcb_set_modifier_mapping(connection_, uint8_t(width), table.data()), nullptr);
    const bool done = set && set->status == XCB_MAPPING_STATUS_SUCCESS;
    std::free(set);
    sync();
    return done;
}

void XTestDriver::coverScreen() {
    if (cover_ != 0)
        return;
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    cover_ = xcb_generate_id(connection_);
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(connection_, 0, cover_, root_, 0, 0, screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(connection_, cover_);
    sync();
}

void XTestDriver::uncoverScreen() {
    if (cover_ == 0)
        return;
    xcb_destroy_window(connection_, cover_);
    cover_ = 0;
    sync();
}
