#include "XDesktop.h"

#include "Platform/hotkeys/KeyTable.h"

#include <gtest/gtest.h>


namespace {

TEST(KeyTable, EveryRowRoundTripsAndKeycodesAreEvdevPlusEight) {
    int rows = 0;
    for (int mac = 0; mac < 128; ++mac) {
        auto evdev = KeyTable::evdevFromMacKeyCode(mac);
        if (!evdev)
            continue;
        ++rows;
        EXPECT_EQ(KeyTable::macKeyCodeFromEvdev(*evdev), mac);
        EXPECT_EQ(KeyTable::x11KeycodeFromMacKeyCode(mac), quint32(*evdev + 8));
        EXPECT_EQ(KeyTable::macKeyCodeFromX11Keycode(quint32(*evdev + 8)), mac);
    }
    EXPECT_GT(rows, 100);
    EXPECT_FALSE(KeyTable::macKeyCodeFromX11Keycode(3));
    EXPECT_FALSE(KeyTable::x11KeycodeFromMacKeyCode(127));
}

TEST(KeyTable, ModifierEncodingsAgree) {
    struct Case {
        quint32 carbon;
        quint64 flags;
        quint16 x11;
        Qt::KeyboardModifiers qt;
    };
    using namespace KeyTable;
    const Case cases[] = {
        {Carbon::Command, EventFlags::Command, X11Mask::Control, Qt::ControlModifier},
        {Carbon::Shift, EventFlags::Shift, X11Mask::Shift, Qt::ShiftModifier},
        {Carbon::Option, EventFlags::Option, X11Mask::Mod1, Qt::AltModifier},
        {Carbon::Control, EventFlags::Control, X11Mask::Mod4, Qt::MetaModifier},
        {0x1B00, 0x1E0000, X11Mask::Control | X11Mask::Shift | X11Mask::Mod1 | X11Mask::Mod4,
         Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier},
        {0, 0, 0, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11MaskFromCarbon(c.carbon), c.x11) << c.carbon;
        EXPECT_EQ(x11MaskFromEventFlags(c.flags), c.x11) << c.flags;
        EXPECT_EQ(eventFlagsFromX11State(c.x11), c.flags) << c.x11;
        EXPECT_EQ(eventFlagsFromQt(c.qt), c.flags) << c.flags;
    }
    // Lock and Num Lock are no modifiers of a chord.
    EXPECT_EQ(eventFlagsFromX11State(X11Mask::Lock | X11Mask::Mod2), 0u);
}

// The labels the hot-key vocabulary shows for a key code must be what that key types on a US
// keyboard: read the X server's own US keymap through the table.
TEST(KeyTable, LabelledKeysTypeTheirLabelsInTheUsKeymap) {
    XDesktop desktop;
    REQUIRE_X(desktop);
    struct Row {
        int mac;
        uint32_t keysym;
    };
    std::vector<Row> rows;
    const char* letters = "ASDFHGZXCV\0BQWERYT"; // codes 0..17 (10 is not a letter)
    for (int code = 0; code < 18; ++code)
        if (letters[code])
            rows.push_back({code, uint32_t(letters[code] - 'A' + 'a')});
    const std::pair<int, char> more[] = {{31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'},
                                         {40, 'k'}, {45, 'n'}, {46, 'm'}, {29, '0'}, {18, '1'}, {19, '2'},
                                         {20, '3'}, {21, '4'}, {23, '5'}, {22, '6'}, {26, '7'}, {28, '8'},
                                         {25, '9'}, {47, '.'}, {43, ','}, {44, '/'}, {41, ';'}, {39, '\''},
                                         {33, '['}, {30, ']'}, {42, '\\'}, {27, '-'}, {24, '='}, {50, '`'},
                                         {49, ' '}};
    for (auto [mac, ch] : more)
        rows.push_back({mac, uint32_t(uchar(ch))});
    const Row named[] = {{36, 0xff0d}, {48, 0xff09}, {123, 0xff51}, {124, 0xff53}, {126, 0xff52},
                         {125, 0xff54}, {53, 0xff1b}, {96, 0xffc2}, {122, 0xffbe}, {76, 0xff8d}};
    rows.insert(rows.end(), std::begin(named), std::end(named));

    const uint8_t first = desktop.minKeycode();
    const int count = desktop.maxKeycode() - first + 1;
    int per = 0;
    const auto syms = desktop.keyboardMapping(first, count, per);
    ASSERT_GT(per, 0);
    for (const auto& row : rows) {
        auto keycode = KeyTable::x11KeycodeFromMacKeyCode(row.mac);
        ASSERT_TRUE(keycode) << row.mac;
        EXPECT_EQ(syms[(*keycode - first) * per], row.keysym) << "mac key code " << row.mac;
    }
}

TEST(KeyTable, LettersOfTheUsLayout) {
    EXPECT_EQ(KeyTable::letterForMacKeyCode(9), 'v');
    EXPECT_EQ(KeyTable::letterForMacKeyCode(0), 'a');
    EXPECT_EQ(KeyTable::letterForMacKeyCode(46), 'm');
    EXPECT_EQ(KeyTable::letterForMacKeyCode(36), 0);
}

} // namespace
