// Screens in the program's coordinates (primary's bottom-left, y up) and the conversions at the edges.
#include "Platform/accessibility/ScreenGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenGeometryTest, AccessibilityRectanglesFlipAboutThePrimaryScreen) {
    // A first screen whose frame reaches y = 900 (and a second one above it).
    FixedScreenGeometry screens({{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 2},
                                 {QRectF(0, 900, 1920, 1080), QRectF(0, 900, 1920, 1080), 1}});
    // An element 10 points high at accessibility y = 100 sits at y = 790.
    const auto rect = screens.screenRectFromAccessibility(QRectF(40, 100, 300, 10));
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, QRectF(40, 790, 300, 10));
    EXPECT_EQ(screens.primaryScreen()->devicePixelRatio, 2);

    FixedScreenGeometry none({});
    EXPECT_FALSE(none.screenRectFromAccessibility(QRectF(0, 0, 1, 1)));
    EXPECT_FALSE(none.primaryScreen());
}

TEST(ScreenGeometryTest, QtWindowRectanglesRoundTrip) {
    FixedScreenGeometry screens({{QRectF(0, 0, 1280, 1024), QRectF(0, 24, 1280, 1000), 1}});
    const QRectF qt(100, 120, 480, 360); // top-left origin, y down
    const auto screen = screens.screenRectFromQt(qt);
    ASSERT_TRUE(screen);
    EXPECT_EQ(*screen, QRectF(100, 1024 - 120 - 360, 480, 360));
    EXPECT_EQ(*screens.qtRectFromScreen(*screen), qt);
}

} // namespace
