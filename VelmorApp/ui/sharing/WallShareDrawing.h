#pragma once

#include "ui/sharing/ShareCache.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QColor>
#include <QLocale>
#include <QRectF>

#include <array>

class QPainter;

// The pieces the share images are drawn from, on a QPainter over an image of one pixel a point with
// the origin at the top left: a "top" is a distance from the top edge. Colour tokens resolve in the
// light appearance whatever the desktop shows, since every image has the same light backgrounds.
// Routines keep no state and draw only into the painter given (one caller per canvas); a shape's
// shadow is blurred once per ShareShadows, so the 90 frames of a GIF share one.
namespace WallShareRenderer {

// Palette, each made once.
QColor pendingFill();
QColor pendingStroke();
QColor scoredNeutralFill();
double scoreAlpha(int score); // the score clamped to 1 ... 5
QColor pillBackground();
QColor pillKickerColor();
QColor milestoneKickerColor();
QColor frameBackground(); // sRGB 244, 246, 250
// The brand mark: looked up once (see brandIconCandidates); none when nothing decodes.
std::optional<QImage> brandIcon();
// The files tried after the compiled-in artwork, in order: "brain-color@2x.png", then
// "brain-color.png", each in `programFolder`/../../Resources, `workingFolder`/Resources and
// `workingFolder`/packages/desktop/Resources.
QStringList brandIconCandidates(const QString& programFolder, const QString& workingFolder);
std::optional<QImage> loadBrandIcon(const std::optional<QImage>& bundled, const QStringList& candidates);
// The product's landing page in display form (host and path), and the cards' line: it + " →".
QString landingPageDisplay();

// A colour with its alpha replaced (clamped to 0 ... 1).
QColor withAlpha(QColor color, double alpha);

// Reveal plan of the animated wall.
struct Plan {
    int tileCount = 0;
    QList<TileRenderState> states;
    double stepInterval = 4.7; // seconds between two tiles' starts
};
// Up to 108 tiles the step is max(4.7 / N, 0.05) s; from 109 on it shrinks so that the last tile is
// final in the GIF's last frame (t = 89/15 s).
Plan buildPlan(const QList<TileCanvas::Tile>& tiles);

enum class TilePhase { hidden, pendingFadeIn, pendingHold, resolving, final };
struct TileMoment {
    TilePhase phase = TilePhase::hidden;
    double progress = 0;
};
TileMoment tileMoment(double t, int tileIdx, const Plan& plan);

// A square grid of tiles laid out from the top left.
struct TileGrid {
    double side = 0;
    int columns = 1;
    int rows = 0;
    double gap = 4;
    double left = 0;
    double top = 0;
    double width() const { return columns * side + (columns - 1) * gap; }
    double height() const { return rows * side + std::max(rows - 1, 0) * gap; }
    QRectF tile(int index) const;
};
// The day wall of a portrait frame (and of the still image): sides 110 ... 16 px.
TileGrid frameGrid(int w, int h, int tileCount);
// The milestone images' wall inside `region`: sides 64 ... 6 px, centred.
TileGrid staticWallGrid(const QRectF& region, int tileCount);
// The daily card's wall column: sides 64 ... 24 px, gap 6.
TileGrid dailyCardGrid(int w, int h, int tileCount);
// A day's mini block: tiles of at least 2 px in an inset of 6, gap 2.
TileGrid miniBlockGrid(const QRectF& block, int tileCount);
// Tiles per lens, in the order breadth, information, task, quantitative, adding up to `n`.
std::array<int, 4> miniBlockCounts(qint64 n, const std::optional<QMap<QString, double>>& shares);
const std::array<QString, 4>& blockLensOrder();

// Tiles.
// With a cache, the tiles are copied from its rasters (walls of equal tiles, animations).
void drawTile(QPainter& painter, const QRectF& rect, double t, int tileIdx, const Plan& plan,
              ShareCache* cache = nullptr);
void drawFinalTile(QPainter& painter, const QRectF& rect, const TileRenderState& state, double alpha = 1,
                   ShareCache* cache = nullptr);
void drawStaticWall(QPainter& painter, const QList<TileCanvas::Tile>& tiles, const QRectF& region,
                    ShareCache* cache = nullptr);

// Portrait pieces.
QString headerText(const std::optional<QString>& displayName, const QString& text);
void drawHeaderLine(QPainter& painter, const QString& text, double alpha = 1);
void drawFrame(QPainter& painter, int w, int h, double t, const Plan& plan,
               const WallComposition& composition, ShareCache& cache);
void drawPatternPill(QPainter& painter, int w, int h, const PatternLabelCatalog::PatternCode& pattern,
                     const std::optional<QString>& subtitleOverride, double opacity, ShareCache& cache);
void drawLegend(QPainter& painter, int w, int h, double opacity);
void drawFooter(QPainter& painter, int w, int h, double opacity);

// Daily card.
void drawDailyOGTextColumn(QPainter& painter, int w, int h, const WallComposition& composition);
void drawDailyOGWallColumn(QPainter& painter, int w, int h, const WallComposition& composition,
                           ShareCache& cache);

// Week pieces.
QString formatWeekRange(const QString& start, const QString& end, const QLocale& locale = QLocale::system());
QString weeklyStatistics(const WeeklyRecap& recap);
void drawWeeklyMiniBlock(QPainter& painter, const QRectF& rect, const WeeklyDayCell& day);
void drawMiniWallStrip(QPainter& painter, int w, int h, const WeeklyRecap& recap);
// Returns the pill's bottom edge (a top).
double drawWeeklyPill(QPainter& painter, int w, int h, const WeeklyRecap& recap, ShareCache& cache);
void drawWeeklyOGBrandStrip(QPainter& painter, int w, int h, const WeeklyRecap& recap);
void drawWeeklyOGMuralBand(QPainter& painter, int w, int h, const WeeklyRecap& recap);
void drawWeeklyOGFooterRow(QPainter& painter, int w, int h, const WeeklyRecap& recap);

// Milestones.
void drawMilestonePill(QPainter& painter, int w, int h, const PendingMilestone& milestone, double opacity,
                       ShareCache& cache);

// Backgrounds.
void fillPortraitBackground(QPainter& painter, int w, int h);
void fillCardBackground(QPainter& painter, int w, int h);

} // namespace WallShareRenderer
