#pragma once

#include <optional>

// What kind of graphical session this is. On Wayland the X11-only facilities (hot keys, synthetic
// keys, the input monitor, clipboard writes) answer "unavailable" even when XWayland would accept
// their requests, because XWayland sees neither other apps' keys nor their focus.
namespace DisplaySession {

// logind's type of this login session, asked once and kept.
bool isWayland();

// Tests pretend to be on Wayland (true) or X11 (false); nullopt asks logind again.
void setWaylandForTesting(std::optional<bool> wayland);

} // namespace DisplaySession
