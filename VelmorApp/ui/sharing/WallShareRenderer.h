#pragma once

#include "analysis/PatternLabelCatalog.h"
#include "core/TileCanvas.h"
#include "recaps/MilestoneStore.h"
#include "recaps/WeeklyRecapComputer.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// Every image that leaves the application when a day, a week or a milestone is shared: the day wall
// as a still PNG and an animated GIF, the weekly and milestone PNGs (1080 × 1350) and the three link
// preview cards (1200 × 630). Each entry point draws into a fresh canvas, writes the file into the
// temporary folder under a new name and returns its absolute path, or throws WallShareRendererError.
// No state is kept between calls; any thread. The drawing itself is in WallShareDrawing.h.
namespace WallShareRenderer {

// What a day-wall image shows.
struct WallComposition {
    QList<TileCanvas::Tile> tiles; // wall order
    QString dateText;              // the header's day line as the caller words it
    std::optional<QImage> wordmark;
    PatternLabelCatalog::PatternCode pattern;
    std::optional<QString> subtitleOverride; // replaces the pattern's subtitle (empty counts)
    std::optional<QString> displayName;
    std::optional<QString> landingURLDisplay; // the share link, host and path
};

// A failed image: domain "WallShareRenderer", the product's code and its description (what()).
class WallShareRendererError : public std::runtime_error {
public:
    WallShareRendererError(int code, const QString& description);
    static QString domain() { return QStringLiteral("WallShareRenderer"); }
    int code() const { return code_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    int code_;
};

// Canvas sizes of the products.
inline constexpr int portraitWidth = 1080;
inline constexpr int portraitHeight = 1350;
inline constexpr int cardWidth = 1200;
inline constexpr int cardHeight = 630;
inline constexpr int gifFrameCount = 90;

// Entry points: the absolute path of the written file.
QString renderStaticImage(const WallComposition& composition, int width, int height,
                          const QString& filenameSuffix);
// `progress` (on the rendering thread) gets 0, 1/90 ... 89/90 after each frame, then 1.0 once the
// file is complete.
QString renderGIF(const WallComposition& composition, const std::function<void(double)>& progress = {});
// The wordmark is accepted and not drawn (the footer shows the brand icon).
QString renderWeeklyRecapPNG(const WeeklyRecap& recap, const std::optional<QImage>& wordmark = std::nullopt);
QString renderMilestonePNG(const PendingMilestone& milestone, const QString& dateText,
                           const std::optional<QImage>& wordmark = std::nullopt,
                           const std::optional<QList<TileCanvas::Tile>>& wallTiles = std::nullopt);
QString renderDailyOGCard(const WallComposition& composition);
QString renderWeeklyOGCard(const WeeklyRecap& recap);
QString renderMilestoneOGCard(const PendingMilestone& milestone,
                              const std::optional<QList<TileCanvas::Tile>>& wallTiles = std::nullopt);

// The pictures of the PNG products, as the entry points draw them (they throw the canvas error).
QImage paintStaticImage(const WallComposition& composition, int width, int height);
QImage paintWeeklyRecap(const WeeklyRecap& recap);
QImage paintMilestone(const PendingMilestone& milestone, const QString& dateText,
                      const std::optional<QList<TileCanvas::Tile>>& wallTiles);
QImage paintDailyOGCard(const WallComposition& composition);
QImage paintWeeklyOGCard(const WeeklyRecap& recap);
QImage paintMilestoneOGCard(const PendingMilestone& milestone,
                            const std::optional<QList<TileCanvas::Tile>>& wallTiles);
// One frame of the animated wall as it is encoded: drawn at t = index / 15 s over the background.
QImage paintGIFFrame(const WallComposition& composition, int index);

// Seams for tests; production leaves them unset.
namespace Testing {
struct Hooks {
    std::function<QString()> folder;     // the output folder; QDir::tempPath() when unset
    std::function<QString()> uniquePart; // the 8 characters of a name; a fresh UUID's when unset
    // True makes the step that would throw `code` fail: a canvas (11, 20 ... 70) or a frame (12).
    std::function<bool(int code)> fails;
    // Replaces the looked-up brand icon (nullopt inside: no icon).
    std::optional<std::optional<QImage>> brandIcon;
};
void install(Hooks hooks);
void reset();
} // namespace Testing

} // namespace WallShareRenderer
