#include "XDesktop.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/input/GlobalInputMonitor.h"

#include <QWindow>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Type = GlobalInputMonitor::EventType;
using Event = GlobalInputMonitor::Event;
constexpr auto maskOf = GlobalInputMonitor::maskOf;

class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X(desktop);
        DisplaySession::setWaylandForTesting(false);
        // The test display's one screen (Qt itself runs offscreen here).
        ScreenGeometry::install(std::make_shared<FixedScreenGeometry>(
            std::vector<ScreenInfo>{{QRectF(0, 0, 1280, 1024), QRectF(0, 0, 1280, 1024), 1.0}}));
        desktop.coverScreen();
        desktop.button(1, false);
        desktop.releaseAll();
    }
    void TearDown() override {
        desktop.uncoverScreen();
        ScreenGeometry::install(nullptr);
        DisplaySession::setWaylandForTesting(std::nullopt);
    }

    std::vector<Event> collect(GlobalInputMonitor& monitor, GlobalInputMonitor::EventMask mask) {
        auto token = monitor.addMonitor(mask, [this](const Event& e) { events.push_back(e); });
        EXPECT_TRUE(token);
        desktop.sync();
        settle(30);
        return {};
    }

    XDesktop desktop;
    std::vector<Event> events;
};

TEST_F(Monitor, SubmitGesturesArriveWithKeyCodesFlagsAndLocations) {
    auto monitor = makeX11GlobalInputMonitor();
    // The submit monitor's mask: key down and left mouse down.
    ASSERT_EQ(maskOf(Type::KeyDown) | maskOf(Type::LeftMouseDown), 1026u);
    collect(*monitor, 1026);
    const double before = GlobalInputMonitor::uptime();

    desktop.moveTo(200, 300);
    // Modifiers are read when the event arrives: one gesture at a time, as a person types.
    auto gesture = [&](const std::function<void()>& act) {
        const auto count = events.size();
        act();
        waitUntil([&] { return events.size() > count; }, 1000);
    };
    gesture([&] { desktop.chord({}, XDesktop::Return); });
    gesture([&] { desktop.chord({}, XDesktop::KeypadEnter); });
    gesture([&] { desktop.chord({XDesktop::ShiftL}, XDesktop::Return); });
    gesture([&] { desktop.chord({XDesktop::ControlL}, XDesktop::Return); });
    gesture([&] {
        desktop.button(1, true);
        desktop.button(1, false);
    });
    desktop.button(3, true); // not asked for
    desktop.button(3, false);
    settle(100);

    struct Expected {
        Type type;
        int keyCode;
        quint64 flags;
    };
    const Expected expected[] = {
        {Type::KeyDown, 36, 0},
        {Type::KeyDown, 76, 0},
        {Type::KeyDown, 36, 0x20000},  // the Shift key itself is no key press
        {Type::KeyDown, 36, 0x100000}, // Control is Command
        {Type::LeftMouseDown, -1, 0},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, expected[i].type) << i;
        EXPECT_EQ(events[i].keyCode, expected[i].keyCode) << i;
        EXPECT_EQ(events[i].modifierFlags, expected[i].flags) << i;
        EXPECT_GE(events[i].timestamp, before);
        EXPECT_LE(events[i].timestamp, GlobalInputMonitor::uptime());
    }
    // The click's point, bottom-left origin on the 1280x1024 screen.
    EXPECT_EQ(events.back().location, QPointF(200, 1024 - 300));
}

