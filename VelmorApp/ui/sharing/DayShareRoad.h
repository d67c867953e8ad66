#pragma once

#include "analysis/PatternLabelCatalog.h"
#include "core/TileCanvas.h"
#include "ui/sharing/ShareServices.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The road of one shared day, from the expanded wall and from the popover alike: the cohort
// context on a worker; back on the main thread the day's link, the composition and the preview
// card; on a worker again the share page's post (never awaited) and the still wall, 1080 × 1350;
// then the caption. `done` runs on the main thread with the outcome; the caller shows it (or not,
// when its view has gone).
namespace DayShareRoad {

struct Request {
    QList<TileCanvas::Tile> tiles;
    QString isoDate;   // the day shared, "yyyy-MM-dd"
    QString dateText;  // the image's date line
    QString dateLabel; // the payload's date label
    std::optional<QImage> wordmark;
    PatternLabelCatalog::PatternCode pattern;
    // When set, the worker logs "<prefix>: artifact=<file name>, hopping to main".
    QString artefactLogPrefix;
};

struct Outcome {
    std::optional<QString> artefact; // the still wall's file
    std::optional<QString> failure;  // why the still wall was not drawn
    std::optional<QString> caption;
    std::optional<QUrl> link;
};

// The day's share page (the configured base, the install id, the day), none when it does not parse.
std::optional<QUrl> landingURL(const ShareServices& services, const QString& isoDate);

// The daily preview card as base64, none on a failure (logged "expand-share: OG image render
// failed: ..."). Main thread.
std::optional<QString> renderOGImageBase64(const WallShareRenderer::WallComposition& composition);

void run(Request request, const ShareServices& services, std::function<void(const Outcome&)> done);

} // namespace DayShareRoad
