#include "support/RequiredPrograms.h"
#include "input/XDesktop.h"

#include "Platform/input/DisplaySession.h"
#include "Platform/windowing/Windowing.h"
#include "Platform/windowing/testing/XClickTarget.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class X11Windowing : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X(desktop);
        DisplaySession::setWaylandForTesting(false);
        windowing = makeX11Windowing();
        ASSERT_TRUE(windowing->available());
    }
    void TearDown() override {
        windowing.reset();
        DisplaySession::setWaylandForTesting(std::nullopt);
    }

    XDesktop desktop;
    std::shared_ptr<Windowing> windowing;
};

// A compositing manager started and stopped by the test: the observer hears of each change within
// half a second of the server's own selection owner changing, and only once.
TEST_F(X11Windowing, CompositorPresenceFollowsACompositingManagerBothWays) {
    REQUIRE_PROGRAMS(QStringLiteral("xcompmgr"));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    ASSERT_FALSE(windowing->compositorActive()) << "another compositing manager runs on the test display";
    std::vector<bool> heard;
    windowing->addCompositorObserver([&](bool active) { heard.push_back(active); });

    // Returns how long after the server showed `active` the observer heard it (ms), or -1.
    const auto flip = [&](bool active) -> qint64 {
        QElapsedTimer sinceServer;
        const bool serverFlipped = waitUntil([&] { return windowing->compositorActive() == active; }, 5000);
        if (!serverFlipped)
            return -1;
        sinceServer.start();
        if (!waitUntil([&] { return !heard.empty() && heard.back() == active; }, 2000))
            return -1;
        return sinceServer.elapsed();
    };

    QProcess compositor;
    compositor.start(program, {QStringLiteral("-n")});
    ASSERT_TRUE(compositor.waitForStarted());
    const qint64 on = flip(true);
    EXPECT_GE(on, 0) << "never heard the compositor arrive";
    EXPECT_LT(on, 500);
    EXPECT_EQ(heard, std::vector<bool>{true});

    compositor.terminate();
    ASSERT_TRUE(compositor.waitForFinished(3000));
    const qint64 off = flip(false);
    EXPECT_GE(off, 0) << "never heard the compositor go";
    EXPECT_LT(off, 500);
    settle(100);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// Two windows on the same spot; the upper one's input shape decides which takes a click, while the
// upper one stays in sight.
TEST_F(X11Windowing, InputShapeSendsShapedOutClicksToTheWindowBelow) {
    const QRect area(300, 300, 200, 200);
    constexpr QRgb belowColour = 0x2060c0, aboveColour = 0xe0a020;
    XClickTarget below(area, belowColour);
    XClickTarget above(area, aboveColour);
    ASSERT_TRUE(below.available() && above.available());
    const QPoint left(350, 400), right(450, 400); // in the upper window: (50, 100) and (150, 100)

    enum class Shape { whole, leftHalf, empty, reset };
    struct Case {
        const char* name;
        Shape shape;
        QPoint click;
        bool reachesBelow;
    } cases[] = {
        {"unshaped window takes its clicks", Shape::whole, right, false},
        {"left half shaped in: right half passes through", Shape::leftHalf, right, true},
        {"left half shaped in: left half still taken", Shape::leftHalf, left, false},
        {"empty shape: click-through everywhere", Shape::empty, left, true},
        {"reset: the whole window takes clicks again", Shape::reset, right, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.shape) {
        case Shape::whole:
            break;
        case Shape::leftHalf:
            ASSERT_TRUE(windowing->setInputShape(above.window(), QRegion(0, 0, 100, 200)));
            break;
        case Shape::empty:
            ASSERT_TRUE(windowing->setInputShape(above.window(), QRegion()));
            break;
        case Shape::reset:
            ASSERT_TRUE(windowing->resetInputShape(above.window()));
            break;
        }
        desktop.moveTo(c.click.x(), c.click.y());
        desktop.button(1, true);
        desktop.button(1, false);
        XClickTarget& receiver = c.reachesBelow ? below : above;
        XClickTarget& other = c.reachesBelow ? above : below;
        EXPECT_EQ(receiver.takePresses(1000), 1);
        EXPECT_EQ(other.takePresses(50), 0);
        EXPECT_EQ(above.screenPixel(c.click.x(), c.click.y()), aboveColour) << "only clicks pass, not sight";
    }
}

TEST_F(X11Windowing, ShapesForWindowsThatDoNotExistAreRefused) {
    EXPECT_FALSE(windowing->setInputShape(0, QRegion(0, 0, 10, 10)));
    EXPECT_FALSE(windowing->resetInputShape(0));
    // An id no client has made (ids carry the client's base in their high bits).
    EXPECT_FALSE(windowing->setInputShape(WId(0x1fffff), QRegion(0, 0, 10, 10)));
    EXPECT_FALSE(windowing->resetInputShape(WId(0x1fffff)));
    // The connection survives a refusal.
    XClickTarget target(QRect(0, 0, 20, 20));
    EXPECT_TRUE(windowing->setInputShape(target.window(), QRegion(0, 0, 5, 5)));
}

TEST(WindowingWithoutX, NoServerOrWaylandIsUnavailableAndRefusesEverything) {
    XDesktop desktop;
    REQUIRE_X(desktop);
    XClickTarget target(QRect(0, 0, 20, 20));
    struct Case {
        const char* name;
        bool wayland;
        QByteArray display;
    } cases[] = {{"no X server", false, ":4242"}, {"a Wayland session", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySession::setWaylandForTesting(c.wayland);
        auto windowing = makeX11Windowing(c.display);
        bool heard = false;
        windowing->addCompositorObserver([&](bool) { heard = true; });
        EXPECT_FALSE(windowing->available());
        EXPECT_FALSE(windowing->compositorActive());
        EXPECT_FALSE(windowing->setInputShape(target.window(), QRegion(0, 0, 5, 5)));
        EXPECT_FALSE(windowing->resetInputShape(target.window()));
        settle(20);
        EXPECT_FALSE(heard);
    }
    DisplaySession::setWaylandForTesting(std::nullopt);
}

} // namespace
