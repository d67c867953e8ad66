#pragma once

#include <QString>

#include <optional>

// What kind of graphical session this is. On Wayland the X11-only facilities (global positions of
// other apps' elements, hot keys, synthetic keys, the input monitor) answer "unavailable" even when
// XWayland would accept their requests, because XWayland sees neither other apps' keys nor their
// focus; the clipboard takes writes only while one of our windows has the keyboard.
namespace DisplaySession {

// logind's type of the session this process belongs to, when logind knows the process and the type
// names a display ("wayland" or "x11"); otherwise whether Qt connected to a Wayland display. logind is
// asked once and its answer kept; any thread.
bool isWayland();

// Tests pretend to be on Wayland (true) or X11 (false); nullopt returns to the rule above.
void setWaylandForTesting(std::optional<bool> wayland);

// The rule of isWayland() for any process: logind on the system bus at `systemBusAddress` asked
// about `pid`, else the Qt platform plugin named `qtPlatform`. Asks every time.
bool isWaylandFor(const QString& systemBusAddress, qint64 pid, const QString& qtPlatform);

} // namespace DisplaySession
