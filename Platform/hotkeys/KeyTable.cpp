#include "KeyTable.h"

#include <array>
#include <utility>

namespace KeyTable {
namespace {

// {macOS virtual key code, evdev code}; one row per physical key.
constexpr std::array<std::pair<int, int>, 113> kKeys{{
    // Letters.
    {0, 30},  {11, 48}, {8, 46},  {2, 32},  {14, 18}, {3, 33},  {5, 34},  {4, 35},  {34, 23},
    {38, 36}, {40, 37}, {37, 38}, {46, 50}, {45, 49}, {31, 24}, {35, 25}, {12, 16}, {15, 19},
    {1, 31},  {17, 20}, {32, 22}, {9, 47},  {13, 17}, {7, 45},  {16, 21}, {6, 44},
    // Digits of the main row.
    {29, 11}, {18, 2}, {19, 3}, {20, 4}, {21, 5}, {23, 6}, {22, 7}, {26, 8}, {28, 9}, {25, 10},
    // Punctuation.
    {27, 12}, {24, 13}, {33, 26}, {30, 27}, {41, 39}, {39, 40}, {50, 41}, {42, 43}, {43, 51},
    {47, 52}, {44, 53}, {10, 86},
    // Editing and whitespace.
    {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1}, {117, 111}, {114, 110},
    // Navigation.
    {115, 102}, {119, 107}, {116, 104}, {121, 109}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
    // Modifiers, by position: the Command keys sit where PC keyboards have Super.
    {55, 125}, {54, 126}, {56, 42}, {60, 54}, {58, 56}, {61, 100}, {59, 29}, {62, 97}, {57, 58},
    // Function keys.
    {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66},
    {101, 67}, {109, 68}, {103, 87}, {111, 88}, {105, 183}, {107, 184}, {113, 185}, {106, 186},
    {64, 187}, {79, 188}, {80, 189}, {90, 190},
    // Keypad.
    {82, 82}, {83, 79}, {84, 80}, {85, 81}, {86, 75}, {87, 76}, {88, 77}, {89, 71}, {91, 72},
    {92, 73}, {65, 83}, {67, 55}, {69, 78}, {75, 98}, {78, 74}, {81, 117}, {76, 96}, {71, 69},
    // Sound.
    {72, 115}, {73, 114}, {74, 113},
}};

constexpr std::array<std::pair<int, char>, 26> kLetters{{
    {0, 'a'},  {11, 'b'}, {8, 'c'},  {2, 'd'},  {14, 'e'}, {3, 'f'},  {5, 'g'},  {4, 'h'},  {34, 'i'},
    {38, 'j'}, {40, 'k'}, {37, 'l'}, {46, 'm'}, {45, 'n'}, {31, 'o'}, {35, 'p'}, {12, 'q'}, {15, 'r'},
    {1, 's'},  {17, 't'}, {32, 'u'}, {9, 'v'},  {13, 'w'}, {7, 'x'},  {16, 'y'}, {6, 'z'},
}};

} // namespace

std::optional<int> evdevFromMacKeyCode(int macKeyCode) {
    for (const auto& [mac, evdev] : kKeys)
        if (mac == macKeyCode)
            return evdev;
    return std::nullopt;
}

std::optional<int> macKeyCodeFromEvdev(int evdevCode) {
    for (const auto& [mac, evdev] : kKeys)
        if (evdev == evdevCode)
            return mac;
    return std::nullopt;
}

std::optional<quint32> x11KeycodeFromMacKeyCode(int macKeyCode) {
    if (auto evdev = evdevFromMacKeyCode(macKeyCode))
        return quint32(*evdev + 8);
    return std::nullopt;
}

std::optional<int> macKeyCodeFromX11Keycode(quint32 x11Keycode) {
    if (x11Keycode < 8)
        return std::nullopt;
    return macKeyCodeFromEvdev(int(x11Keycode) - 8);
}

char letterForMacKeyCode(int macKeyCode) {
    for (const auto& [mac, letter] : kLetters)
        if (mac == macKeyCode)
            return letter;
    return 0;
}

quint16 x11MaskFromCarbon(quint32 carbon) {
    quint16 mask = 0;
    if (carbon & Carbon::Command)
        mask |= X11Mask::Control;
    if (carbon & Carbon::Shift)
        mask |= X11Mask::Shift;
    if (carbon & Carbon::Option)
        mask |= X11Mask::Mod1;
    if (carbon & Carbon::Control)
        mask |= X11Mask::Mod4;
    return mask;
}

quint64 eventFlagsFromX11State(quint16 state) {
    quint64 flags = 0;
    if (state & X11Mask::Control)
        flags |= EventFlags::Command;
    if (state & X11Mask::Shift)
        flags |= EventFlags::Shift;
    if (state & X11Mask::Mod1)
        flags |= EventFlags::Option;
    if (state & X11Mask::Mod4)
        flags |= EventFlags::Control;
    return flags;
}

quint16 x11MaskFromEventFlags(quint64 flags) {
    quint16 mask = 0;
    if (flags & EventFlags::Command)
        mask |= X11Mask::Control;
    if (flags & EventFlags::Shift)
        mask |= X11Mask::Shift;
    if (flags & EventFlags::Option)
        mask |= X11Mask::Mod1;
    if (flags & EventFlags::Control)
        mask |= X11Mask::Mod4;
    return mask;
}

quint64 eventFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= EventFlags::Command;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventFlags::Shift;
    if (modifiers & Qt::AltModifier)
        flags |= EventFlags::Option;
    if (modifiers & Qt::MetaModifier)
        flags |= EventFlags::Control;
    return flags;
}

} // namespace KeyTable
