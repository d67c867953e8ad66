// A scaled screen (Xft.dpi 144: 1.5 device pixels a point): AT-SPI extents become points.
#include "DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/accessibility/ScreenGeometry.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

bool mergeResources(const QByteArray& resources) {
    QProcess xrdb;
    xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
    if (!xrdb.waitForStarted(5000))
        return false;
    xrdb.write(resources);
    xrdb.closeWriteChannel();
    return xrdb.waitForFinished(5000) && xrdb.exitCode() == 0;
}

TEST(AtspiScaledTest, ExtentsAndHitTestsAreInPointsAtRatioOneAndAHalf) {
    if (auto missing = missingComponent())
        GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("xrdb"));
    ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
    ASSERT_TRUE(mergeResources("Xft.dpi: 144\n"));
    struct Restore {
        ~Restore() {
            mergeResources("Xft.dpi: 96\n");
            ScreenGeometry::install(nullptr);
        }
    } restore;
    // This program on the same screen would see 1.5 device pixels a point.
    ScreenGeometry::install(std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{
        {QRectF(0, 0, 1280 / 1.5, 1024 / 1.5), QRectF(0, 0, 1280 / 1.5, 1024 / 1.5), 1.5}}));

    ChatFixture fixture;
    ASSERT_TRUE(fixture.started());
    ASSERT_NEAR(fixture.ratio(), 1.5, 0.01) << "the fixture did not scale";
    AtspiAccessibility ax;
    ASSERT_TRUE(waitUntil([&] { return !ax.application(fixture.pid()).busName().isEmpty(); }, 10s));
    const auto prompt = findElement(ax, ax.application(fixture.pid()), [&](const AXElement& e) {
        return textAttribute(ax, e, QStringLiteral("AXTitle")) == QLatin1String("Prompt");
    });
    ASSERT_TRUE(prompt);
    const auto position = ax.copyAttributeValue(*prompt, QStringLiteral("AXPosition"));
    const auto size = ax.copyAttributeValue(*prompt, QStringLiteral("AXSize"));
    ASSERT_TRUE(position.ok() && size.ok());
    const QRectF frame(*position.value.point(), *size.value.size());
    const QRect field = fixture.field(); // Qt's logical pixels: points
    EXPECT_NEAR(frame.x(), field.x(), 2);
    EXPECT_NEAR(frame.y(), field.y(), 2);
    EXPECT_NEAR(frame.width(), field.width(), 2);
    EXPECT_NEAR(frame.height(), field.height(), 2);

    const auto hit = ax.elementAtPosition(ax.application(fixture.pid()), float(frame.center().x()),
                                          float(frame.center().y()));
    ASSERT_TRUE(hit.ok()) << toCode(hit.error);
    AXElement current = hit.value;
    bool inside = false;
    for (int i = 0; i < 4 && !current.isNull() && !inside; ++i) {
        inside = current == *prompt;
        current =
            ax.copyAttributeValue(current, QStringLiteral("AXParent")).value.element().value_or(AXElement());
    }
    EXPECT_TRUE(inside);
}

} // namespace
