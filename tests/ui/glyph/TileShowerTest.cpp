// The tile shower: its tiles, their fall, the repaint of a frame and the click-through window.
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/TileShower.h"
#include "ui/glyph/TileShowerOverlay.h"
#include "ui/glyph/TileShowerView.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QPainter>

namespace {

using Celebration = GlyphMorph::Celebration;
const QSizeF screenSize(1440, 900);

TEST(TileShowerTest, ANewLensRainsMostlyItsOwnColourTheOthersAllFour) {
    const struct {
        Celebration reason;
        int count;
        double lensLow, lensHigh; // the lens colour's share
        int colours;
    } cases[] = {
        {Celebration::newLens, 56, 0.55, 0.8, 4},
        {Celebration::first, 72, 0.1, 0.45, 4},
        {Celebration::exceptional, 72, 0.1, 0.45, 4},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(GlyphMorph::toString(cs.reason).toStdString());
        QRandomGenerator random(7);
        const TileShower shower(cs.reason, QuorrinBrand::teal(), screenSize, random);
        ASSERT_EQ(int(shower.tiles().size()), cs.count);
        int lens = 0;
        QSet<QRgb> colours;
        for (const TileShower::Tile& tile : shower.tiles()) {
            lens += tile.color == QuorrinBrand::teal();
            colours.insert(tile.color.light.rgba());
            EXPECT_TRUE(tile.x >= 0 && tile.x <= screenSize.width());
            EXPECT_TRUE(tile.begin >= 0 && tile.begin <= 1);
            EXPECT_TRUE(tile.duration >= 1.6 && tile.duration <= 2.6);
            EXPECT_TRUE(tile.peak >= 0.55 && tile.peak <= 0.95);
        }
        EXPECT_GE(double(lens) / cs.count, cs.lensLow);
        EXPECT_LE(double(lens) / cs.count, cs.lensHigh);
        EXPECT_EQ(colours.size(), cs.colours);
    }
}

TEST(TileShowerTest, TilesEnterAboveTheTopFallPastTheBottomAndAreGoneAtTheEnd) {
    QRandomGenerator random(11);
    const TileShower shower(Celebration::first, QuorrinBrand::purple(), screenSize, random);
    int seenMidway = 0;
    for (const TileShower::Tile& tile : shower.tiles()) {
        EXPECT_FALSE(shower.pose(tile, 0).visible()) << "nothing before its start";
        EXPECT_FALSE(shower.pose(tile, TileShower::lifetime).visible()) << "nothing at 3.6 s";
        const TileShower::Pose first = shower.pose(tile, tile.begin);
        EXPECT_NEAR(first.center.y(), -28, 1e-9);
        EXPECT_NEAR(first.center.x(), tile.x, 1e-9);
        const TileShower::Pose last = shower.pose(tile, tile.begin + tile.duration);
        EXPECT_NEAR(last.center.y(), screenSize.height() + 60, 1e-9);
        EXPECT_NEAR(last.center.x(), tile.x + tile.drift, 1e-9);
        EXPECT_NEAR(last.rotation, tile.angle + tile.spin, 1e-9);
        const TileShower::Pose mid = shower.pose(tile, tile.begin + tile.duration / 2);
        EXPECT_LE(mid.opacity, tile.peak + 1e-9);
        seenMidway += mid.opacity == tile.peak;
    }
    EXPECT_GT(seenMidway, 60) << "at full opacity through the middle of the fall";
}

TEST(TileShowerTest, AFrameRepaintsOnlyWhereTilesWereOrAre) {
    QRandomGenerator random(3);
    TileShowerView view(TileShower(Celebration::newLens, QuorrinBrand::coral(), screenSize, random));
    view.resize(screenSize.toSize());
    view.render(1.2);
    EXPECT_GT(view.lastChangedTiles(), 0);
    const QRegion first = view.lastUpdate();
    QRegion tiles;
    for (const TileShower::Tile& tile : view.shower().tiles())
        if (const auto pose = view.shower().pose(tile, 1.2); pose.visible())
            tiles += TileShower::bounds(pose).toAlignedRect();
    EXPECT_EQ(first, tiles);
    EXPECT_LT(
        [&] {
            qint64 area = 0;
            for (const QRect& r : first)
                area += qint64(r.width()) * r.height();
            return area;
        }(),
        qint64(screenSize.width() * screenSize.height()) / 10)
        << "a small part of the screen";

    view.render(1.2);
    EXPECT_TRUE(view.lastUpdate().isEmpty()) << "nothing moved, nothing repainted";
    EXPECT_EQ(view.lastChangedTiles(), 0);

    view.render(1.216);
    QRegion expected;
    for (const TileShower::Tile& tile : view.shower().tiles()) {
        const auto before = view.shower().pose(tile, 1.2), after = view.shower().pose(tile, 1.216);
        if (before.visible())
            expected += TileShower::bounds(before).toAlignedRect();
        if (after.visible())
            expected += TileShower::bounds(after).toAlignedRect();
    }
    EXPECT_EQ(view.lastUpdate(), expected) << "each tile's old and new rectangle";

    // Painted: the tiles show in their colours over a clear canvas.
    QImage image(screenSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    EXPECT_GT(countPixelsNear(image, QuorrinBrand::coral().light, 60), 500);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    saveGallery(&view, "glyph", "shower-new-lens-1200ms");
}

class TileShowerOverlayTest : public UiTest {
public:
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1}});
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    ScreenInfo screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1};
};

TEST_F(TileShowerOverlayTest, AClickThroughWindowOverTheScreenOnlyWhereACompositorRuns) {
    TileShowerOverlay overlay(screens, windowing);
    overlay.show(screen, Celebration::first, QuorrinBrand::teal(), false);
    EXPECT_FALSE(overlay.isFalling()) << "no compositor: nothing shows";

    windowing->compositor = true;
    overlay.show(screen, Celebration::first, QuorrinBrand::teal(), true);
    EXPECT_FALSE(overlay.isFalling()) << "reduced motion: nothing shows";

    overlay.show(screen, Celebration::first, QuorrinBrand::teal(), false);
    ASSERT_TRUE(overlay.isFalling());
    GlyphPanel* panel = overlay.panel();
    EXPECT_EQ(panel->level(), GlyphPanel::Level::overlay);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel->frame(), screen.frame);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1440, 900)) << "no shadow margin";
    ASSERT_TRUE(windowing->inputShapes.count(panel->winId()));
    EXPECT_EQ(windowing->inputShapes[panel->winId()], QRegion()) << "clicks pass everywhere";
    EXPECT_EQ(overlay.view()->shower().tiles().size(), 72u);

    // Reduced motion leaves a falling shower alone; a new show replaces it; stop ends it.
    overlay.show(screen, Celebration::newLens, QuorrinBrand::teal(), true);
    EXPECT_EQ(overlay.view()->shower().tiles().size(), 72u);
    overlay.show(screen, Celebration::newLens, QuorrinBrand::teal(), false);
    EXPECT_EQ(overlay.view()->shower().tiles().size(), 56u);
    overlay.stop();
    EXPECT_FALSE(overlay.isFalling());
    overlay.stop(); // idle: nothing happens
    EXPECT_FALSE(overlay.isFalling());
}

} // namespace
