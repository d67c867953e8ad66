// The glyph's geometry beside a composer and the drag tracker, in screen coordinates (y up).
#include "capture/GlyphPlacement.h"
#include "capture/PromptFieldGeometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QRectF screenV(0, 0, 1440, 900); // a visible frame: maxX 1440, maxY 900

FocusedPromptField field(QRectF frame, std::optional<QRectF> action = std::nullopt, bool standalone = false,
                         double gap = 2) {
    FocusedPromptField f;
    f.bundleID = QStringLiteral("com.example.chat");
    f.frame = frame;
    f.trailingAction = action;
    f.usesStandaloneGlyph = standalone;
    f.standaloneGlyphGap = gap;
    return f;
}

TEST(GlyphPlacementGeometry, PointsAreInsideOnTheirMinEdgesOnlyAndRectanglesWithSharedEdges) {
    const QRectF r(10, 20, 100, 50); // maxX 110, maxY 70
    struct Case {
        QPointF point;
        bool inside;
    } cases[] = {{{10, 20}, true},  {{109.999, 69.999}, true}, {{110, 40}, false},
                 {{50, 70}, false}, {{9.999, 40}, false},      {{50, 19.999}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(GlyphPlacement::contains(r, c.point), c.inside) << c.point.x() << "," << c.point.y();
    EXPECT_TRUE(GlyphPlacement::contains(r, r));
    EXPECT_TRUE(GlyphPlacement::contains(r, QRectF(10, 20, 30, 50)));
    EXPECT_FALSE(GlyphPlacement::contains(r, QRectF(10, 20, 100.5, 50)));
    EXPECT_FALSE(GlyphPlacement::contains(r, QRectF(9.5, 20, 30, 10)));
}

TEST(GlyphPlacementGeometry, GlyphOriginDocksAboveTheComposerOrBesideItsButton) {
    struct Case {
        const char* name;
        FocusedPromptField f;
        bool glyphState;
        QPointF origin;
    } cases[] = {
        {"docked: 8 above the top edge, flush right", field({100, 100, 400, 60}), true, {470, 168}},
        {"top-right corner: clamped 8 inside", field({1100, 820, 340, 80}), true, {1402, 862}},
        {"bottom-left beyond the screen: clamped to the min margins",
         field({-200, -300, 100, 40}),
         true,
         {8, 8}},
        {"beside the button: right of the composer, centred on it",
         field({100, 100, 400, 60}, QRectF(460, 110, 30, 20), true, 6),
         true,
         {506, 105}},
        {"beside the button only in the glyph state",
         field({100, 100, 400, 60}, QRectF(460, 110, 30, 20), true, 6),
         false,
         {470, 168}},
        {"beside the button would leave the screen: docked",
         field({1000, 100, 420, 60}, QRectF(1380, 110, 30, 20), true, 2),
         true,
         {1390, 168}},
        {"beside the button exactly 8 inside is usable",
         field({1000, 100, 400, 60}, QRectF(1380, 110, 30, 20), true, 2),
         true,
         {1402, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlyphPlacement::glyphOrigin(c.f, screenV, c.glyphState), c.origin);
    }
}

TEST(GlyphPlacementGeometry, PanelOriginAlignsRightAndBottomEdgesAndStaysOnScreen) {
    struct Case {
        const char* name;
        QRectF glyph;
        QSizeF size;
        QPointF origin;
    } cases[] = {
        {"a card above a glyph in the middle", {700, 300, 30, 30}, {200, 232}, {530, 300}},
        {"near the left edge: moved right to 8 inside", {20, 300, 30, 30}, {200, 232}, {8, 300}},
        {"near the top: moved down to 8 inside", {700, 800, 30, 30}, {200, 232}, {530, 660}},
        {"the glyph's own size: the glyph's origin", {700, 300, 30, 30}, {30, 30}, {700, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlyphPlacement::panelOrigin(c.glyph, c.size, screenV), c.origin);
    }
}

TEST(GlyphPlacementGeometry, AnchoredCardGrowsOutOfAStandaloneGlyphOrIsNotPlaced) {
    // Composer (100..500, 100..160); button centred at y 120; glyph beside it at (506, 105).
    const QRectF composer(100, 100, 400, 60);
    const QRectF button(460, 110, 30, 20);
    const auto placed = GlyphPlacement::anchoredCardPlacement(field(composer, button, true, 6), screenV, 232);
    ASSERT_TRUE(placed);
    // bottom = max(100, 110 - 8) = 102; inset = 105 - 102 = 3; height = 232 + 30 + 3.
    EXPECT_EQ(placed->frame, QRectF(506, 102, 200, 265));
    EXPECT_EQ(placed->glyphInset, 3);

    struct Case {
        const char* name;
        FocusedPromptField f;
        QRectF visible;
        double cardHeight;
    } refused[] = {
        {"not standalone", field(composer, button, false, 6), screenV, 232},
        {"no trailing button", field(composer, std::nullopt, true, 6), screenV, 232},
        {"the glyph overlaps the composer (docked above it)",
         field({1000, 100, 420, 60}, QRectF(1380, 110, 30, 20), true, 2), screenV, 232},
        {"the glyph's bottom below the card's bottom", field(composer, QRectF(460, 80, 30, 20), true, 6),
         screenV, 232},
        {"the card would leave the visible frame", field(composer, button, true, 6), QRectF(0, 0, 1440, 360),
         232},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlyphPlacement::anchoredCardPlacement(c.f, c.visible, c.cardHeight), std::nullopt);
    }
    // Exactly 8 inside the top still fits: 102 + 265 = 367 = 375 - 8.
    EXPECT_TRUE(GlyphPlacement::anchoredCardPlacement(field(composer, button, true, 6),
                                                      QRectF(0, 0, 1440, 375), 232));
}

TEST(GlyphDragTrackerTest, OnlyAPressOutsideComposerAndPanelThatMovesFourPointsSuspends) {
    const QRectF composer(100, 100, 400, 60);
    const QRectF panel(470, 168, 30, 30);
    struct Case {
        const char* name;
        QPointF press;
        QPointF drag;
        bool suspends;
    } cases[] = {
        {"inside the composer, dragged far (selecting text)", {200, 120}, {900, 600}, false},
        {"on the composer's min corner counts as inside", {100, 100}, {100, 300}, false},
        {"on the panel", {480, 180}, {600, 400}, false},
        {"outside, 3.9 points", {700, 500}, {703.9, 500}, false},
        {"outside, 4 points", {700, 500}, {700, 504}, true},
        {"outside, diagonal 3-4-5", {700, 500}, {703, 504}, true},
        {"on the composer's max edge is outside", {500, 120}, {500, 130}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphDragTracker t;
        t.leftMouseDown(c.press, composer, panel);
        EXPECT_EQ(t.pressLocation, c.press);
        EXPECT_EQ(t.leftMouseDragged(c.drag), c.suspends);
        EXPECT_EQ(t.suspended, c.suspends);
        if (c.suspends)
            EXPECT_FALSE(t.leftMouseDragged(c.drag + QPointF(50, 50))) << "a drag is reported once";
        EXPECT_EQ(t.leftMouseUp(), c.suspends) << "the release reports a suspended gesture";
        EXPECT_EQ(t.pressLocation, std::nullopt);
        EXPECT_FALSE(t.pressedOutsideComposer);
        EXPECT_FALSE(t.suspended);
    }
    GlyphDragTracker noPress;
    noPress.pressedOutsideComposer = true;
    EXPECT_FALSE(noPress.leftMouseDragged({0, 0})) << "a drag without a press location";
    EXPECT_FALSE(noPress.leftMouseUp());
}

} // namespace
