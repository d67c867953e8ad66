#pragma once

// What kind of graphical session this process runs in. Wayland hides other applications' global
// positions and windows; X11 shows them.
namespace DisplaySession {

// logind's Session.Type of this process's session ("wayland"), else Qt's platform plugin; read once.
bool isWayland();

} // namespace DisplaySession
