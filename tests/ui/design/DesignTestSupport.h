#pragma once

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandColor.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "core/Config.h"
#include "support/UiGallery.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The desktop's appearance for the design tests: one double, installed before the first widget and
// observed by AppAppearance for the rest of the process.
inline FakeAppearance& designAppearance() {
    static std::shared_ptr<FakeAppearance> fake = [] {
        auto f = std::make_shared<FakeAppearance>();
        Appearance::setShared(f);
        AppAppearance::startObserving();
        return f;
    }();
    return *fake;
}

// Every test starts light, with default settings, and leaves them so.
class DesignTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        FakeAppearance& a = designAppearance();
        a.setDark(false);
        a.setIncreaseContrast(false);
        a.setReduceMotion(false);
        Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);
        Config::shared().setIncreaseContrastOverride(Config::A11yOverride::system);
        Config::shared().setReduceMotionOverride(Config::A11yOverride::system);
        settle();
    }
    // Runs the queued reapply.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static void switchTo(bool dark) {
        designAppearance().setDark(dark);
        settle();
    }
};

// The widget and its children on a transparent canvas, without the window background.
inline QImage grabImage(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QColor pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Within a few levels per channel (antialiasing, blending), alpha included.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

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

// Saves a picture for people to look at (never asserted): build/ui-gallery/design/<name>.png.
inline void saveGallery(QWidget* widget, const QString& name) {
    saveUiGallery(widget, QStringLiteral("design"), name);
}

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
