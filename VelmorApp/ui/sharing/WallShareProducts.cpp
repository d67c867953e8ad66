#include "ui/sharing/ShareText.h"
#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallShareOutput.h"

#include "ui/design/QuorrinBrand.h"

#include "core/Config.h"

#include <QPainter>

namespace WallShareRenderer {

WallShareRendererError::WallShareRendererError(int code, const QString& description)
    : std::runtime_error(description.toStdString()), code_(code) {}

namespace {

using Output::Product;

const Product staticWall{"quorrin-wall-",
                         20,
                         22,
                         23,
                         "Failed to allocate static PNG CGContext",
                         "CGImageDestinationCreateWithURL(png) returned nil",
                         "CGImageDestinationFinalize(png) returned false"};
const Product milestoneImage{"quorrin-milestone-",
                             30,
                             31,
                             32,
                             "Failed to allocate milestone CGContext",
                             "Failed to encode milestone PNG",
                             "CGImageDestinationFinalize(milestone) failed"};
const Product weeklyImage{
    "quorrin-weekly-",           40, 41, 42, "weekly CGContext alloc failed", "weekly PNG encode failed",
    "weekly PNG finalize failed"};
const Product dailyCard{"quorrin-og-daily-",
                        50,
                        51,
                        52,
                        "Daily OG CGContext alloc failed",
                        "OG card PNG encode setup failed",
                        "OG card PNG finalize failed"};
const Product weeklyCard{"quorrin-og-weekly-",
                         60,
                         61,
                         62,
                         "Weekly OG CGContext alloc failed",
                         "OG card PNG encode setup failed",
                         "OG card PNG finalize failed"};
const Product milestoneCard{"quorrin-og-milestone-",
                            70,
                            71,
                            72,
                            "Milestone OG CGContext alloc failed",
                            "OG card PNG encode setup failed",
                            "OG card PNG finalize failed"};

const QString pngSuffix = QStringLiteral(".png");
const QString cardSuffix = QStringLiteral(".og.png");

bool hasTiles(const std::optional<QList<TileCanvas::Tile>>& tiles) {
    return tiles && !tiles->isEmpty();
}

} // namespace

// Pictures.

QImage paintStaticImage(const WallComposition& composition, int width, int height) {
    QImage image = Output::canvas(width, height, staticWall);
    QPainter painter(&image);
    Output::prepare(painter);
    ShareCache cache;
    fillPortraitBackground(painter, width, height);
    drawHeaderLine(painter, headerText(composition.displayName, composition.dateText));
    const int n = int(composition.tiles.size());
    if (n > 0) {
        // Every tile in its final look: the still stands for the end of the reveal, however long the wall.
        const TileGrid grid = frameGrid(width, height, n);
        for (int i = 0; i < n; ++i)
            drawFinalTile(painter, grid.tile(i), composition.tiles[i].state, 1, &cache);
    }
    drawPatternPill(painter, width, height, composition.pattern, composition.subtitleOverride, 1, cache);
    drawLegend(painter, width, height, 1);
    drawFooter(painter, width, height, 1);
    return image;
}

QImage paintWeeklyRecap(const WeeklyRecap& recap) {
    const int w = portraitWidth, h = portraitHeight;
    QImage image = Output::canvas(w, h, weeklyImage);
    QPainter painter(&image);
    Output::prepare(painter);
    ShareCache cache;
    fillPortraitBackground(painter, w, h);
    drawHeaderLine(painter, headerText(Config::shared().shareDisplayName(),
                                       formatWeekRange(recap.weekStartISO, recap.weekEndISO)));
    drawMiniWallStrip(painter, w, h, recap);
    const double pillBottom = drawWeeklyPill(painter, w, h, recap, cache);
    const ShareText::Line statistics(weeklyStatistics(recap), ShareText::font(22),
                                     QuorrinBrand::textMuted().light, 0.4);
    statistics.draw(painter, (w - statistics.width()) / 2, pillBottom + 18);
    drawFooter(painter, w, h, 1);
    return image;
}

QImage paintMilestone(const PendingMilestone& milestone, const QString& dateText,
                      const std::optional<QList<TileCanvas::Tile>>& wallTiles) {
    const int w = portraitWidth, h = portraitHeight;
    QImage image = Output::canvas(w, h, milestoneImage);
    QPainter painter(&image);
    Output::prepare(painter);
    ShareCache cache;
    fillPortraitBackground(painter, w, h);
    drawHeaderLine(painter, headerText(std::nullopt, dateText));
    if (hasTiles(wallTiles))
        drawStaticWall(painter, *wallTiles, QRectF(72, 122, 936, 1088), &cache);
    drawMilestonePill(painter, w, h, milestone, 1, cache);
    drawFooter(painter, w, h, 1);
    return image;
}

QImage paintDailyOGCard(const WallComposition& composition) {
    QImage image = Output::canvas(cardWidth, cardHeight, dailyCard);
    QPainter painter(&image);
    Output::prepare(painter);
    ShareCache cache;
    fillCardBackground(painter, cardWidth, cardHeight);
    drawDailyOGTextColumn(painter, cardWidth, cardHeight, composition);
    drawDailyOGWallColumn(painter, cardWidth, cardHeight, composition, cache);
    return image;
}

QImage paintWeeklyOGCard(const WeeklyRecap& recap) {
    QImage image = Output::canvas(cardWidth, cardHeight, weeklyCard);
    QPainter painter(&image);
    Output::prepare(painter);
    fillCardBackground(painter, cardWidth, cardHeight);
    drawWeeklyOGBrandStrip(painter, cardWidth, cardHeight, recap);
    drawWeeklyOGMuralBand(painter, cardWidth, cardHeight, recap);
    drawWeeklyOGFooterRow(painter, cardWidth, cardHeight, recap);
    return image;
}

QImage paintMilestoneOGCard(const PendingMilestone& milestone,
                            const std::optional<QList<TileCanvas::Tile>>& wallTiles) {
    QImage image = Output::canvas(cardWidth, cardHeight, milestoneCard);
    QPainter painter(&image);
    Output::prepare(painter);
    ShareCache cache;
    fillCardBackground(painter, cardWidth, cardHeight);
    if (hasTiles(wallTiles))
        drawStaticWall(painter, *wallTiles, QRectF(0, 0, cardWidth, cardHeight), &cache);
    drawMilestonePill(painter, cardWidth, cardHeight, milestone, 1, cache);
    return image;
}

// Files.

QString renderStaticImage(const WallComposition& composition, int width, int height,
                          const QString& filenameSuffix) {
    return Output::writePNG(paintStaticImage(composition, width, height), staticWall, filenameSuffix);
}

QString renderWeeklyRecapPNG(const WeeklyRecap& recap, const std::optional<QImage>& wordmark) {
    Q_UNUSED(wordmark);
    return Output::writePNG(paintWeeklyRecap(recap), weeklyImage, pngSuffix);
}

QString renderMilestonePNG(const PendingMilestone& milestone, const QString& dateText,
                           const std::optional<QImage>& wordmark,
                           const std::optional<QList<TileCanvas::Tile>>& wallTiles) {
    Q_UNUSED(wordmark);
    return Output::writePNG(paintMilestone(milestone, dateText, wallTiles), milestoneImage, pngSuffix);
}

QString renderDailyOGCard(const WallComposition& composition) {
    return Output::writePNG(paintDailyOGCard(composition), dailyCard, cardSuffix);
}

QString renderWeeklyOGCard(const WeeklyRecap& recap) {
    return Output::writePNG(paintWeeklyOGCard(recap), weeklyCard, cardSuffix);
}

QString renderMilestoneOGCard(const PendingMilestone& milestone,
                              const std::optional<QList<TileCanvas::Tile>>& wallTiles) {
    return Output::writePNG(paintMilestoneOGCard(milestone, wallTiles), milestoneCard, cardSuffix);
}

} // namespace WallShareRenderer
