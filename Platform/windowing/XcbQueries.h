#pragma once

// The blocking questions the X11 back ends ask the server: an atom by its name, and who owns a
// selection. Either answers "none" when the server does not.
#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Xcb {

inline xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

inline xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    if (selection == XCB_ATOM_NONE)
        return XCB_NONE;
    auto* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

} // namespace Xcb
