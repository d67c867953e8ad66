#include "XcbKeyboard.h"

#include <cstdlib>
#include <memory>

namespace XcbKeyboard {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

std::vector<xcb_keycode_t> keycodesForKeysym(xcb_connection_t* connection, uint32_t keysym) {
    std::vector<xcb_keycode_t> found;
    const auto* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!reply)
        return found;
    const int perKeycode = reply->keysyms_per_keycode;
    const auto* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    for (int i = 0; i < count && perKeycode > 0; ++i)
        if (syms[i * perKeycode] == keysym)
            found.push_back(xcb_keycode_t(first + i));
    return found;
}

uint16_t numLockMask(xcb_connection_t* connection) {
    auto numLockKeys = keycodesForKeysym(connection, kNumLock);
    if (numLockKeys.empty())
        return 0;
    Reply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply)
        return 0;
    const int perModifier = reply->keycodes_per_modifier;
    const auto* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            for (auto key : numLockKeys)
                if (codes[modifier * perModifier + i] == key)
                    return uint16_t(1u << modifier);
    return 0;
}

std::vector<xcb_keycode_t> keysDown(xcb_connection_t* connection) {
    std::vector<xcb_keycode_t> down;
    Reply<xcb_query_keymap_reply_t> reply(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (!reply)
        return down;
    for (int byte = 0; byte < 32; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (reply->keys[byte] & (1u << bit))
                down.push_back(xcb_keycode_t(byte * 8 + bit));
    return down;
}

} // namespace XcbKeyboard
