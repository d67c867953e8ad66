// The measure's icon beside its name on the cards: drawn in its colour, centred at 80 % of the view.
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphMarkData.h"
#include "ui/glyph/MeasureIconView.h"

#include <QLabel>
#include <QPainter>

namespace {

class MeasureIconViewTest : public UiTest {};

// The rectangle of pixels with any ink.
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage transparentGrab(MeasureIconView& view, int zoom) {
    QImage image(view.size() * zoom, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(zoom);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

TEST_F(MeasureIconViewTest, EachMeasureDrawsItsIconCentredInItsColour) {
    const QColor colour(200, 30, 90);
    for (const auto& [measure, icon] : GlyphMarkData::icons()) {
        SCOPED_TRACE(measure.toStdString());
        MeasureIconView view(measure, colour);
        EXPECT_EQ(view.size(), QSize(34, 34));
        ASSERT_TRUE(view.hasIcon());
        EXPECT_DOUBLE_EQ(view.iconScale(), 0.272);
        // At 4×, so the strokes have solid pixels.
        const QImage image = transparentGrab(view, 4);
        EXPECT_GT(countPixelsNear(image, colour, 30), 40);
        // The 27.2-point box centred in the view, widened by half a line and antialiasing.
        const QRect ink = inkBounds(image);
        const int margin = int(icon.width * 0.272 * 4 / 2) + 2;
        EXPECT_TRUE(QRect(14 - margin, 14 - margin, 108 + 2 * margin, 108 + 2 * margin).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // The artwork reaches well across the box, so it is neither a dot nor shifted off.
        EXPECT_GT(ink.width(), 72);
        EXPECT_GT(ink.height(), 72);
    }
    // The list's middle rule (20.4…79.6 at y 50) crosses the centre.
    MeasureIconView list(QStringLiteral("information_management"), colour);
    EXPECT_GT(transparentGrab(list, 4).pixelColor(68, 68).alpha(), 200);
}

TEST_F(MeasureIconViewTest, AnUnknownMeasureStaysEmpty) {
    for (const QString measure : {QString(), QStringLiteral("Quantitative"), QStringLiteral("clarity")}) {
        MeasureIconView view(measure, Qt::black);
        EXPECT_FALSE(view.hasIcon());
        EXPECT_FALSE(inkBounds(transparentGrab(view, 1)).isValid()) << measure.toStdString();
    }
}

TEST_F(MeasureIconViewTest, Gallery) {
    for (const auto& [measure, icon] : GlyphMarkData::icons()) {
        MeasureIconView view(measure, QuorrinBrand::measureColor(measure).light);
        // At 4×, on white, so the strokes' joins show.
        QImage image = transparentGrab(view, 4);
        QImage onWhite(image.size(), QImage::Format_ARGB32_Premultiplied);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, [&] {
            image.setDevicePixelRatio(1);
            return image;
        }());
        QLabel label;
        label.setPixmap(QPixmap::fromImage(onWhite));
        label.resize(onWhite.size());
        saveGallery(&label, QStringLiteral("glyph"), QStringLiteral("icon-") + measure);
    }
}

} // namespace