TEST_F(Monitor, DragsAreReportedOnlyWhileTheLeftButtonIsDown) {
    auto monitor = makeX11GlobalInputMonitor({}, {}, {});
    collect(*monitor, maskOf(Type::LeftMouseDown) | maskOf(Type::LeftMouseUp) | maskOf(Type::LeftMouseDragged) |
                          maskOf(Type::RightMouseDown));
    desktop.moveTo(10, 10);
    desktop.moveTo(20, 20); // no button: no drag
    desktop.button(1, true);
    settle(30); // motion selection follows the press
    for (int step = 1; step <= 5; ++step)
        desktop.moveTo(20 + step * 10, 20 + step * 5);
    desktop.button(1, false);
    settle(30);
    desktop.moveTo(100, 100); // released: no drag
    desktop.button(3, true);
    desktop.button(3, false);
    ASSERT_TRUE(waitUntil([&] { return !events.empty() && events.back().type == Type::RightMouseDown; }));
    settle(50);

    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().type, Type::LeftMouseDown);
    EXPECT_EQ(events.front().location, QPointF(20, 1024 - 20));
    size_t i = 1;
    std::vector<QPointF> dragged;
    while (i < events.size() && events[i].type == Type::LeftMouseDragged)
        dragged.push_back(events[i++].location);
    ASSERT_FALSE(dragged.empty());
    EXPECT_EQ(dragged.back(), QPointF(70, 1024 - 45));
    ASSERT_EQ(events.size(), i + 2) << "nothing but the release and the right click after the drag";
    EXPECT_EQ(events[i].type, Type::LeftMouseUp);
    EXPECT_EQ(events[i + 1].type, Type::RightMouseDown);
    EXPECT_EQ(events[i + 1].location, QPointF(100, 1024 - 100));
}

TEST_F(Monitor, EachMonitorGetsItsOwnMaskUntilRemovedAndConvertsThroughTheInjectedGeometry) {
    // A screen converter of the caller's: a screen of 500 pixels' height at scale 2.
    auto monitor = makeX11GlobalInputMonitor({}, [](QPoint p) { return QPointF(p.x() / 2.0, (500 - p.y()) / 2.0); });
    std::vector<Event> keys, clicks;
    auto keyToken = monitor->addMonitor(maskOf(Type::KeyDown), [&](const Event& e) { keys.push_back(e); });
    auto clickToken = monitor->addMonitor(maskOf(Type::LeftMouseDown), [&](const Event& e) { clicks.push_back(e); });
    ASSERT_TRUE(keyToken && clickToken);
    EXPECT_NE(*keyToken, *clickToken);
    desktop.sync();
    desktop.moveTo(100, 300);
    desktop.chord({}, XDesktop::Return);
    desktop.button(1, true);
    desktop.button(1, false);
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 1 && clicks.size() == 1; }));
    EXPECT_EQ(clicks[0].location, QPointF(50, 100));

    monitor->removeMonitor(*keyToken);
    desktop.chord({}, XDesktop::Return);
    desktop.button(1, true);
    desktop.button(1, false);
    ASSERT_TRUE(waitUntil([&] { return clicks.size() == 2; }));
    settle(50);
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(Monitor, EventsOnThisApplicationsOwnWindowsAreLeftOut) {
    auto monitor = makeX11GlobalInputMonitor();
    collect(*monitor, maskOf(Type::LeftMouseDown));
    {
        QWindow own;
        own.setGeometry(0, 0, 100, 100);
        own.show();
        desktop.moveTo(50, 50);
        desktop.button(1, true);
        desktop.button(1, false);
        settle(100); // the position is read when the event arrives
        desktop.moveTo(500, 500);
        desktop.button(1, true);
        desktop.button(1, false);
        ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
        settle(50);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].location, QPointF(500, 1024 - 500));
}

TEST(MonitorWithoutX, NoServerOrWaylandGivesNoMonitor) {
    auto none = makeX11GlobalInputMonitor(":4242");
    EXPECT_FALSE(none->addMonitor(1026, [](const Event&) {}));
    none->removeMonitor(1); // harmless
    XDesktop desktop;
    REQUIRE_X(desktop);
    DisplaySession::setWaylandForTesting(true);
    EXPECT_FALSE(makeX11GlobalInputMonitor()->addMonitor(1026, [](const Event&) {}));
    DisplaySession::setWaylandForTesting(std::nullopt);
}

} // namespace
