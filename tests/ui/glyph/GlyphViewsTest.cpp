// The glyph as it is drawn: docked and standalone, with and without a compositor, light and dark; and
// the gallery's pictures of it over a chat app's composer.
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/PromptWidgetController.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int zoom = 4;

// The glyph of one look, in a window built with or without a compositor.
class Glyph {
public:
    enum class Look { docked, standalone, standaloneHover };

    Glyph(Look look, bool compositor) {
        windowing->compositor = compositor;
        PromptWidgetController::Environment env;
        env.clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
        env.defaults = &defaults;
        env.inputMonitor = &monitor;
        env.screens = std::make_shared<FixedScreenGeometry>(
            std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1}});
        env.windowing = windowing;
        env.mouseLocation = [] { return QPointF(985, 125); };
        controller = std::make_unique<PromptWidgetController>(env);
        FocusedPromptField field;
        field.bundleID = QStringLiteral("com.anthropic.claudefordesktop");
        field.frame = QRectF(400, 100, 600, 80);
        if (look != Look::docked) {
            field.trailingAction = QRectF(950, 110, 30, 30);
            field.usesStandaloneGlyph = true;
            field.standaloneGlyphGap = 6;
        }
        controller->update(field);
        if (look == Look::standaloneHover) {
            QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
            QCoreApplication::sendEvent(controller->glyphRoot(), &enter);
        }
        settleUi();
    }

    GlyphPanel& panel() { return controller->panel(); }

    // The window's pixels at `zoom` device pixels a point, transparent where it paints nothing.
    QImage pixels() {
        QImage image(panel().size() * zoom, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(zoom);
        image.fill(Qt::transparent);
        panel().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Without a compositor the window is cut to its mask.
        if (!panel().compositing()) {
            QImage cut(image.size(), QImage::Format_ARGB32_Premultiplied);
            cut.setDevicePixelRatio(zoom);
            cut.fill(Qt::transparent);
            QPainter p(&cut);
            p.setClipRegion(panel().mask());
            p.drawImage(0, 0, image);
        }
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    UserDefaults defaults;
    FakeGlobalInputMonitor monitor;
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    std::unique_ptr<PromptWidgetController> controller;
};

// Composite over a chat app's composer: a field with its border and a line of text, 4× as large.
QImage overComposer(const QImage& glyph, bool dark, QPoint glyphAt, double fieldWidth) {
    const QColor page = dark ? QColor(0x1f, 0x1f, 0x22) : QColor(0xf7, 0xf7, 0xf8);
    const QColor field = dark ? QColor(0x2c, 0x2c, 0x31) : Qt::white;
    const QColor line = dark ? QColor(0x55, 0x55, 0x5c) : QColor(0xd4, 0xd4, 0xd8);
    QImage scene(QSize(160, 110) * zoom, QImage::Format_ARGB32_Premultiplied);
    scene.setDevicePixelRatio(zoom);
    scene.fill(page);
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line, 1));
    p.setBrush(field);
    p.drawRoundedRect(QRectF(10.5, 60.5, fieldWidth, 40), 10, 10);
    p.fillRect(QRectF(22, 76, 70, 6), line);
    p.drawImage(glyphAt, glyph);
    return scene;
}

void save(const QImage& image, const QString& name) {
    // Saved at the zoom, so the picture shows the glyph's detail.
    QImage unscaled = image;
    unscaled.setDevicePixelRatio(1);
    QLabel view;
    view.setPixmap(QPixmap::fromImage(unscaled));
    view.resize(unscaled.size());
    saveGallery(&view, QStringLiteral("glyph"), name);
}

class GlyphViews : public UiTest {};

