#include "DesignTestSupport.h"

#include "ui/design/BrandButton.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

using namespace QuorrinBrand;

double drawnSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

double inkWidth(const BrandButton& button) {
    return std::ceil(QFontMetricsF(button.brandedTitle()->font).boundingRect(button.text()).width());
}

QImage squareImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

class ButtonStyles : public DesignTest {};

TEST_F(ButtonStyles, SizingIsTheInkWidthPlusImageAndPaddingWithASixtyFourPixelFloor) {
    BrandButton ok(QStringLiteral("OK"));
    stylePrimaryButton(&ok, 32);
    EXPECT_EQ(ok.minimumSize(), QSize(64, 32));

    const QString longTitle = QStringLiteral("Export all of today's prompts");
    BrandButton withImage(longTitle);
    withImage.setImage(squareImage(16));
    styleSecondaryButton(&withImage, 32);
    EXPECT_EQ(withImage.minimumWidth(), int(inkWidth(withImage) + 16 + 6 + 32));
    EXPECT_GT(withImage.minimumWidth(), 100);

    BrandButton imageOnly(longTitle);
    imageOnly.setImage(squareImage(16));
    imageOnly.setImagePosition(BrandButton::ImagePosition::imageOnly);
    styleSecondaryButton(&imageOnly, 32);
    EXPECT_EQ(imageOnly.minimumWidth(), int(inkWidth(imageOnly) + 32));

    // A later sizing replaces the earlier one, smaller or larger.
    BrandButton twice(longTitle);
    stylePrimaryButton(&twice, 40);
    stylePrimaryButton(&twice, 28);
    EXPECT_EQ(twice.minimumHeight(), 28);
    EXPECT_EQ(twice.minimumWidth(), int(inkWidth(twice) + 32));

    BrandButton empty;
    styleDangerButton(&empty, 30);
    EXPECT_EQ(empty.minimumSize(), QSize(64, 30));
}

TEST_F(ButtonStyles, TitleSizesFollowTheTextSizeSettingExceptTheArrow) {
    struct Case {
        Config::TextScaleOverride setting;
        double primary, ghost, google;
    } cases[] = {{Config::TextScaleOverride::default_, 13, 12, 14},
                 {Config::TextScaleOverride::larger, 14.95, 13.8, 16.1},
                 {Config::TextScaleOverride::largest, 16.9, 15.6, 18.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Config::toString(c.setting).toStdString());
        Config::shared().setTextScaleOverride(c.setting);
        BrandButton primary(QStringLiteral("Continue")), secondary(QStringLiteral("Cancel")),
            danger(QStringLiteral("Delete")), ghost(QStringLiteral("Skip")), arrow, google;
        stylePrimaryButton(&primary, 32);
        styleSecondaryButton(&secondary, 32);
        styleDangerButton(&danger, 32);
        styleGhostButton(&ghost, gray500());
        styleArrowButton(&arrow, QStringLiteral("›"), true);
        styleGoogleButton(&google, 40);
        EXPECT_NEAR(drawnSize(primary.brandedTitle()->font), c.primary, 1e-6);
        EXPECT_NEAR(drawnSize(secondary.brandedTitle()->font), c.primary, 1e-6);
        EXPECT_NEAR(drawnSize(danger.brandedTitle()->font), c.primary, 1e-6);
        EXPECT_NEAR(drawnSize(ghost.brandedTitle()->font), c.ghost, 1e-6);
        EXPECT_NEAR(drawnSize(arrow.brandedTitle()->font), 20, 1e-6);
        EXPECT_NEAR(drawnSize(google.brandedTitle()->font), c.google, 1e-6);
    }
}

