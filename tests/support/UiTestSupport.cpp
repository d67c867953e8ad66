#include "UiTestSupport.h"

#include "GalleryCheck.h"

#include "ui/design/AppAppearance.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <cstdlib>

FakeAppearance& uiAppearance() {
    static std::shared_ptr<FakeAppearance> fake = [] {
        auto f = std::make_shared<FakeAppearance>();
        Appearance::setShared(f);
        AppAppearance::startObserving();
        return f;
    }();
    return *fake;
}

void settleUi() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void resetUiSettings() {
    FakeAppearance& a = uiAppearance();
    a.setDark(false);
    a.setIncreaseContrast(false);
    a.setReduceMotion(false);
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);
    Config::shared().setIncreaseContrastOverride(Config::A11yOverride::system);
    Config::shared().setReduceMotionOverride(Config::A11yOverride::system);
    settleUi();
}

void switchAppearance(bool dark) {
    uiAppearance().setDark(dark);
    settleUi();
}

QImage grabImage(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

int countPixelsNear(const QImage& image, const QColor& color, int tolerance) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            count += near(pixels.pixelColor(x, y), color, tolerance);
    return count;
}

QStringList textsWithoutTheirInk(const QImage& image, const std::vector<PaintedText>& texts) {
    QStringList missing;
    for (const PaintedText& t : texts) {
        const QRect at = (t.room.isEmpty() ? t.rect : t.rect & t.room).toAlignedRect() & image.rect();
        // A glyph's core is drawn in the text's colour; its edges blend into the ground.
        if (at.isEmpty() || countPixelsNear(image.copy(at), t.color, 40) < 4)
            missing << t.text;
    }
    return missing;
}

std::pair<int, int> inkedRows(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    int first = -1, last = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (pixels.pixelColor(x, y).alpha() > 0) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

void clickThroughWindow(QWidget* window, QPoint global) {
    QWindow* handle = window ? window->windowHandle() : nullptr;
    ASSERT_NE(handle, nullptr) << "the window is not shown";
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(global));
    settleUi();
    QWidget* receiver = QApplication::activePopupWidget();
    if (!receiver)
        receiver = QApplication::topLevelAt(global);
    if (receiver && receiver->windowHandle())
        QTest::mouseRelease(receiver->windowHandle(), Qt::LeftButton, {},
                            receiver->windowHandle()->mapFromGlobal(global));
    settleUi();
}

void saveGallery(QWidget* widget, const QString& area, const QString& name) {
    const QString path = galleryPicturePath(area, name);
    const QImage picture = widget->grab().toImage();
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    reportGalleryCheck(inspectGalleryPicture(widget, picture, area, name));
}

std::vector<GalleryVariant> galleryVariants() {
    return {galleryLight, galleryDark, galleryLargest, galleryContrast};
}

std::vector<GalleryVariant> galleryVariantsWithDarkContrast() {
    return {galleryLight, galleryDark, galleryLargest, galleryContrast, galleryContrastDark};
}

void applyGalleryVariant(const GalleryVariant& variant) {
    resetUiSettings();
    Config::shared().setTextScaleOverride(variant.scale);
    uiAppearance().setIncreaseContrast(variant.contrast);
    switchAppearance(variant.dark);
}

void saveGalleryVariants(const std::function<std::unique_ptr<QWidget>()>& factory, const QString& area,
                         const QString& name, const std::vector<GalleryVariant>& variants) {
    for (const GalleryVariant& v : variants) {
        applyGalleryVariant(v);
        std::unique_ptr<QWidget> view = factory();
        if (!view)
            continue;
        view->show();
        settleUi();
        saveGallery(view.get(), area, name + QLatin1Char('-') + QLatin1String(v.suffix));
    }
    resetUiSettings();
}