TEST_F(GlyphViews, TheDockedDiscCarriesThePrimaryMarkAndAShadowOnlyWithACompositor) {
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "compositor" : "no compositor");
        Glyph glyph(Glyph::Look::docked, compositor);
        const QImage image = glyph.pixels();
        const int m = compositor ? 14 * zoom : 0;
        const QColor surface = QuorrinBrand::surface().light;
        // The disc: surface near its rim, the mark in the primary colour in its middle.
        EXPECT_COLOR_NEAR(pixel(image, m + 15 * zoom, m + 2 * zoom), surface);
        EXPECT_GT(countPixelsNear(image.copy(m + 6 * zoom, m + 6 * zoom, 18 * zoom, 18 * zoom),
                                  QuorrinBrand::primary().light, 40),
                  150);
        // Its corners are not drawn (with a compositor only the shadow's faint tail lies there).
        EXPECT_LT(pixel(image, m + 1, m + 1).alpha(), compositor ? 8 : 1);
        // The shadow falls in the margin below the disc, only with a compositor.
        if (compositor) {
            const QColor below = pixel(image, m + 15 * zoom, m + 31 * zoom);
            EXPECT_GT(below.alpha(), 5);
            EXPECT_LT(below.alpha(), 120);
            EXPECT_LT(pixel(image, 0, 0).alpha(), 8) << "the shadow is round like the disc";
        }
    }
}

TEST_F(GlyphViews, TheStandaloneGlyphIsAGreyMarkWithoutADiscUnlessHoveredOrWithoutACompositor) {
    {
        Glyph glyph(Glyph::Look::standalone, true);
        const QImage image = glyph.pixels();
        const int m = 14 * zoom;
        EXPECT_LT(pixel(image, m + 15 * zoom, m + 2 * zoom).alpha(), 8) << "no visible disc";
        EXPECT_EQ(pixel(image, m + 15 * zoom, m + 33 * zoom).alpha(), 0) << "no shadow";
        EXPECT_GT(countPixelsNear(image, QuorrinBrand::gray500().light, 40), 150);
        EXPECT_EQ(countPixelsNear(image, QuorrinBrand::primary().light, 20), 0);
    }
    {
        Glyph glyph(Glyph::Look::standaloneHover, true);
        const QImage image = glyph.pixels();
        const int m = 14 * zoom;
        EXPECT_COLOR_NEAR(pixel(image, m + 15 * zoom, m + 2 * zoom), QuorrinBrand::primarySoft().light);
        EXPECT_GT(countPixelsNear(image, QuorrinBrand::dark().light, 40), 150);
    }
    {
        // No compositor: the window's own backing makes an opaque surface disc.
        Glyph glyph(Glyph::Look::standalone, false);
        const QImage image = glyph.pixels();
        EXPECT_COLOR_NEAR(pixel(image, 15 * zoom, 2 * zoom), QuorrinBrand::surface().light);
        EXPECT_EQ(pixel(image, 15 * zoom, 2 * zoom).alpha(), 255);
    }
}

TEST_F(GlyphViews, DarkAppearanceResolvesTheDiscAndTheMark) {
    switchTo(true);
    Glyph glyph(Glyph::Look::docked, true);
    const QImage image = glyph.pixels();
    const int m = 14 * zoom;
    EXPECT_COLOR_NEAR(pixel(image, m + 15 * zoom, m + 2 * zoom), QuorrinBrand::surface().dark);
    EXPECT_GT(countPixelsNear(image, QuorrinBrand::primary().dark, 40), 150);
}

TEST_F(GlyphViews, Gallery) {
    const struct {
        const char* name;
        Glyph::Look look;
        bool compositor;
    } looks[] = {{"docked", Glyph::Look::docked, false},
                 {"docked-shadow", Glyph::Look::docked, true},
                 {"standalone", Glyph::Look::standalone, true},
                 {"standalone-hover", Glyph::Look::standaloneHover, true}};
    for (bool dark : {false, true}) {
        resetUiSettings();
        switchAppearance(dark);
        for (const auto& look : looks) {
            Glyph glyph(look.look, look.compositor);
            const int m = look.compositor ? 14 : 0;
            // Docked: above the composer's top-right; standalone: beside it, level with its button.
            const bool docked = look.look == Glyph::Look::docked;
            const QPoint at = docked ? QPoint(120 - m, 22 - m) : QPoint(122 - m, 65 - m);
            save(overComposer(glyph.pixels(), dark, at, docked ? 140 : 106),
                 QString::fromLatin1(look.name) +
                     (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
    }
    resetUiSettings();
}

} // namespace
