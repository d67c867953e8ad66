#include "ShareTestSupport.h"

#include "ui/sharing/ShareText.h"

#include "support/GalleryCheck.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

// Texts follow the system's locale and time zone; the goldens are drawn in one of each. Set before
// main, so before the first read of either.
const bool fixedLocale = [] {
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("TZ", "UTC");
    return true;
}();

QString goldenFolder() {
    return QStringLiteral(SHARE_GOLDEN_DIR);
}

// The golden pixels on a glyph's edge: strong contrast within one pixel, inside a text's band.
bool onEdge(const QImage& golden, int x, int y) {
    const QColor centre = golden.pixelColor(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= golden.width() || ny >= golden.height())
                continue;
            const QColor n = golden.pixelColor(nx, ny);
            if (std::abs(n.red() - centre.red()) + std::abs(n.green() - centre.green()) +
                    std::abs(n.blue() - centre.blue()) >
                24)
                return true;
        }
    return false;
}

} // namespace

ScopedShareHooks::ScopedShareHooks(WallShareRenderer::Testing::Hooks hooks) {
    Q_UNUSED(fixedLocale);
    folder_ = dir_.path();
    if (!hooks.folder) {
        const QString folder = folder_;
        hooks.folder = [folder] { return folder; };
    }
    WallShareRenderer::Testing::install(std::move(hooks));
}

ScopedShareHooks::~ScopedShareHooks() {
    WallShareRenderer::Testing::reset();
}

QStringList ScopedShareHooks::entries() const {
    return QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QColor over(const QColor& color, double alpha, const QColor& background) {
    auto mix = [alpha](int c, int b) { return int(std::lround(c * alpha + b * (1 - alpha))); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

bool sameColor(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

QImage saveSharePicture(const std::function<QImage()>& paint, const QString& product, const QString& name) {
    std::vector<PaintedText> texts;
    ShareText::Testing::setRunRecorder([&texts](const QString& text, const QRectF& box, const QColor& color) {
        texts.push_back({text, text, box, color});
    });
    const QImage image = paint();
    ShareText::Testing::setRunRecorder({});
    const QString picture = product + QLatin1Char('-') + name;
    const QString path = galleryPicturePath(QStringLiteral("share"), picture);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    reportGalleryCheck(inspectGalleryTexts(texts, image, QStringLiteral("share"), picture));
    return image;
}

::testing::AssertionResult matchesGolden(const QImage& actual, const QString& name) {
    const QString path = goldenFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    const QImage image = actual.convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariable("PONDREL_UPDATE_GOLDENS") == QLatin1String("1")) {
        QDir().mkpath(goldenFolder());
        if (!image.save(path))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (golden.isNull())
        return ::testing::AssertionFailure()
               << "no golden " << path.toStdString() << " (PONDREL_UPDATE_GOLDENS=1 writes it)";
    if (golden.size() != image.size())
        return ::testing::AssertionFailure() << "size " << image.width() << "x" << image.height()
                                             << ", golden " << golden.width() << "x" << golden.height();
    int edgeDifferences = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor a = image.pixelColor(x, y);
            const QColor g = golden.pixelColor(x, y);
            if (sameColor(a, g, 2))
                continue;
            if (!onEdge(golden, x, y))
                return ::testing::AssertionFailure()
                       << name.toStdString() << ": pixel (" << x << ", " << y << ") is "
                       << describe(a).toStdString() << ", golden " << describe(g).toStdString();
            ++edgeDifferences;
        }
    // Glyph edges may move a little between builds; a moved layout would differ far more.
    const int allowed = image.width() * image.height() / 200;
    if (edgeDifferences > allowed)
        return ::testing::AssertionFailure() << name.toStdString() << ": " << edgeDifferences
                                             << " edge pixels differ (at most " << allowed << ")";
    return ::testing::AssertionSuccess();
}

WallShareRenderer::WallComposition dayOf(int count, PatternLabelCatalog::PatternCode::Kind pattern) {
    WallShareRenderer::WallComposition composition = ShareRenderTestRunner::makeDailyComposition();
    composition.tiles = ShareRenderTestRunner::makeDailyTiles(count);
    composition.pattern = PatternLabelCatalog::PatternCode::of(pattern);
    return composition;
}

PendingMilestone milestoneOf(const MilestoneKind& kind) {
    return PendingMilestone{kind, QStringLiteral("2026-06-18"),
                            kind.shortCode() + QStringLiteral("-2026-06-18")};
}

void ShareTest::SetUp() {
    UiTest::SetUp();
    Config::shared().setShareDisplayName(QStringLiteral("Rowan"));
}

void ShareTest::TearDown() {
    Config::shared().setShareDisplayName(std::nullopt);
    WallShareRenderer::Testing::reset();
    UiTest::TearDown();
}
