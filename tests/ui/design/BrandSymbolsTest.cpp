#include "DesignTestSupport.h"

#include "ui/design/BrandSymbols.h"
#include "ui/design/QuorrinBrand.h"

#include "support/AdwaitaIconTheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>

#include <map>

namespace {

// Drawn against Adwaita, pinned for each test.
class Symbols : public ::testing::Test {
protected:
    AdwaitaIconTheme theme;
};

// The SVG icons Adwaita ships, by name: a row must name one of them exactly, not something the
// theme lookup reaches only by dropping dash parts.
QSet<QString> adwaitaSvgNames() {
    QSet<QString> names;
    QDirIterator it(QStringLiteral("/usr/share/icons/Adwaita"), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.insert(QFileInfo(it.next()).completeBaseName());
    return names;
}

struct Coverage {
    int opaque = 0;
    int painted = 0;
    int wrongColour = 0;
    int maxAlpha = 0;
    QRect bounds;
};

Coverage inspect(const QImage& image, const QColor& tint) {
    Coverage c;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QColor p = plain.pixelColor(x, y);
            if (p.alpha() == 0)
                continue;
            ++c.painted;
            c.maxAlpha = std::max(c.maxAlpha, p.alpha());
            c.bounds |= QRect(x, y, 1, 1);
            if (p.alpha() == 255)
                ++c.opaque;
            // Unpremultiplying faint edge pixels loses precision; judge the colour where it shows.
            if (p.alpha() >= 96 &&
                !near(QColor(p.red(), p.green(), p.blue()), QColor(tint.red(), tint.green(), tint.blue()), 2))
                ++c.wrongColour;
        }
    return c;
}

TEST_F(Symbols, EveryRowIsAnAdwaitaIconPaintedAsASilhouetteInTheTint) {
    const QSet<QString> shipped = adwaitaSvgNames();
    ASSERT_FALSE(shipped.isEmpty()) << "adwaita-icon-theme is not installed";
    const QStringList names = BrandSymbols::names();
    // Every symbol the windows name.
    for (const char* used : {"square.grid.3x3", "calendar", "flask", "chart.bar", "list.bullet",
                             "wand.and.sparkles", "gearshape", "text.bubble", "chevron.up", "pencil",
                             "square.and.arrow.up", "pause.circle", "xmark.circle", "magnifyingglass"})
        EXPECT_TRUE(names.contains(QLatin1String(used))) << used;
    EXPECT_EQ(BrandSymbols::iconName(QStringLiteral("pencil")), QStringLiteral("document-edit-symbolic"));
    EXPECT_EQ(BrandSymbols::iconName(QStringLiteral("square.and.arrow.up")),
              QStringLiteral("document-send-symbolic"));

    const QColor tints[] = {lightOf(QuorrinBrand::primary()), darkOf(QuorrinBrand::textOnLight()),
                            QColor(Qt::white)};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto icon = BrandSymbols::iconName(name);
        ASSERT_TRUE(icon);
        EXPECT_TRUE(shipped.contains(*icon)) << icon->toStdString();
        EXPECT_TRUE(BrandSymbols::has(name));
        // Large enough that every icon has solid pixels (a 16-pixel grid of dots is all edges).
        for (const QColor& tint : tints) {
            const auto image = BrandSymbols::image(name, tint, 32);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size(), QSize(32, 32));
            const Coverage c = inspect(*image, tint);
            EXPECT_GE(c.opaque, 20) << "too little of the icon is solid";
            EXPECT_LT(c.painted, 32 * 32 * 3 / 4) << "a silhouette leaves the background clear";
            EXPECT_EQ(c.wrongColour, 0) << "painted pixels take the tint, nothing of the icon's own colour";
        }
    }
}

struct SizeCase {
    double pointSize;
    qreal ratio;
    int pixels;
};

