#include "DesignTestSupport.h"

#include "ui/design/QuorrinBrand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

using namespace QuorrinBrand;

TEST(BrandArtwork, TheMarkAndTheWordmarkLoadAtDoubleResolution) {
    struct Case {
        const char* name;
        QSizeF size;
    } cases[] = {{"brain-color", {64, 64}}, {"wordmark", {121, 28}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = bundleImage(QString::fromLatin1(c.name));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->devicePixelRatio(), 2.0);
        EXPECT_EQ(image->deviceIndependentSize(), c.size);
        EXPECT_TRUE(image->hasAlphaChannel());
        EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0); // transparent around the art
    }
}

TEST(BrandArtwork, TheMarkHoldsTheFourLensColoursAndTheWordmarkThePrimary) {
    const QImage mark = *bundleImage(QStringLiteral("brain-color"));
    for (const BrandColor* lens : {&purple(), &teal(), &pink(), &coral()}) {
        SCOPED_TRACE(lens->light.name().toStdString());
        EXPECT_GT(countPixelsNear(mark, lens->light, 6), 200);
    }
    // One lens a quarter: purple top left, teal bottom left, pink top right, coral bottom right.
    const int half = mark.width() / 2;
    EXPECT_GT(countPixelsNear(mark.copy(0, 0, half, half), purple().light, 6), 200);
    EXPECT_GT(countPixelsNear(mark.copy(0, half, half, half), teal().light, 6), 200);
    EXPECT_GT(countPixelsNear(mark.copy(half, 0, half, half), pink().light, 6), 200);
    EXPECT_GT(countPixelsNear(mark.copy(half, half, half, half), coral().light, 6), 200);

    const QImage word = *bundleImage(QStringLiteral("wordmark"));
    EXPECT_GT(countPixelsNear(word, primary().light, 6), 500);
    EXPECT_EQ(countPixelsNear(word, purple().light, 6), 0);
}

TEST(BrandArtwork, Gallery) {
    const auto build = [] {
        auto panel = std::make_unique<QWidget>();
        setAdaptiveColors(panel.get(), surface(), std::nullopt);
        auto* row = new QHBoxLayout(panel.get());
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(20);
        for (const auto& [name, height] : {std::pair{"brain-color", 24}, std::pair{"brain-color", 64},
                                           std::pair{"wordmark", 14}, std::pair{"wordmark", 24}}) {
            const QImage image = *bundleImage(QString::fromLatin1(name));
            auto* view = new QLabel;
            const QSizeF logical = image.deviceIndependentSize();
            const QSize shown(int(logical.width() * height / logical.height()), height);
            QPixmap pixmap =
                QPixmap::fromImage(image.scaled(shown * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(2);
            view->setPixmap(pixmap);
            row->addWidget(view, 0, Qt::AlignVCenter);
        }
        panel->resize(panel->sizeHint());
        return panel;
    };
    saveGalleryVariants(build, QStringLiteral("design"), QStringLiteral("artwork"));
}

} // namespace
