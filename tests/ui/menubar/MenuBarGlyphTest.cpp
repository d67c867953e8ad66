#include "support/UiTestSupport.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/menubar/MenuBarGlyphRenderer.h"
#include "ui/menubar/MenuBarState.h"

#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

using MenuBarGlyphRenderer::imageWithMask;

const MenuBarState allStates[] = {MenuBarState::idle,   MenuBarState::capturing,    MenuBarState::analyzing,
                                  MenuBarState::newTip, MenuBarState::recapPending, MenuBarState::error};

// A silhouette of the artwork's kind, 18 points at 2x: opaque on its left half only.
QImage halfMask() {
    QImage mask(36, 36, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.fillRect(QRect(0, 0, 18, 36), Qt::black);
    p.end();
    mask.setDevicePixelRatio(2);
    return mask;
}

QImage plain(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    out.setDevicePixelRatio(1);
    return out;
}

const QColor lightPanelLabel = QuorrinBrand::labelColor().light; // black, 85 %
const QColor darkPanelLabel = QuorrinBrand::labelColor().dark;   // white, 85 %

} // namespace

TEST(MenuBarState, RawValuesZeroToFiveAndNothingElse) {
    for (int raw = 0; raw <= 5; ++raw)
        EXPECT_EQ(int(*menuBarStateFromRaw(raw)), raw);
    EXPECT_FALSE(menuBarStateFromRaw(6));
    EXPECT_FALSE(menuBarStateFromRaw(-1));
    EXPECT_LT(MenuBarState::idle, MenuBarState::error);
}

TEST(MenuBarGlyph, EachStatePaintsTheGlyphInTheLabelColourAndItsDotBottomRight) {
    struct Art {
        const char* name;
        std::optional<QImage> mask;
        QPoint onGlyph;
        QPoint offGlyph; // transparent unless the dot covers it
    };
    const Art arts[] = {{"fallback circle", std::nullopt, {9, 9}, {1, 1}},
                        {"artwork silhouette", halfMask(), {4, 9}, {13, 4}}};
    for (const Art& art : arts)
        for (const QColor& label : {lightPanelLabel, darkPanelLabel})
            for (const MenuBarState state : allStates) {
                SCOPED_TRACE(std::string(art.name) + " state " + std::to_string(int(state)) + " label " +
                             label.name(QColor::HexArgb).toStdString());
                const QImage image = imageWithMask(art.mask, state, label);
                EXPECT_EQ(image.size(), QSize(18, 18));
                const QImage pixels = plain(image);
                EXPECT_COLOR_NEAR(pixels.pixelColor(art.onGlyph), label);
                EXPECT_EQ(pixels.pixelColor(art.offGlyph).alpha(), 0);
                const std::optional<BrandColor> dot = MenuBarGlyphRenderer::dotColor(state);
                const bool dotted = state != MenuBarState::idle && state != MenuBarState::analyzing;
                ASSERT_EQ(dot.has_value(), dotted);
                if (dotted) {
                    // A light label means a dark panel: the token's dark value.
                    const QColor expected = label == darkPanelLabel ? dot->dark : dot->light;
                    EXPECT_COLOR_NEAR(pixels.pixelColor(15, 15), expected);
                } else {
                    EXPECT_EQ(pixels.pixelColor(15, 15).alpha(), 0);
                }
            }
}

TEST(MenuBarGlyph, TheDotTokensAreTheSystemColoursAndTheBrandPrimary) {
    EXPECT_EQ(MenuBarGlyphRenderer::dotColor(MenuBarState::capturing), QuorrinBrand::systemBlue());
    EXPECT_EQ(MenuBarGlyphRenderer::dotColor(MenuBarState::newTip), QuorrinBrand::systemOrange());
    EXPECT_EQ(MenuBarGlyphRenderer::dotColor(MenuBarState::recapPending), QuorrinBrand::primary());
    EXPECT_EQ(MenuBarGlyphRenderer::dotColor(MenuBarState::error), QuorrinBrand::systemRed());
}

