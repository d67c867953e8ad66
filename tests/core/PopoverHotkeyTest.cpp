#include "Platform/foundation/UserDefaults.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "Platform/input/DisplaySession.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "core/PopoverHotkey.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class PopoverHotkeyTest : public ::testing::Test {
protected:
    std::unique_ptr<PopoverHotkey> make() {
        return std::make_unique<PopoverHotkey>(keys, config, [this] { ++presses; });
    }

    TempRoot root;
    Config config{Config::Values::compiledDefaults()};
    FakeGlobalHotKeys keys;
    int presses = 0;
};

} // namespace

TEST(PopoverHotkeyCode, FourCharCodesPackUtf8BytesBigEndian) {
    struct Case {
        QString text;
        quint32 code;
    };
    for (const Case& c : {Case{"VLMR", 0x564C4D52u}, Case{"AB", 0x4142u}, Case{"", 0u},
                          Case{QStringLiteral("\u00e9"), 0xC3A9u}, Case{"VLMRX", 0x564C4D52u}})
        EXPECT_EQ(PopoverHotkey::fourCharCode(c.text), c.code) << c.text.toStdString();
    EXPECT_EQ(PopoverHotkey::fourCharCode("VLMR"), HotkeyManager::signature);
}

TEST_F(PopoverHotkeyTest, TheStoredPairReplacesTheDefaultOnlyWhenBothAreIntegers) {
    struct Case {
        const char* name;
        std::optional<QVariant> keyCode;
        std::optional<QVariant> modifiers;
        int expectedKey;
        quint32 expectedModifiers;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 46, 0x900},
        {"only the key code", QVariant(12), std::nullopt, 46, 0x900},
        {"a text for the modifiers", QVariant(12), QVariant(QStringLiteral("2304")), 46, 0x900},
        {"both stored", QVariant(12), QVariant(0x300), 12, 0x300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.remove("hotkey.keyCode");
        defaults.remove("hotkey.modifierFlags");
        if (c.keyCode)
            defaults.set("hotkey.keyCode", *c.keyCode);
        if (c.modifiers)
            defaults.set("hotkey.modifierFlags", *c.modifiers);
        auto hotkey = make();
        hotkey->registerHotkey();
        ASSERT_EQ(keys.registered.size(), 1u);
        EXPECT_EQ(keys.registered[0].keyCode, c.expectedKey);
        EXPECT_EQ(keys.registered[0].modifiers, c.expectedModifiers);
        EXPECT_EQ(keys.registered[0].identifier,
                  (GlobalHotKeys::Identifier{HotkeyManager::signature, HotkeyManager::popoverHotkeyId}));
        EXPECT_TRUE(logText().contains(QStringLiteral("hotkey registered (keyCode=%1 mods=%2)")
                                           .arg(c.expectedKey)
                                           .arg(c.expectedModifiers)));
        hotkey.reset();
        EXPECT_TRUE(keys.registered.empty()) << "released with its owner";
    }
    UserDefaults::standard().remove("hotkey.keyCode");
    UserDefaults::standard().remove("hotkey.modifierFlags");
}

TEST_F(PopoverHotkeyTest, ARefusedChordLogsItsStatusAndCauseAndSetsTheFlagUntilALaterSuccess) {
    struct Case {
        const char* name;
        GlobalHotKeys::Status status;
        bool wayland;
        bool waylandSession;
        const char* line;
    };
    const Case cases[] = {
        {"taken by another client", GlobalHotKeys::Status::Taken, false, false,
         "hotkey registration failed: status=1 \u2014 likely taken by another app"},
        {"a Wayland session: no global keys there", GlobalHotKeys::Status::Unavailable, true, true,
         "hotkey registration failed: status=3 \u2014 Wayland has no global hot keys"},
        {"XWayland in a Wayland session: no global keys either", GlobalHotKeys::Status::Unavailable, false,
         true, "hotkey registration failed: status=3 \u2014 Wayland has no global hot keys"},
        {"no X server", GlobalHotKeys::Status::Unavailable, false, false,
         "hotkey registration failed: status=3 \u2014 no X display to register it on"},
        {"a key the desktop does not know", GlobalHotKeys::Status::Invalid, false, false,
         "hotkey registration failed: status=2 \u2014 no such key on this desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySession::setWaylandForTesting(c.wayland);
        DisplaySession::setWaylandSessionForTesting(c.waylandSession);
        const qsizetype before = logText().size();
        keys.nextStatus = c.status;
        auto refused = make();
        refused->registerHotkey();
        EXPECT_FALSE(refused->isRegistered());
        EXPECT_TRUE(PopoverHotkey::registrationFailed());
        const QString logged = logText().mid(before);
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.line))) << logged.toStdString();
        EXPECT_EQ(logged.count(QStringLiteral("hotkey registration failed")), 1);
        // The handler stays in place, so nothing else changes: a press of the chord finds no grab.
        EXPECT_FALSE(keys.press(46, 0x900));
    }
    DisplaySession::setWaylandForTesting(std::nullopt);
    DisplaySession::setWaylandSessionForTesting(std::nullopt);
    keys.nextStatus = GlobalHotKeys::Status::Registered;
    auto next = make();
    next->registerHotkey();
    EXPECT_TRUE(next->isRegistered());
    EXPECT_FALSE(PopoverHotkey::registrationFailed());
}

TEST_F(PopoverHotkeyTest, OnlyItsOwnPressesSummonAfterTheHandlerAndNeverOnceItIsGone) {
    auto hotkey = make();
    hotkey->registerHotkey();
    // The mentor's chord under the same signature, with a handler of its own installed earlier.
    int mentor = 0;
    keys.addHandler([&](const GlobalHotKeys::Identifier& id) {
        if (id.id != HotkeyManager::mentorHotkeyId)
            return false;
        ++mentor;
        return true;
    });
    keys.registerHotKey(46, 768, {HotkeyManager::signature, HotkeyManager::mentorHotkeyId});

    EXPECT_TRUE(keys.press(46, 768));
    EXPECT_EQ(mentor, 1);
    EXPECT_TRUE(keys.press(46, 0x900));
    EXPECT_EQ(presses, 0) << "the summon waits until the press has been handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(mentor, 1);

    // A press queued just before the owner goes does nothing.
    EXPECT_TRUE(keys.press(46, 0x900));
    hotkey.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(keys.press(46, 0x900)) << "unregistered";
}
