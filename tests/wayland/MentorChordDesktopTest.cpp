#include "Platform/input/testing/XTestDriver.h"
#include "support/AtspiReader.h"
#include "support/FakeLogind.h"
#include "support/PrivateSessionBus.h"
#include "support/SignedInPondrel.h"

#include <gtest/gtest.h>

#include <optional>

// The built, signed-in Pondrel on the test desktop's X display: the mentor's start lines name the
// chord in use and whether the desktop gave it to Pondrel, with the cause and the status number
// when it did not: the chord free, the chord held by another program, and Pondrel on XWayland in a
// Wayland session (a logind of the test's own says so), where X11 sees no other program's keys.

namespace {

constexpr uint8_t keyM = 58; // the X key code of M (evdev 50 + 8)

TEST(MentorChordDesktop, TheStartLinesNameTheChordAndWhetherItRegistered) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    qputenv("DISPLAY", testDisplay().toLocal8Bit());
    XTestDriver x;
    ASSERT_TRUE(x.available());

    enum class Session { x11, x11ChordHeld, xwayland };
    const struct {
        const char* name;
        Session session;
        bool rebound; // the user's chord Ctrl+Alt+R in place of the default
        QStringList lines;
        QStringList absent;
    } cases[] = {
        {"X11, the user's own chord free",
         Session::x11,
         true,
         {"MentorCoordinator: started (Ctrl+Alt+R registered)\n",
          "mentor coordinator started (Ctrl+Alt+R live)\n"},
         {"not registered", "\u2318"}},
        {"X11, another program holds the chord",
         Session::x11ChordHeld,
         false,
         {"MentorCoordinator: started (Ctrl+Shift+M not registered: status=1 \u2014 likely taken by another "
          "app)\n",
          "mentor coordinator started (Ctrl+Shift+M not live)\n"},
         {"(Ctrl+Shift+M registered)", "\u2318"}},
        {"XWayland in a Wayland session",
         Session::xwayland,
         false,
         {"MentorCoordinator: started (Ctrl+Shift+M not registered: status=3 \u2014 Wayland has no global "
          "hot keys)\n",
          "mentor coordinator started (Ctrl+Shift+M not live)\n",
          "hotkey registration failed: status=3 \u2014 Wayland has no global hot keys\n",
          "glyph: not shown on Wayland\n"},
         {"(Ctrl+Shift+M registered)", "likely taken by another app", "\u2318"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PrivateSessionBus> systemBus;
        std::optional<FakeLogind> logind;
        SignedInPondrel::Options options;
        options.readyLine = QStringLiteral("mentor coordinator started");
        if (c.rebound) {
            options.preferences.insert(QStringLiteral("mentorHotkey.keyCode"), 15); // R
            options.preferences.insert(QStringLiteral("mentorHotkey.modifierFlags"), 0x900);
        }
        if (c.session == Session::xwayland) {
            systemBus.emplace();
            ASSERT_TRUE(systemBus->isRunning());
            // Every process of this bus's world is in a Wayland session.
            logind.emplace(systemBus->address(), QMap<uint, QString>{}, QStringLiteral("wayland"));
            ASSERT_TRUE(logind->registered());
            options.environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus->address());
        }
        if (c.session == Session::x11ChordHeld)
            ASSERT_TRUE(x.grabKey(keyM, XTestDriver::ControlMask | XTestDriver::ShiftMask));
        SignedInPondrel pondrel(std::move(options));
        const bool started = pondrel.start();
        if (c.session == Session::x11ChordHeld)
            x.ungrabKey(keyM);
        ASSERT_TRUE(started) << pondrel.failure().toStdString();
        const QString log = pondrel.log();
        for (const QString& line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(log.contains(text)) << text.toStdString();
        EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
    }
}

} // namespace
