#include "DesignTestSupport.h"

#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

namespace {

struct TokenCase {
    const char* name;
    const BrandColor& (*token)();
    QRgb light;
    QRgb dark;
};

const TokenCase tokenTable[] = {
    {"primary", QuorrinBrand::primary, 0x6182F7, 0x6182F7},
    {"primaryHover", QuorrinBrand::primaryHover, 0x4A6BE8, 0x4A6BE8},
    {"primarySoft", QuorrinBrand::primarySoft, 0xEEF2FE, 0x232C42},
    {"dark", QuorrinBrand::dark, 0x1E336C, 0x9DB2F2},
    {"darkAccent", QuorrinBrand::darkAccent, 0x1E336C, 0x2A3D6E},
    {"textOnDark", QuorrinBrand::textOnDark, 0xFFFFFF, 0xFFFFFF},
    {"textOnLight", QuorrinBrand::textOnLight, 0x101828, 0xECEEF2},
    {"textMuted", QuorrinBrand::textMuted, 0x474D5A, 0xAEB6C2},
    {"gray500", QuorrinBrand::gray500, 0x667085, 0x8C95A3},
    {"slateNavy", QuorrinBrand::slateNavy, 0x3D5669, 0xC4CDD6},
    {"gray300", QuorrinBrand::gray300, 0xD0D5DD, 0x3C424D},
    {"gray200", QuorrinBrand::gray200, 0xEAECF0, 0x30353F},
    {"gray100", QuorrinBrand::gray100, 0xF2F4F7, 0x262A33},
    {"gray50", QuorrinBrand::gray50, 0xF9FAFB, 0x14161B},
    {"surface", QuorrinBrand::surface, 0xFFFFFF, 0x1E222B},
    {"success", QuorrinBrand::success, 0x12B76A, 0x12B76A},
    {"danger", QuorrinBrand::danger, 0xB42318, 0xF97066},
    {"dangerSoft", QuorrinBrand::dangerSoft, 0xFEF3F2, 0x3A211F},
    {"purple", QuorrinBrand::purple, 0x7F77DD, 0x7F77DD},
    {"teal", QuorrinBrand::teal, 0x5DCAA5, 0x5DCAA5},
    {"pink", QuorrinBrand::pink, 0xED93B1, 0xED93B1},
    {"coral", QuorrinBrand::coral, 0xE8A338, 0xE8A338},
};

TEST(BrandTokens, EveryTokenResolvesToItsValueInBothAppearancesAndHighContrastAsItsBase) {
    for (const TokenCase& c : tokenTable) {
        SCOPED_TRACE(c.name);
        const BrandColor& token = c.token();
        for (bool highContrast : {false, true}) {
            EXPECT_EQ(token.resolve({false, highContrast}), QColor(c.light));
            EXPECT_EQ(token.resolve({true, highContrast}), QColor(c.dark));
            EXPECT_EQ(token.resolve({true, highContrast}).alpha(), 255);
        }
        EXPECT_EQ(&c.token(), &token); // made once, shared
    }
}

// The other platform's system colours, with their own opacity.
TEST(BrandTokens, SystemColoursResolveToTheirLightAndDarkValues) {
    struct Case {
        const char* name;
        const BrandColor& (*token)();
        QColor light;
        QColor dark;
    } cases[] = {
        {"systemBlue", QuorrinBrand::systemBlue, QColor(0x007AFF), QColor(0x0A84FF)},
        {"systemOrange", QuorrinBrand::systemOrange, QColor(0xFF9500), QColor(0xFF9F0A)},
        {"systemRed", QuorrinBrand::systemRed, QColor(0xFF3B30), QColor(0xFF453A)},
        {"labelColor", QuorrinBrand::labelColor, QColor(0, 0, 0, 217), QColor(255, 255, 255, 217)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool highContrast : {false, true}) {
            EXPECT_EQ(c.token().resolve({false, highContrast}).rgba(), c.light.rgba());
            EXPECT_EQ(c.token().resolve({true, highContrast}).rgba(), c.dark.rgba());
        }
        EXPECT_EQ(&c.token(), &c.token());
    }
}

TEST(BrandTokens, MeasureColoursMatchExactKeysOnly) {
    struct Case {
        const char* key;
        const BrandColor& (*expected)();
    } cases[] = {
        {"information_management", QuorrinBrand::purple},  {"task_management", QuorrinBrand::teal},
        {"breadth_of_approach", QuorrinBrand::pink},       {"quantitative", QuorrinBrand::coral},
        {"quantitative_reasoning", QuorrinBrand::gray500}, {"", QuorrinBrand::gray500},
        {"Quantitative", QuorrinBrand::gray500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(QuorrinBrand::measureColor(QString::fromUtf8(c.key)), c.expected());
    }
    EXPECT_FALSE(QuorrinBrand::measureImage(QStringLiteral("quantitative_reasoning")));
    EXPECT_FALSE(QuorrinBrand::measureImage(QString()));
}

TEST(BrandTokens, TextShadesKeepWhatReadsAndShadeWhatDoesNotUntilItReadsOnItsSoftFillToo) {
    using namespace QuorrinBrand;
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    const QColor white = surface().light, night = surface().dark;
    auto softFill = [&](const QColor& c, double alpha) {
        auto mix = [&](int v) { return int(std::lround(v * alpha + 255 * (1 - alpha))); };
        return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
    };
    struct Case {
        const char* name;
        BrandColor token;
        QColor light, dark; // the shades expected
    } cases[] = {
        // Already readable on both surfaces: kept.
        {"purple", purple(), purple().light, purple().dark},
        {"textMuted", textMuted(), textMuted().light, textMuted().dark},
        {"danger", danger(), danger().light, danger().dark},
        // Light tints: a darker shade in light, kept in dark.
        {"teal", teal(), QColor(0x40, 0x8B, 0x72), teal().dark},
        {"pink", pink(), QColor(0xAD, 0x6B, 0x81), pink().dark},
        {"coral", coral(), QColor(0xA7, 0x75, 0x28), coral().dark},
        {"success", success(), QColor(0x0E, 0x91, 0x54), success().dark},
        // A hairline grey: darker in light, lighter in dark.
        {"gray300", gray300(), QColor(0x7B, 0x7E, 0x82), QColor(0x7C, 0x80, 0x88)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrandColor shade = textShade(c.token);
        EXPECT_EQ(shade.light.name(), c.light.name());
        EXPECT_EQ(shade.dark.name(), c.dark.name());
        EXPECT_GE(contrastRatio(shade.light, white), 3.0);
        EXPECT_GE(contrastRatio(shade.dark, night), 3.0);
        // A measure's pill fills with its colour at 12 %: its text still reads there.
        EXPECT_GE(contrastRatio(shade.light, softFill(c.token.light, 0.12)), 3.0);
    }
    EXPECT_EQ(measureTextColor(QStringLiteral("task_management")), textShade(teal()));
    EXPECT_EQ(measureTextColor(QStringLiteral("unknown")), textShade(gray500()));
}
TEST(BrandFonts, SystemFontIsInterInItsFourWeightsWithDejaVuForTheSymbolsInterLacks) {
    struct Case {
        int weight;
        const char* style;
    } cases[] = {{400, "Regular"}, {500, "Medium"}, {600, "Semi Bold"}, {700, "Bold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        const QFontInfo info(QuorrinBrand::systemFont(13, c.weight));
        EXPECT_EQ(info.family(), QStringLiteral("Inter"));
        EXPECT_EQ(info.styleName().toStdString(), c.style);
    }
    EXPECT_EQ(QuorrinBrand::systemFont(13).families(), (QStringList{"Inter", "DejaVu Sans"}));

    // Why DejaVu Sans stands second: Inter has neither the chevron nor the ellipsis glyph.
    const QRawFont inter = QRawFont::fromFont(QuorrinBrand::systemFont(13));
    const QRawFont dejavu = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
    for (char32_t symbol : {U'⌄', U'⋯'}) {
        EXPECT_FALSE(inter.supportsCharacter(symbol));
        EXPECT_TRUE(dejavu.supportsCharacter(symbol));
    }
    // And the chevron really draws with the system font.
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setFont(QuorrinBrand::systemFont(20));
        p.setPen(Qt::black);
        p.drawText(canvas.rect(), Qt::AlignCenter, QStringLiteral("⌄"));
    }
    int inked = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            inked += canvas.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(inked, 5);

    const QFontInfo mono(QuorrinBrand::monospacedFont(12));
    EXPECT_EQ(mono.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(mono.fixedPitch());
}

TEST(BrandFonts, ExtraBoldIsInterExtraBoldAndLatoItalicIsCompiledIn) {
    const QFont heavy = QuorrinBrand::systemFont(28, 800);
    EXPECT_EQ(heavy.weight(), QFont::ExtraBold);
    const QFontInfo info(heavy);
    EXPECT_EQ(info.family(), QStringLiteral("Inter"));
    EXPECT_EQ(info.styleName(), QStringLiteral("Extra Bold"));
    const QRawFont raw = QRawFont::fromFont(heavy);
    EXPECT_EQ(raw.familyName(), QStringLiteral("Inter"));
    EXPECT_EQ(raw.weight(), QFont::ExtraBold);
    // Heavier ink than bold: the weights are different faces, not one face emboldened.
    const auto ink = [](const QFont& font) {
        QImage canvas(120, 50, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(canvas.rect(), Qt::AlignCenter, QStringLiteral("Hmm"));
        p.end();
        int dark = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                dark += canvas.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    EXPECT_GT(ink(heavy), ink(QuorrinBrand::systemFont(28, 700)));

    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/Lato-Italic.ttf")));
    const auto lato = QuorrinBrand::namedFont(QStringLiteral("Lato-Italic"), 16);
    ASSERT_TRUE(lato);
    const QFontInfo latoInfo(*lato);
    EXPECT_EQ(latoInfo.family(), QStringLiteral("Lato"));
    EXPECT_EQ(latoInfo.styleName(), QStringLiteral("Italic"));
    EXPECT_TRUE(latoInfo.italic());
    EXPECT_EQ(latoInfo.pixelSize(), 16);
}

TEST(BrandFonts, SizesAreDeviceIndependentPixelsAndDrawInWholePixels) {
    struct Case {
        double size;
        int drawnPixels;
    } cases[] = {{9, 9}, {12, 12}, {13, 13}, {14.95, 15}, {16.9, 17}, {20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QFont font = QuorrinBrand::systemFont(c.size);
        // Qt's points are 1/72 inch at the screen's logical DPI.
        EXPECT_NEAR(font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0, c.size,
                    1e-6);
        EXPECT_EQ(QFontInfo(font).pixelSize(), c.drawnPixels);
    }
}

TEST(BrandFonts, NamedFontIsTheRegisteredStyleOrAbsentNeverASubstitute) {
    const auto roboto = QuorrinBrand::namedFont(QStringLiteral("Roboto-Medium"), 14);
    ASSERT_TRUE(roboto);
    EXPECT_EQ(QFontInfo(*roboto).family(), QStringLiteral("Roboto"));
    EXPECT_EQ(QFontInfo(*roboto).styleName(), QStringLiteral("Medium"));
    EXPECT_EQ(QFontInfo(*roboto).pixelSize(), 14);
    EXPECT_FALSE(QuorrinBrand::namedFont(QStringLiteral("Nonexistent-Medium"), 14));
    EXPECT_FALSE(QuorrinBrand::namedFont(QStringLiteral("Inter-Hairline"), 14));
}

TEST(BrandTokens, TextScaleFollowsTheSettingAtEachCall) {
    struct Case {
        Config::TextScaleOverride setting;
        double factor;
    } cases[] = {{Config::TextScaleOverride::default_, 1.0},
                 {Config::TextScaleOverride::larger, 1.15},
                 {Config::TextScaleOverride::largest, 1.3}};
    for (const Case& c : cases) {
        Config::shared().setTextScaleOverride(c.setting);
        EXPECT_DOUBLE_EQ(QuorrinBrand::textScaleFactor(), c.factor);
        EXPECT_NEAR(QuorrinBrand::scaled(13), 13 * c.factor, 1e-9);
    }
    UserDefaults::standard().set(QStringLiteral("a11y.textScaleOverride"), QStringLiteral("enormous"));
    EXPECT_DOUBLE_EQ(QuorrinBrand::textScaleFactor(), 1.0);
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);
}

// Image files beside the program, removed again; names are the test's own, as tests run in parallel.
class ImageFiles : public ::testing::Test {
protected:
    QString write(const QString& name, const QImage& image) {
        const QString path =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path, "PNG"));
        written_ << path;
        return path;
    }
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        const QString path =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".png");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        written_ << path;
        return path;
    }
    void TearDown() override {
        for (const QString& path : written_)
            QFile::remove(path);
    }
    static QImage disc(int side, QColor color) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(image.rect());
        return image;
    }
    QStringList written_;
};

TEST_F(ImageFiles, DoubleResolutionFileLoadsAtHalfItsPixelSize) {
    write(QStringLiteral("design-test-2x@2x"), disc(36, Qt::red));
    const auto image = QuorrinBrand::bundleImage(QStringLiteral("design-test-2x"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(36, 36));
    EXPECT_EQ(image->deviceIndependentSize(), QSizeF(18, 18));

    write(QStringLiteral("design-test-1x"), disc(20, Qt::red));
    const auto plain = QuorrinBrand::bundleImage(QStringLiteral("design-test-1x"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->deviceIndependentSize(), QSizeF(20, 20));
}

TEST_F(ImageFiles, UndecodableDoubleFileFallsBackToThePlainOneAndBadImagesAreAbsent) {
    writeBytes(QStringLiteral("design-test-bad@2x"), QByteArray("not a png at all"));
    write(QStringLiteral("design-test-bad"), disc(10, Qt::blue));
    const auto fallback = QuorrinBrand::bundleImage(QStringLiteral("design-test-bad"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->deviceIndependentSize(), QSizeF(10, 10));

    writeBytes(QStringLiteral("design-test-garbage"), QByteArray("\x89PNG\r\n\x1a\ntruncated", 17));
    EXPECT_FALSE(QuorrinBrand::bundleImage(QStringLiteral("design-test-garbage")));
    EXPECT_FALSE(QuorrinBrand::bundleImage(QStringLiteral("design-test-missing")));
    EXPECT_FALSE(QuorrinBrand::bundleImage(QString()));
}

TEST_F(ImageFiles, MenuBarIconIsABlackSilhouetteOfTheArtworkFlaggedAsAMask) {
    // The shipped artwork (compiled in, so it wins over any file beside the program).
    const auto icon = QuorrinBrand::menuBarIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->deviceIndependentSize(), QSizeF(18, 18));
    EXPECT_EQ(icon->devicePixelRatio(), 2.0) << "the @2x file is preferred";
    EXPECT_TRUE(QuorrinBrand::isMaskImage(*icon));
    const QImage pixels = icon->convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (const QColor c = pixels.pixelColor(x, y); c.alpha() > 0) {
                ++inked;
                EXPECT_EQ(c.rgb() & 0xFFFFFF, 0u) << x << "," << y;
            }
    EXPECT_GT(inked, 100);
    // The mark's central dot (58.1, 38.1 of its 100-unit box) is solid; the box's corners are clear.
    EXPECT_EQ(pixels.pixelColor(int(58.1 * 0.36), int(38.1 * 0.36)).alpha(), 255);
    for (const QPoint corner : {QPoint(0, 0), QPoint(35, 0), QPoint(0, 35), QPoint(35, 35)})
        EXPECT_EQ(pixels.pixelColor(corner).alpha(), 0);
    EXPECT_FALSE(QuorrinBrand::isMaskImage(disc(4, Qt::red)));
}

} // namespace
