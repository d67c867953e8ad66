#pragma once

#include <QtGlobal>
#include <qnamespace.h>
#include <optional>

// The one table between the macOS virtual key codes the preferences store and the physical keys of
// a PC keyboard (Linux evdev codes; an X keycode is the evdev code + 8). Both sides name a key by
// its position, not by what it types, so a stored hot key stays on the same key in every layout.
namespace KeyTable {

std::optional<int> evdevFromMacKeyCode(int macKeyCode);
std::optional<int> macKeyCodeFromEvdev(int evdevCode);

// On the xcb platform a QKeyEvent's nativeScanCode() is the X keycode: a recorded key press maps
// back to the stored key code through macKeyCodeFromX11Keycode.
std::optional<quint32> x11KeycodeFromMacKeyCode(int macKeyCode);
std::optional<int> macKeyCodeFromX11Keycode(quint32 x11Keycode);

// The US-layout letter a macOS letter key code types ('a' for 0, 'v' for 9), or 0 when the code is
// not a letter key.
char letterForMacKeyCode(int macKeyCode);

// Carbon modifier mask bits and event modifier flags, the two encodings the stored values use.
namespace Carbon {
constexpr quint32 Command = 0x100;
constexpr quint32 Shift = 0x200;
constexpr quint32 Option = 0x800;
constexpr quint32 Control = 0x1000;
} // namespace Carbon
namespace EventFlags {
constexpr quint64 Shift = 0x20000;
constexpr quint64 Control = 0x40000;
constexpr quint64 Option = 0x80000;
constexpr quint64 Command = 0x100000;
} // namespace EventFlags

// X core modifier bits for the macOS modifiers: Command is Control, Option is Alt (Mod1), Control is
// Super (Mod4), the way Qt maps Meta.
namespace X11Mask {
constexpr quint16 Shift = 0x0001;
constexpr quint16 Lock = 0x0002;
constexpr quint16 Control = 0x0004;
constexpr quint16 Mod1 = 0x0008;
constexpr quint16 Mod2 = 0x0010;
constexpr quint16 Mod4 = 0x0040;
} // namespace X11Mask

quint16 x11MaskFromCarbon(quint32 carbonModifiers);
quint64 eventFlagsFromX11State(quint16 state);
quint16 x11MaskFromEventFlags(quint64 eventFlags);

// Qt's modifiers as macOS event flags: Qt's Control is Command, Alt is Option, Meta is Control.
quint64 eventFlagsFromQt(Qt::KeyboardModifiers modifiers);

} // namespace KeyTable
