#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

// Small reads of the X keyboard mapping shared by the xcb back ends.
namespace XcbKeyboard {

// Keysyms of a few keys the back ends look for.
constexpr uint32_t kNumLock = 0xff7f;
constexpr uint32_t kControlL = 0xffe3;

// Every keycode whose first keysym (group 1, unshifted) is `keysym`, lowest first.
std::vector<xcb_keycode_t> keycodesForKeysym(xcb_connection_t* connection, uint32_t keysym);

// The modifier bit Num Lock sets in this server's modifier mapping (0 when it has none).
uint16_t numLockMask(xcb_connection_t* connection);

// The keycodes the server reports held down now.
std::vector<xcb_keycode_t> keysDown(xcb_connection_t* connection);

} // namespace XcbKeyboard
