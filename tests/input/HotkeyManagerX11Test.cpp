#include "XDesktop.h"

#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/input/DisplaySession.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

class HotkeyManagerX11 : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X(desktop);
        desktop.releaseAll();
        DisplaySession::setWaylandForTesting(false);
        keys = makeX11GlobalHotKeys();
    }
    void TearDown() override {
        keys.reset();
        DisplaySession::setWaylandForTesting(std::nullopt);
    }

    TempRoot root;
    Config config{Config::Values::compiledDefaults()};
    XDesktop desktop;
    std::shared_ptr<GlobalHotKeys> keys;
};

constexpr uint8_t kM = 58; // the X keycode of M (evdev 50 + 8)

} // namespace

TEST_F(HotkeyManagerX11, EachPressReachesOnlyItsOwnHandler) {
    HotkeyManager manager(keys.get(), &config);
    int mentor = 0, popover = 0;
    manager.onHotkey = [&] { ++mentor; };
    manager.install();
    ASSERT_TRUE(manager.isInstalled());
    // The popover's chord, registered after the mentor's with its own handler.
    keys->addHandler([&](const GlobalHotKeys::Identifier& id) {
        if (id.signature != HotkeyManager::signature || id.id != HotkeyManager::popoverHotkeyId)
            return false;
        ++popover;
        return true;
    });
    ASSERT_EQ(keys->registerHotKey(46, 0x900, {HotkeyManager::signature, HotkeyManager::popoverHotkeyId}).status,
              GlobalHotKeys::Status::Registered);

    desktop.chord({XDesktop::ControlL, XDesktop::ShiftL}, kM);
    ASSERT_TRUE(waitUntil([&] { return mentor == 1; }, 1000));
    desktop.chord({XDesktop::ControlL, XDesktop::AltL}, kM);
    ASSERT_TRUE(waitUntil([&] { return popover == 1; }, 1000));
    settle(50);
    EXPECT_EQ(mentor, 1);
    EXPECT_EQ(popover, 1);
}

TEST_F(HotkeyManagerX11, AChordHeldByAnotherClientIsReportedTaken) {
    ASSERT_TRUE(desktop.grabKey(kM, XDesktop::ControlMask | XDesktop::ShiftMask));
    HotkeyManager manager(keys.get(), &config);
    manager.install();
    EXPECT_FALSE(manager.isInstalled());
    EXPECT_TRUE(HotkeyManager::registrationFailed());
    desktop.ungrabKey(kM);
    manager.install();
    EXPECT_TRUE(manager.isInstalled());
    EXPECT_FALSE(HotkeyManager::registrationFailed());
}