TEST_F(Symbols, PixelSizeFollowsPointSizeAndRatioAndTheIconFillsIt) {
    const QColor tint = lightOf(QuorrinBrand::slateNavy());
    const auto reference = BrandSymbols::image(QStringLiteral("gearshape"), tint, 16, 1.0);
    ASSERT_TRUE(reference);
    const QRect base = inspect(*reference, tint).bounds;
    for (const SizeCase& s : {SizeCase{16, 1.0, 16}, SizeCase{16, 2.0, 32}, SizeCase{11, 1.5, 17},
                              SizeCase{22, 1.0, 22}, SizeCase{10, 1.0, 10}}) {
        SCOPED_TRACE(testing::Message() << s.pointSize << "pt @" << s.ratio);
        const auto image = BrandSymbols::image(QStringLiteral("gearshape"), tint, s.pointSize, s.ratio);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(s.pixels, s.pixels));
        EXPECT_DOUBLE_EQ(image->devicePixelRatio(), s.ratio);
        // Drawn at the size asked for, not a small picture left in a corner of a big canvas.
        const double scale = double(s.pixels) / 16;
        const QRect bounds = inspect(*image, tint).bounds;
        EXPECT_NEAR(bounds.width(), base.width() * scale, 1.5 + scale);
        EXPECT_NEAR(bounds.center().x(), s.pixels / 2.0, 1.5 + scale);
    }
}

TEST_F(Symbols, ATranslucentTintKeepsItsAlpha) {
    QColor tint = lightOf(QuorrinBrand::slateNavy());
    tint.setAlphaF(0.4);
    const auto image = BrandSymbols::image(QStringLiteral("pause.circle"), tint, 24);
    ASSERT_TRUE(image);
    const Coverage c = inspect(*image, tint);
    EXPECT_GT(c.painted, 0);
    EXPECT_NEAR(c.maxAlpha, 102, 2);
}