TEST(MenuBarGlyph, AtTwiceTheDensityTheImageKeepsItsPointsAndItsDot) {
    const QImage image = imageWithMask(std::nullopt, MenuBarState::error, lightPanelLabel, 2.0);
    EXPECT_EQ(image.size(), QSize(36, 36));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
    EXPECT_COLOR_NEAR(plain(image).pixelColor(31, 31), QuorrinBrand::systemRed().light);
    EXPECT_COLOR_NEAR(plain(image).pixelColor(18, 18), lightPanelLabel);
}

TEST(MenuBarGlyph, TheIconHoldsTwentyTwoAndFortyFourPixelPixmapsWithTheImageCentred) {
    const QIcon icon = MenuBarGlyphRenderer::icon(MenuBarState::capturing, darkPanelLabel);
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(22, 22)));
    EXPECT_TRUE(sizes.contains(QSize(44, 44)));
    // Each pixmap holds the 18-point image (the artwork's silhouette, or the circle without it)
    // unscaled in its middle, with a transparent rim of 2 points, and the dot at its place.
    const auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).alpha() > 0;
        return count;
    };
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const int rim = 2 * scale;
        const QImage glyph =
            plain(MenuBarGlyphRenderer::image(MenuBarState::capturing, darkPanelLabel, scale));
        const QImage pixmap = plain(icon.pixmap(QSize(22 * scale, 22 * scale)).toImage());
        ASSERT_EQ(pixmap.size(), QSize(22 * scale, 22 * scale));
        ASSERT_GT(inked(glyph), 0);
        EXPECT_EQ(pixmap.copy(rim, rim, 18 * scale, 18 * scale), glyph);
        EXPECT_EQ(inked(pixmap), inked(glyph));
        EXPECT_COLOR_NEAR(pixmap.pixelColor(rim + 15 * scale, rim + 15 * scale),
                          QuorrinBrand::systemBlue().dark);
    }
}

TEST(MenuBarGlyph, TheLabelColourFollowsThePanel) {
    using Panel = MenuBarGlyphRenderer::Panel;
    const QColor amber(250, 200, 40);
    struct Case {
        const char* name;
        Panel panel;
        QColor expected;
    };
    const Case cases[] = {
        {"the tray's own foreground", {false, amber, 0.1, false, true}, amber},
        {"a dark ring round the item", {false, std::nullopt, 0.12, false, false}, darkPanelLabel},
        {"a light ring round the item", {false, std::nullopt, 0.91, true, true}, lightPanelLabel},
        {"an XEmbed tray before it docks follows the appearance",
         {false, std::nullopt, std::nullopt, false, true},
         darkPanelLabel},
        {"a StatusNotifierItem host ignores the XEmbed facts",
         {true, amber, 0.95, false, false},
         lightPanelLabel},
        {"a StatusNotifierItem host in dark mode",
         {true, std::nullopt, std::nullopt, false, true},
         darkPanelLabel},
        {"GNOME's top bar is dark in light mode too",
         {true, std::nullopt, std::nullopt, true, false},
         darkPanelLabel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarGlyphRenderer::labelColour(c.panel), c.expected) << c.name;
}

namespace {

// The six images on a panel of one colour, a row at 22 px and a row at 44 px.
class PanelSample final : public QWidget {
public:
    PanelSample(QColor panel, QColor label) : panel_(panel), label_(label) {
        setFixedSize(6 * 56 + 8, 22 + 44 + 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), panel_);
        int x = 8;
        for (const MenuBarState state : allStates) {
            const QIcon icon = MenuBarGlyphRenderer::icon(state, label_);
            p.drawPixmap(x, 8, icon.pixmap(QSize(22, 22)));
            p.drawPixmap(x, 8 + 22 + 8, icon.pixmap(QSize(44, 44)));
            x += 56;
        }
    }

private:
    QColor panel_;
    QColor label_;
};

} // namespace

TEST(MenuBarGlyph, GalleryOfTheStatusImagesOnLightAndDarkPanels) {
    PanelSample light(QColor(0xEE, 0xEE, 0xEE), lightPanelLabel);
    light.show();
    saveGallery(&light, "menubar", "status-images-light-panel");
    PanelSample dark(QColor(0x24, 0x24, 0x28), darkPanelLabel);
    dark.show();
    saveGallery(&dark, "menubar", "status-images-dark-panel");
}