TEST_F(ButtonStyles, WeightsColoursAndTheArrowPass) {
    BrandButton primary(QStringLiteral("Next →"));
    stylePrimaryButton(&primary, 32);
    EXPECT_EQ(QFontInfo(primary.brandedTitle()->font).styleName(), QStringLiteral("Semi Bold"));
    EXPECT_EQ(primary.brandedTitle()->color, textOnDark());
    const auto runs = primary.brandedTitle()->explicitFontRuns;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::make_pair(5, 1));

    BrandButton secondary(QStringLiteral("Back"));
    styleSecondaryButton(&secondary, 32);
    EXPECT_EQ(QFontInfo(secondary.brandedTitle()->font).styleName(), QStringLiteral("Medium"));
    EXPECT_EQ(secondary.brandedTitle()->color, textOnLight());
    EXPECT_TRUE(secondary.brandedTitle()->explicitFontRuns.empty());

    BrandButton google;
    styleGoogleButton(&google, 40);
    EXPECT_EQ(google.text(), QStringLiteral(" Continue with Google"));
    EXPECT_EQ(QFontInfo(google.brandedTitle()->font).family(), QStringLiteral("Roboto"));
    EXPECT_FALSE(google.image()); // no artwork shipped
    EXPECT_EQ(google.minimumHeight(), 40);
}

struct Pixels {
    QColor centreFill; // a point of the fill away from the title
    QColor edge;       // the middle of the top edge
    QColor corner;     // the very corner
};

Pixels sample(BrandButton& button, QSize size) {
    button.resize(size);
    const QImage image = grabImage(&button);
    return {pixel(image, 3, size.height() / 2), pixel(image, size.width() / 2, 0), pixel(image, 0, 0)};
}

TEST_F(ButtonStyles, FillsBordersAndCornersInLightAndDark) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        switchTo(dark);
        const EffectiveAppearance a{dark, false};

        BrandButton primary(QStringLiteral("Go"));
        stylePrimaryButton(&primary, 32);
        const Pixels p = sample(primary, QSize(120, 32));
        EXPECT_COLOR_NEAR(p.centreFill, QuorrinBrand::primary().resolve(a));
        EXPECT_EQ(p.corner.alpha(), 0); // radius 8

        BrandButton secondary(QStringLiteral("Go"));
        styleSecondaryButton(&secondary, 32);
        const Pixels s = sample(secondary, QSize(120, 32));
        EXPECT_COLOR_NEAR(s.centreFill, surface().resolve(a));
        EXPECT_COLOR_NEAR(s.edge, gray300().resolve(a));
        EXPECT_EQ(s.corner.alpha(), 0);

        BrandButton danger(QStringLiteral("Go"));
        styleDangerButton(&danger, 32);
        const Pixels d = sample(danger, QSize(120, 32));
        EXPECT_COLOR_NEAR(d.centreFill, dangerSoft().resolve(a));
        EXPECT_COLOR_NEAR(d.edge, QuorrinBrand::danger().resolve(a));

        BrandButton ghost(QStringLiteral("Go"));
        styleGhostButton(&ghost, gray500());
        const Pixels g = sample(ghost, QSize(120, 32));
        EXPECT_EQ(g.centreFill.alpha(), 0);

        for (bool filled : {true, false}) {
            BrandButton arrow;
            styleArrowButton(&arrow, QStringLiteral("›"), filled);
            EXPECT_EQ(arrow.size(), QSize(36, 36));
            const QImage image = grabImage(&arrow);
            EXPECT_COLOR_NEAR(pixel(image, 18, 3), (filled ? QuorrinBrand::primary() : gray100()).resolve(a));
            EXPECT_EQ(pixel(image, 2, 2).alpha(), 0); // a circle
        }

        // The Google button keeps its own colours in dark mode too.
        BrandButton google;
        styleGoogleButton(&google, 40);
        const Pixels gg = sample(google, QSize(240, 40));
        EXPECT_COLOR_NEAR(gg.centreFill, QColor(Qt::white));
        EXPECT_COLOR_NEAR(gg.edge, QColor(0x747775));
    }
}

