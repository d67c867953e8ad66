#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class HotkeyManagerTest : public ::testing::Test {
protected:
    HotkeyManagerTest() {
        token = NotificationCenter::shared().addObserver(HotkeyManager::hotkeyRegistrationDidChange,
                                                         [this](const Notification&) { ++changes; });
    }
    ~HotkeyManagerTest() override { NotificationCenter::shared().removeObserver(token); }

    TempRoot root;
    Config config{Config::Values::compiledDefaults()};
    FakeGlobalHotKeys keys;
    int changes = 0;
    NotificationCenter::Token token = 0;
};

} // namespace

TEST(HotkeyVocabularyTest, LabelsSymbolsAndMenuEquivalents) {
    EXPECT_EQ(HotkeyManager::keyLabel(49), "Space");
    EXPECT_EQ(HotkeyManager::keyLabel(0), "A");
    EXPECT_EQ(HotkeyManager::keyLabel(25), "9");
    EXPECT_EQ(HotkeyManager::keyLabel(96), "Key 96");
    EXPECT_EQ(HotkeyManager::keyLabel(42), "\\");
    EXPECT_EQ(HotkeyManager::modifierSymbols(0x1B00), "Ctrl+Alt+Shift+Meta+");
    EXPECT_EQ(HotkeyManager::modifierSymbols(0), "");
    EXPECT_EQ(HotkeyManager::displayString(46, 768), "Ctrl+Shift+M");
    EXPECT_EQ(HotkeyManager::displayString(46, 0x900), "Ctrl+Alt+M");
    // The key-cap form: shift as its arrow, a "+" only between two names.
    EXPECT_EQ(HotkeyManager::compactDisplayString(46, 768), QStringLiteral("Ctrl\u21E7M"));
    EXPECT_EQ(HotkeyManager::compactDisplayString(46, 0x900), "Ctrl+Alt+M");
    EXPECT_EQ(HotkeyManager::compactDisplayString(49, 0x200), QStringLiteral("\u21E7Space"));
    EXPECT_EQ(HotkeyManager::compactDisplayString(18, 0x1B00), QStringLiteral("Ctrl+Alt\u21E7Meta+1"));
    EXPECT_EQ(HotkeyManager::compactDisplayString(46, 0), "M");
    EXPECT_EQ(HotkeyManager::carbonModifiers(0x100000 | 0x20000 | 0x1 /* not a modifier */), 768u);
    EXPECT_EQ(HotkeyManager::carbonModifiers(0x40000 | 0x80000), 0x1800u);
    EXPECT_EQ(HotkeyManager::menuEquivalent(46, 768),
              (HotkeyManager::MenuEquivalent{"m", HotkeyManager::eventCommand | HotkeyManager::eventShift}));
    EXPECT_EQ(HotkeyManager::menuEquivalent(18, 0x1000),
              (HotkeyManager::MenuEquivalent{"1", HotkeyManager::eventControl}));
    EXPECT_FALSE(HotkeyManager::menuEquivalent(49, 768));
    EXPECT_FALSE(HotkeyManager::menuEquivalent(126, 768));
}

TEST_F(HotkeyManagerTest, TheDefaultChordIsRegisteredOnceAndOnlyItsOwnPressesReachTheHandler) {
    HotkeyManager manager(&keys, &config);
    int presses = 0;
    manager.onHotkey = [&] { ++presses; };
    manager.install();
    manager.install(); // again: still one registration
    ASSERT_EQ(keys.registered.size(), 1u);
    EXPECT_EQ(keys.registered[0].keyCode, 46);
    EXPECT_EQ(keys.registered[0].modifiers, 768u);
    EXPECT_EQ(keys.registered[0].identifier.signature, HotkeyManager::signature);
    EXPECT_EQ(keys.registered[0].identifier.id, HotkeyManager::mentorHotkeyId);
    EXPECT_TRUE(logText().contains("HotkeyManager: Ctrl+Shift+M registered"));

    // The popover's chord under the same signature is not the mentor's.
    keys.registerHotKey(46, 0x900, {HotkeyManager::signature, HotkeyManager::popoverHotkeyId});
    EXPECT_FALSE(keys.press(46, 0x900));
    EXPECT_TRUE(keys.press(46, 768));
    EXPECT_EQ(presses, 0) << "onHotkey runs later, on the main thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 1);

    manager.uninstall();
    EXPECT_FALSE(manager.isInstalled());
    EXPECT_FALSE(keys.press(46, 768));
}

TEST_F(HotkeyManagerTest, FailuresAreAnnouncedOnceAndASuccessAnnouncesTheChange) {
    HotkeyManager manager(&keys, &config);
    keys.nextStatus = GlobalHotKeys::Status::Taken;
    manager.install();
    manager.install();
    EXPECT_TRUE(HotkeyManager::registrationFailed());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(logText().contains("HotkeyManager: RegisterEventHotKey failed (1)"));
    EXPECT_FALSE(manager.isInstalled());
    keys.nextStatus = GlobalHotKeys::Status::Registered;
    manager.install();
    EXPECT_FALSE(HotkeyManager::registrationFailed());
    EXPECT_EQ(changes, 2);

    // No global keys at all (a Wayland session) takes the same road.
    keys.nextStatus = GlobalHotKeys::Status::Unavailable;
    manager.install();
    EXPECT_TRUE(logText().contains("HotkeyManager: RegisterEventHotKey failed (3)"));
    EXPECT_EQ(changes, 3);
}

// What the start of the mentor reports: the chord in use, stored or default, and what the desktop
// answered the last registration.
TEST_F(HotkeyManagerTest, TheChordInUseAndTheLastAnswerAreKnown) {
    HotkeyManager manager(&keys, &config);
    EXPECT_EQ(manager.chordText(), "Ctrl+Shift+M");
    EXPECT_FALSE(manager.lastStatus()) << "nothing asked yet";
    UserDefaults::standard().set("mentorHotkey.keyCode", 15); // R
    UserDefaults::standard().set("mentorHotkey.modifierFlags", 0x900);
    EXPECT_EQ(manager.chordText(), "Ctrl+Alt+R");
    keys.nextStatus = GlobalHotKeys::Status::Taken;
    manager.install();
    EXPECT_EQ(manager.lastStatus(), GlobalHotKeys::Status::Taken);
    EXPECT_EQ(HotkeyManager::refusal(*manager.lastStatus()),
              QStringLiteral("status=1 \u2014 likely taken by another app"));
    keys.nextStatus = GlobalHotKeys::Status::Registered;
    manager.install();
    EXPECT_EQ(manager.lastStatus(), GlobalHotKeys::Status::Registered);
    ASSERT_EQ(keys.registered.size(), 1u);
    EXPECT_EQ(keys.registered[0].keyCode, 15);
    UserDefaults::standard().remove("mentorHotkey.keyCode");
    UserDefaults::standard().remove("mentorHotkey.modifierFlags");
}

TEST_F(HotkeyManagerTest, APressAfterTheManagerIsGoneDoesNothing) {
    int presses = 0;
    {
        HotkeyManager manager(&keys, &config);
        manager.onHotkey = [&] { ++presses; };
        manager.install();
        EXPECT_TRUE(keys.press(46, 768));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(keys.registered.empty());
}
