// The glyph's window on its own: its alpha without a compositor, and the overlays kept above it.
#include "support/UiTestSupport.h"

#include "ui/glyph/GlyphPanel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/windowing/testing/FakeWindowing.h"

namespace {

class GlyphPanelTest : public UiTest {
protected:
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1}});
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
};

TEST_F(GlyphPanelTest, WithoutACompositorAlphaZeroUnmapsTheWindowWhichStaysOrderedIn) {
    GlyphPanel panel(screens, windowing);
    panel.setContentView(new QWidget);
    panel.setFrame(QRectF(100, 100, 30, 30));
    panel.orderFront();
    EXPECT_TRUE(panel.isVisible());
    panel.animateAlpha(0, 0.12);
    EXPECT_EQ(panel.alphaValue(), 0) << "no fade without a compositor";
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(panel.isOrderedIn());
    const int sends = panel.geometrySends();
    panel.setFrameOrigin(QPointF(100, 100));
    EXPECT_EQ(panel.geometrySends(), sends);
    panel.setAlphaValue(1);
    EXPECT_TRUE(panel.isVisible());
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.isOrderedIn());
    panel.setAlphaValue(1);
    EXPECT_FALSE(panel.isVisible()) << "ordered out stays out";
}

TEST_F(GlyphPanelTest, ShowingOrMovingAFloatingPanelRaisesTheShownOverlaysAboveIt) {
    GlyphPanel glyph(screens, windowing);
    GlyphPanel overlay(screens, windowing, GlyphPanel::Level::overlay);
    GlyphPanel hiddenOverlay(screens, windowing, GlyphPanel::Level::overlay);
    overlay.setFrame(QRectF(0, 0, 400, 400));
    overlay.orderFront();
    const int overlayRaises = overlay.raises();
    const int hiddenRaises = hiddenOverlay.raises();

    glyph.setFrame(QRectF(100, 100, 30, 30));
    glyph.orderFront();
    EXPECT_GT(glyph.raises(), 0);
    EXPECT_EQ(overlay.raises(), overlayRaises + 1);
    glyph.setFrameOrigin(QPointF(140, 100));
    EXPECT_EQ(overlay.raises(), overlayRaises + 2);
    EXPECT_EQ(hiddenOverlay.raises(), hiddenRaises) << "a hidden overlay is left alone";

    // An overlay's own moves raise nothing else.
    const int glyphRaises = glyph.raises();
    overlay.setFrameOrigin(QPointF(10, 10));
    EXPECT_EQ(glyph.raises(), glyphRaises);
}

} // namespace