TEST_F(Symbols, UnknownNamesAndBadSizesGiveNoImage) {
    const QColor tint(Qt::black);
    for (const char* name : {"not.a.symbol", "", "Pencil", "pencil "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(BrandSymbols::iconName(QLatin1String(name)));
        EXPECT_FALSE(BrandSymbols::has(QLatin1String(name)));
        EXPECT_FALSE(BrandSymbols::image(QLatin1String(name), tint, 16));
    }
    for (double size : {0.0, -4.0, std::nan("")})
        EXPECT_FALSE(BrandSymbols::image(QStringLiteral("pencil"), tint, size));
    EXPECT_FALSE(BrandSymbols::image(QStringLiteral("pencil"), tint, 16, 0));
}

// Pixel for pixel (the silhouettes' alpha, in one tint).
bool sameImage(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(Symbols, WhereTheDesktopHasNoThemeOrItLacksTheIconTheProgramsOwnCopyIsDrawn) {
    const QColor tint = lightOf(QuorrinBrand::slateNavy());
    std::map<QString, QImage> adwaita;
    for (const QString& name : BrandSymbols::names()) {
        const auto image = BrandSymbols::image(name, tint, 24);
        ASSERT_TRUE(image) << name.toStdString();
        adwaita[name] = *image;
    }
    const QStringList paths = QIcon::themeSearchPaths();
    struct Desktop {
        const char* what;
        QString theme;
        QStringList searchPaths;
    };
    for (const Desktop& desktop : {Desktop{"a theme that is not installed", "pondrel-no-such-theme", paths},
                                   Desktop{"no theme set, no icon folders", QString(), QStringList()},
                                   Desktop{"hicolor alone", "hicolor", paths}}) {
        SCOPED_TRACE(desktop.what);
        QIcon::setThemeSearchPaths(desktop.searchPaths);
        QIcon::setThemeName(desktop.theme);
        for (const QString& name : BrandSymbols::names()) {
            SCOPED_TRACE(name.toStdString());
            const auto path = BrandSymbols::builtInPath(name);
            ASSERT_TRUE(path);
            EXPECT_TRUE(QFile::exists(*path)) << path->toStdString();
            EXPECT_TRUE(BrandSymbols::has(name));
            const auto image = BrandSymbols::image(name, tint, 24);
            ASSERT_TRUE(image) << "a blank where the symbol belongs";
            // The copy is Adwaita's own icon.
            EXPECT_TRUE(sameImage(*image, adwaita[name]));
        }
    }
    EXPECT_FALSE(BrandSymbols::builtInPath(QStringLiteral("not.a.symbol")));
}

TEST_F(Symbols, AThemeTheDesktopSetsWinsWhereItHasTheIcon) {
    // A theme of one icon: the gear drawn as a full square.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString theme = folder.path() + QStringLiteral("/pondrel-square");
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/scalable/emblems")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=pondrel-square\nDirectories=scalable/emblems\n\n"
                "[scalable/emblems]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QFile gear(theme + QStringLiteral("/scalable/emblems/emblem-system-symbolic.svg"));
    ASSERT_TRUE(gear.open(QIODevice::WriteOnly));
    gear.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
               R"(<rect width="16" height="16" fill="#2e3436"/></svg>)");
    gear.close();
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << folder.path());
    QIcon::setThemeName(QStringLiteral("pondrel-square"));

    const QColor tint = lightOf(QuorrinBrand::primary());
    const auto square = BrandSymbols::image(QStringLiteral("gearshape"), tint, 24);
    ASSERT_TRUE(square);
    EXPECT_EQ(inspect(*square, tint).opaque, 24 * 24) << "the theme's gear, not the program's";
    // The theme lacks the pencil: the program's copy fills in.
    const auto pencil = BrandSymbols::image(QStringLiteral("pencil"), tint, 24);
    ASSERT_TRUE(pencil);
    const Coverage c = inspect(*pencil, tint);
    EXPECT_GE(c.opaque, 20);
    EXPECT_LT(c.painted, 24 * 24 * 3 / 4);
}

// Every row in a light and a dark tint on its background, for people to look at.
TEST_F(Symbols, GallerySheet) {
    QWidget sheet;
    auto* grid = new QGridLayout(&sheet);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const struct {
        QColor background;
        QColor tint;
        QColor text;
    } sides[] = {
        {lightOf(QuorrinBrand::gray50()), lightOf(QuorrinBrand::slateNavy()),
         lightOf(QuorrinBrand::textMuted())},
        {darkOf(QuorrinBrand::gray50()), darkOf(QuorrinBrand::slateNavy()),
         darkOf(QuorrinBrand::textMuted())},
    };
    const QStringList names = BrandSymbols::names();
    for (int side = 0; side < 2; ++side) {
        auto* panel = new QWidget;
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, sides[side].background);
        palette.setColor(QPalette::WindowText, sides[side].text);
        panel->setPalette(palette);
        auto* cells = new QGridLayout(panel);
        cells->setContentsMargins(16, 16, 16, 16);
        cells->setHorizontalSpacing(12);
        cells->setVerticalSpacing(8);
        for (int i = 0; i < names.size(); ++i) {
            auto* icon = new QLabel;
            const auto image = BrandSymbols::image(names[i], sides[side].tint, 20, 2.0);
            if (image)
                icon->setPixmap(QPixmap::fromImage(*image));
            else
                icon->setText(QStringLiteral("?"));
            icon->setFixedSize(24, 24);
            icon->setAlignment(Qt::AlignCenter);
            auto* label = new QLabel(names[i] + QStringLiteral("  ") + *BrandSymbols::iconName(names[i]));
            label->setFont(QuorrinBrand::systemFont(11));
            cells->addWidget(icon, i / 2, (i % 2) * 2);
            cells->addWidget(label, i / 2, (i % 2) * 2 + 1);
        }
        grid->addWidget(panel, 0, side);
    }
    sheet.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(grabImage(&sheet).isNull());
    saveGallery(&sheet, QStringLiteral("symbols"));
}

} // namespace