TEST_F(ButtonStyles, AMaskImageIsPaintedInTheContentTint) {
    QImage mask(16, 16, QImage::Format_ARGB32);
    mask.fill(Qt::black);
    mask.setText(QStringLiteral("quorrin.mask"), QStringLiteral("1"));
    ASSERT_TRUE(isMaskImage(mask));
    BrandButton button;
    button.setImage(mask);
    button.setImagePosition(BrandButton::ImagePosition::imageOnly);
    stylePrimaryButton(&button, 32);
    button.resize(64, 32);
    const QImage image = grabImage(&button);
    EXPECT_COLOR_NEAR(pixel(image, 32, 16), QColor(Qt::white));
}

class Cards : public DesignTest {};

TEST_F(Cards, BorderFollowsTheContrastOverrideOverTheSystemSetting) {
    struct Case {
        Config::A11yOverride override;
        bool system;
        double width;
        const BrandColor& (*border)();
    } cases[] = {
        {Config::A11yOverride::system, false, 1, gray200},
        {Config::A11yOverride::system, true, 1.5, gray300},
        {Config::A11yOverride::alwaysOn, false, 1.5, gray300},
        {Config::A11yOverride::alwaysOff, true, 1, gray200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Config::toString(c.override).toStdString() + (c.system ? " system on" : " system off"));
        Config::shared().setIncreaseContrastOverride(c.override);
        designAppearance().setIncreaseContrast(c.system);
        QWidget card;
        styleCard(&card, 12);
        Layer* layer = Layer::of(&card);
        ASSERT_TRUE(layer);
        EXPECT_DOUBLE_EQ(layer->borderWidth(), c.width);
        EXPECT_EQ(layer->borderColor(), c.border().light);
        EXPECT_EQ(layer->backgroundColor(), surface().light);
        EXPECT_DOUBLE_EQ(layer->cornerRadius(), 12);
        card.resize(100, 60);
        const QImage image = grabImage(&card);
        EXPECT_COLOR_NEAR(pixel(image, 50, 0), c.border().light);
        EXPECT_COLOR_NEAR(pixel(image, 50, 30), surface().light);
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
    }
}

TEST_F(Cards, ShadowFallsBelowTheCardPaintedByItsParent) {
    QWidget parent;
    parent.resize(200, 200);
    setAdaptiveColors(&parent, gray50(), std::nullopt);
    auto* card = new QWidget(&parent);
    card->setGeometry(50, 50, 100, 100);
    styleCard(card, 8);
    const QImage image = grabImage(&parent);
    const QColor background = pixel(image, 5, 5);
    const int below = pixel(image, 100, 150).lightness(); // first row under the card
    const int above = pixel(image, 100, 48).lightness();  // two rows above it
    EXPECT_COLOR_NEAR(background, gray50().light);
    EXPECT_LT(below, background.lightness());
    EXPECT_LT(below, above);
    // Shadows of equal cards are made once.
    const int misses = Layer::shadowCacheMisses();
    auto* twin = new QWidget(&parent);
    twin->setGeometry(10, 160, 100, 100);
    styleCard(twin, 8);
    grabImage(&parent);
    EXPECT_EQ(Layer::shadowCacheMisses(), misses);
    saveGallery(&parent, QStringLiteral("card-light"));
}

TEST_F(Cards, ShownCardTurnsDarkOnTheAppearanceChange) {
    QWidget parent;
    parent.resize(160, 120);
    setAdaptiveColors(&parent, gray50(), std::nullopt);
    auto* card = new QWidget(&parent);
    card->setGeometry(20, 20, 120, 80);
    styleCard(card, 10);
    parent.show();
    EXPECT_COLOR_NEAR(pixel(grabImage(&parent), 80, 60), surface().light);
    switchTo(true);
    const QImage dark = grabImage(&parent);
    EXPECT_COLOR_NEAR(pixel(dark, 80, 60), surface().dark);
    EXPECT_COLOR_NEAR(pixel(dark, 80, 20), gray200().dark);
    EXPECT_COLOR_NEAR(pixel(dark, 5, 5), gray50().dark);
    saveGallery(&parent, QStringLiteral("card-dark"));
}

} // namespace
