// A window's logical shape as the window system takes it, in device pixels.
#include "Platform/windowing/WindowShape.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowShape, LogicalShapesBecomeDevicePixelRegions) {
    QPainterPath rect;
    rect.addRect(QRectF(14, 14, 30, 30));
    EXPECT_EQ(xPixelRegion(rect, 1), QRegion(14, 14, 30, 30));
    EXPECT_EQ(xPixelRegion(rect, 2), QRegion(28, 28, 60, 60));
    EXPECT_EQ(xPixelRegion(rect, 0), QRegion(14, 14, 30, 30)) << "an unknown ratio counts as 1";

    // A 30-point disc at 1.5 device pixels a point: a 45-pixel disc.
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 30, 30));
    const QRegion scaled = xPixelRegion(disc, 1.5);
    EXPECT_EQ(scaled.boundingRect(), QRect(0, 0, 45, 45));
    EXPECT_TRUE(scaled.contains(QPoint(22, 22)));
    EXPECT_TRUE(scaled.contains(QPoint(22, 1)));
    EXPECT_FALSE(scaled.contains(QPoint(2, 2))) << "corners stay out";
    EXPECT_FALSE(scaled.contains(QPoint(42, 42)));

    EXPECT_TRUE(xPixelRegion(QPainterPath(), 2).isEmpty());
}

TEST(WindowShape, TheInputShapeGoesToTheWindowInDevicePixels) {
    FakeWindowing windowing;
    QPainterPath rect;
    rect.addRect(QRectF(0, 0, 10, 20));
    EXPECT_TRUE(setLogicalInputShape(windowing, WId(7), rect, 2));
    EXPECT_EQ(windowing.inputShapes[WId(7)], QRegion(0, 0, 20, 40));
    windowing.refuseShapes = true;
    EXPECT_FALSE(setLogicalInputShape(windowing, WId(7), rect, 1));
}

} // namespace
