#pragma once

// What every view test uses: the desktop's appearance as a double, a fixture that starts and ends
// each test light with default settings, pictures of widgets, pixel and colour checks, and the
// gallery writer (pictures for people to look at, each passing the gallery check).

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandColor.h"
#include "ui/design/PaintedTexts.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "core/Config.h"
#include "support/QtPrinting.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The desktop's appearance: one double, installed before the first widget is styled and observed
// by AppAppearance for the rest of the process.
FakeAppearance& uiAppearance();

// Light, no increased contrast or reduced motion, default text size, the display overrides
// following the system; then the queued reapply has run.
void resetUiSettings();
// Runs the queued reapply (and other posted work).
void settleUi();
// Switches the desktop to dark or light and lets every registered widget resolve again.
void switchAppearance(bool dark);

// Every test starts light with default settings, and leaves them so.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { resetUiSettings(); }
    void TearDown() override { resetUiSettings(); }
    static void settle() { settleUi(); }
    static void switchTo(bool dark) { switchAppearance(dark); }
};

// The widget and its children on a transparent canvas, without the window background.
QImage grabImage(QWidget* widget);

inline QColor pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Within a few levels per channel (antialiasing, blending), alpha included.
bool near(const QColor& a, const QColor& b, int tolerance = 3);

#define EXPECT_COLOR_NEAR(actual, expected)                                                                  \
    EXPECT_TRUE(near((actual), (expected)))                                                                  \
        << "actual " << (actual).name(QColor::HexArgb).toStdString() << " expected "                         \
        << (expected).name(QColor::HexArgb).toStdString()

inline QColor lightOf(const BrandColor& c) {
    return c.light;
}
inline QColor darkOf(const BrandColor& c) {
    return c.dark;
}

// The pixels of `image` within `tolerance` of `color`.
int countPixelsNear(const QImage& image, const QColor& color, int tolerance = 24);
// The rows of `image` holding a pixel that is not transparent: first and last (-1, -1 when none).
std::pair<int, int> inkedRows(const QImage& image);

// The texts of `texts` that show no ink of their colour where they say they stand in `image` (the
// view's own picture): a list that has drifted from what the view paints.
QStringList textsWithoutTheirInk(const QImage& image, const std::vector<PaintedText>& texts);

// A click at a global position as the window system delivers it, so that popups' rules apply
// (QTest's widget overloads hand the event to the widget itself): the press to `window`'s native
// window (the active popup while one grabs the pointer), the release to whatever is there once the
// press is handled.
void clickThroughWindow(QWidget* window, QPoint global);

// Gallery: the widget's picture (with its background) as build/ui-gallery/<area>/<name>.png; then
// the gallery check runs over it (GalleryCheck.h) and fails the test on a cut or faint text.
void saveGallery(QWidget* widget, const QString& area, const QString& name);

// One look a gallery pictures a view in, named by the suffix of its picture.
struct GalleryVariant {
    const char* suffix;
    bool dark;
    Config::TextScaleOverride scale;
    bool contrast; // the desktop asks for increased contrast
};
inline constexpr GalleryVariant galleryLight{"light", false, Config::TextScaleOverride::default_, false};
inline constexpr GalleryVariant galleryDark{"dark", true, Config::TextScaleOverride::default_, false};
inline constexpr GalleryVariant galleryLargest{"largest", false, Config::TextScaleOverride::largest, false};
inline constexpr GalleryVariant galleryContrast{"contrast", false, Config::TextScaleOverride::default_, true};
inline constexpr GalleryVariant galleryContrastDark{"contrast-dark", true,
                                                    Config::TextScaleOverride::default_, true};
// Light, dark, largest text and increased contrast: the looks every view is pictured in.
std::vector<GalleryVariant> galleryVariants();
// The same and increased contrast in dark, for a view whose contrast look differs there.
std::vector<GalleryVariant> galleryVariantsWithDarkContrast();
// Resets the settings, then sets the desktop and the text size as the variant has them.
void applyGalleryVariant(const GalleryVariant& variant);

// Builds the view once per variant, shows it and saves <name>-<suffix>.png; the settings are
// reset afterwards.
void saveGalleryVariants(const std::function<std::unique_ptr<QWidget>()>& factory, const QString& area,
                         const QString& name,
                         const std::vector<GalleryVariant>& variants = galleryVariants());
