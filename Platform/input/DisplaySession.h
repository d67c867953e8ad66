#pragma once

#include <QString>

#include <optional>

// What kind of graphical session this is, asked two ways.
// - isWayland(): whether Qt talks to a Wayland compositor. It decides what our own windows can do
//   (placing themselves, being activated through the window manager, taking the clipboard): under
//   XWayland Qt is an X11 client like any other and this is false.
// - isWaylandSession(): whether the session's display is Wayland, whatever Qt connected to. It
//   decides what X11 sees of other programs: in a Wayland session the X11-only facilities (global
//   positions of other apps' elements, hot keys, synthetic keys, the input monitor) answer
//   "unavailable" even when XWayland would accept their requests, because XWayland sees neither the
//   keys nor the focus of the programs that are not its clients.
namespace DisplaySession {

// Qt's platform plugin is a Wayland one ("wayland", "wayland-egl", ...); any thread.
bool isWayland();

// logind's type of the session this process belongs to, when logind knows the process and the type
// names a display ("wayland" or "x11"); otherwise isWayland(). logind is asked once and its answer
// kept; any thread.
bool isWaylandSession();

// Tests pretend to be on Wayland (true) or X11 (false), both ways; nullopt returns to the rules above.
void setWaylandForTesting(std::optional<bool> wayland);
// Tests pretend to be in a Wayland session (with Qt on XWayland when setWaylandForTesting(false)).
void setWaylandSessionForTesting(std::optional<bool> waylandSession);

// The rule of isWaylandSession() for any process: logind on the system bus at `systemBusAddress`
// asked about `pid`, else the Qt platform plugin named `qtPlatform`. Asks every time.
bool isWaylandSessionFor(const QString& systemBusAddress, qint64 pid, const QString& qtPlatform);

} // namespace DisplaySession
