// The window system's word on top-level windows, which AT-SPI does not give: a window moved by
// someone else is told.
#include "DesktopSupport.h"

#include "Platform/accessibility/AtspiWindowWatch.h"
#include "Platform/windowing/testing/XClickTarget.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <poll.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

// Whether a move was told within `ms`.
bool toldWithin(AtspiWindowWatch& watch, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        pollfd fd{watch.fd(), POLLIN, 0};
        ::poll(&fd, 1, int(std::max<qint64>(1, ms - timer.elapsed())));
        if (watch.drain())
            return true;
    }
    return false;
}

TEST(AtspiWindowWatchTest, AWindowMovedBySomeoneElseIsTold) {
    REQUIRE_PROGRAMS(QStringLiteral("xdotool"));
    ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
    AtspiWindowWatch watch;
    ASSERT_GE(watch.fd(), 0) << "the X server could not be watched";
    XClickTarget target(QRect(40, 40, 120, 80));
    ASSERT_TRUE(target.available());
    EXPECT_TRUE(toldWithin(watch, 5000)) << "a new window showing";
    // The window manager frames and places it: wait until the screen is still.
    QElapsedTimer settling;
    settling.start();
    while (toldWithin(watch, 500) && settling.elapsed() < 10000) {
    }
    ASSERT_FALSE(toldWithin(watch, 200)) << "the screen never stood still";

    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowmove"), QString::number(target.window()), QStringLiteral("300"),
                       QStringLiteral("200")});
    EXPECT_TRUE(toldWithin(watch, 5000)) << "the move";
    EXPECT_FALSE(watch.broken());
}

} // namespace
