// Which display a session is: logind's word for the process when it has one, else Qt's platform;
// and which display Qt talks to, which is what our own windows go by.
#include "Platform/input/DisplaySession.h"
#include "support/FakeLogind.h"
#include "support/PrivateSessionBus.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr uint waylandPid = 101, x11Pid = 102, ttyPid = 103, unknownPid = 104;

TEST(DisplaySessionTest, LogindDecidesWhenItKnowsTheSessionElseQtsPlatform) {
    PrivateSessionBus withLogind;
    PrivateSessionBus withoutLogind;
    ASSERT_TRUE(withLogind.isRunning());
    ASSERT_TRUE(withoutLogind.isRunning());
    FakeLogind logind(withLogind.address(), {{waylandPid, "wayland"}, {x11Pid, "x11"}, {ttyPid, "tty"}});
    ASSERT_TRUE(logind.registered());
    QTemporaryDir folder;
    const QString noBus = "unix:path=" + folder.path() + "/nobody-listens";

    const struct {
        const char* name;
        QString bus;
        uint pid;
        QString qtPlatform;
        bool wayland;
    } cases[] = {
        {"logind says wayland, Qt connected through XWayland", withLogind.address(), waylandPid, "xcb", true},
        {"logind says x11, whatever Qt says", withLogind.address(), x11Pid, "wayland", false},
        {"a tty session names no display: Qt on Wayland", withLogind.address(), ttyPid, "wayland-egl", true},
        {"a tty session names no display: Qt on X11", withLogind.address(), ttyPid, "xcb", false},
        {"no session for the process: Qt on Wayland", withLogind.address(), unknownPid, "wayland", true},
        {"no session for the process: Qt on X11", withLogind.address(), unknownPid, "xcb", false},
        {"no logind on the bus: Qt on Wayland", withoutLogind.address(), waylandPid, "wayland", true},
        {"no logind on the bus: Qt offscreen", withoutLogind.address(), waylandPid, "offscreen", false},
        {"no system bus: Qt on Wayland", noBus, waylandPid, "wayland", true},
        {"no system bus: Qt on X11", noBus, waylandPid, "xcb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplaySession::isWaylandSessionFor(c.bus, c.pid, c.qtPlatform), c.wayland);
    }
}

// Under XWayland in a Wayland session our windows are X11 windows (the window manager activates
// them, they place themselves), while what X11 sees of other programs is still only partial.
TEST(DisplaySessionTest, OurWindowsGoByQtsPlatformOtherProgramsByTheSession) {
    ASSERT_FALSE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    DisplaySession::setWaylandSessionForTesting(true);
    EXPECT_FALSE(DisplaySession::isWayland());
    EXPECT_TRUE(DisplaySession::isWaylandSession());
    DisplaySession::setWaylandSessionForTesting(std::nullopt);
    DisplaySession::setWaylandForTesting(true);
    EXPECT_TRUE(DisplaySession::isWayland());
    EXPECT_TRUE(DisplaySession::isWaylandSession()) << "a Wayland client is in a Wayland session";
    DisplaySession::setWaylandForTesting(std::nullopt);
}

} // namespace
