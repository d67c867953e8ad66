// The fingerprint disc by its pixels: which quarter holds which measure, how opaque a strength
// draws, the guides and the ring.
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/FingerprintGlyph.h"

#include <QHBoxLayout>

#include <cmath>

namespace {

class FingerprintGlyphTest : public UiTest {};

// The colour and alpha at (x, y), the alpha in 0...1.
void expectWedge(const QImage& image, int x, int y, const BrandColor& color, double alpha) {
    const QColor actual = pixel(image, x, y);
    SCOPED_TRACE(testing::Message() << x << "," << y << " " << actual.name(QColor::HexArgb).toStdString());
    EXPECT_NEAR(actual.alphaF(), alpha, 0.02);
    EXPECT_NEAR(actual.red(), color.light.red(), 4);
    EXPECT_NEAR(actual.green(), color.light.green(), 4);
    EXPECT_NEAR(actual.blue(), color.light.blue(), 4);
}

TEST_F(FingerprintGlyphTest, EachQuarterHoldsItsMeasureMoreOpaqueTheStrongerItIs) {
    const struct {
        const char* name;
        FingerprintGlyph::Scores scores;
        double info, task, quant, breadth; // expected alphas
    } cases[] = {
        {"all zero: four equal quarters", {0, 0, 0, 0}, 0.4, 0.4, 0.4, 0.4},
        {"mixed", {1, 0.5, 0.2, 0}, 0.9, 0.65, 0.4, 0.5},
        {"out of range: clamped", {1.7, -3, 0, 1}, 0.9, 0.4, 0.9, 0.4},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        FingerprintGlyph view;
        view.resize(110, 110);
        view.scores = cs.scores;
        const QImage image = grabImage(&view);
        // 20 points out along each diagonal: inside the dashed guide (37.8), clear of the dot.
        expectWedge(image, 75, 75, QuorrinBrand::purple(), cs.info);  // lower right
        expectWedge(image, 75, 35, QuorrinBrand::teal(), cs.task);    // upper right
        expectWedge(image, 35, 35, QuorrinBrand::coral(), cs.quant);  // upper left
        expectWedge(image, 35, 75, QuorrinBrand::pink(), cs.breadth); // lower left
        // The centre dot in the window colour, opaque.
        EXPECT_COLOR_NEAR(pixel(image, 55, 55), view.palette().color(QPalette::Window));
        // Outside the disc (R = 54): nothing.
        EXPECT_EQ(pixel(image, 3, 3).alpha(), 0);
    }
}

TEST_F(FingerprintGlyphTest, TheGuidesAndTheRing) {
    FingerprintGlyph view;
    view.resize(110, 110);
    const QColor ring(0, 200, 0);
    const auto ringPixels = [&] { return countPixelsNear(grabImage(&view), ring, 40); };
    EXPECT_EQ(ringPixels(), 0);
    view.milestoneRing = ring;
    view.update();
    const QImage withRing = grabImage(&view);
    EXPECT_GT(countPixelsNear(withRing, ring, 40), 100) << "a ring of radius 56 about the centre";
    // On the diagonal: 56 / sqrt 2 = 39.6 out from (55, 55), beyond the disc's edge.
    EXPECT_GT(pixel(withRing, 94, 15).alpha(), 200);
    EXPECT_LT(pixel(withRing, 55, 0).alpha(), 100) << "on the axes its line lies outside the bounds";
    view.milestoneRing.reset();
    view.update();
    EXPECT_EQ(ringPixels(), 0) << "cleared: no ring";

    // The guides: the solid outer one at R = 54 darkens the disc's rim against its inside.
    const QImage plain = grabImage(&view);
    const QColor rim = pixel(plain, 55 + 54, 55);
    const QColor inside = pixel(plain, 55 + 45, 55);
    EXPECT_NE(rim, inside);
    // The dashed inner one at 37.8: some of its circle differs from the wedge beside it, not all.
    int marked = 0, steps = 360;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        const QPoint on(qRound(55 + 37.8 * std::cos(a)), qRound(55 + 37.8 * std::sin(a)));
        const QPoint off(qRound(55 + 30 * std::cos(a)), qRound(55 + 30 * std::sin(a)));
        if (!near(pixel(plain, on.x(), on.y()), pixel(plain, off.x(), off.y()), 6))
            ++marked;
    }
    EXPECT_GT(marked, steps / 6);
    EXPECT_LT(marked, steps * 5 / 6) << "dashed, not solid";
}

TEST_F(FingerprintGlyphTest, AWideViewTakesItsHeightAndStaysCentred) {
    FingerprintGlyph view;
    view.resize(160, 110);
    const QImage image = grabImage(&view);
    EXPECT_COLOR_NEAR(pixel(image, 80, 55), view.palette().color(QPalette::Window));
    expectWedge(image, 100, 35, QuorrinBrand::teal(), 0.4);
    EXPECT_EQ(pixel(image, 20, 55).alpha(), 0) << "R = 54 from x 80";
    EXPECT_GT(pixel(image, 80 - 50, 55).alpha(), 0);
}

TEST_F(FingerprintGlyphTest, Gallery) {
    const struct {
        const char* name;
        FingerprintGlyph::Scores scores;
        std::optional<QColor> ring;
    } pictures[] = {
        {"fingerprint-zeros", {}, std::nullopt},
        {"fingerprint-mixed", {0.9, 0.4, 0.1, 0.65}, std::nullopt},
        {"fingerprint-ring", {0.7, 0.7, 0.3, 0.5}, QuorrinBrand::systemOrange().light},
    };
    for (const auto& picture : pictures)
        saveGalleryVariants(
            [&] {
                auto frame = std::make_unique<QWidget>();
                frame->setAutoFillBackground(true);
                auto* layout = new QHBoxLayout(frame.get());
                layout->setContentsMargins(12, 12, 12, 12);
                auto* glyph = new FingerprintGlyph;
                glyph->setFixedSize(110, 110);
                glyph->scores = picture.scores;
                glyph->milestoneRing = picture.ring;
                layout->addWidget(glyph);
                return frame;
            },
            "glyph", picture.name);
}

} // namespace
