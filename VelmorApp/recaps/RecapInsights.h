#pragma once

#include "analysis/PatternLabelCatalog.h"
#include "core/TileCanvas.h"
#include "core/TileDetailPopover.h"
#include "recaps/WeeklyRecapComputer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The immutable snapshots that travel from the recap data sources to the recap pages. Every text
// in them is finished display text; the pages only lay it out.
namespace RecapInsights {

enum class LensRole { strongest, present, growingEdge };
QString toString(LensRole role);
std::optional<LensRole> lensRoleFromString(const QString& raw); // exact, case-sensitive

struct LensSummary {
    QString dimension;
    QString displayName;
    LensRole role = LensRole::present;
    qint64 promptCount = 0;
    qint64 sharePercent = 0;
    std::optional<qint64> deltaPP;
    QString observation;
    std::optional<QString> example;
    std::optional<QString> examplePrompt;
    std::optional<QString> nextMove;
};

struct StandoutCallout {
    qint64 promptId = 0;
    QString dominantDimension;
    QString title;
    QString subtitle;
};

struct DayBlock {
    QString weekdayShort;
    QString dateShort;
    qint64 promptCount = 0;
    QList<TileCanvas::Tile> tiles;
    bool isOffDay = false;
};

struct PatternHeadline {
    PatternLabelCatalog::PatternCode code;
    std::optional<QString> label;
    QString kicker;
    QString dominantDimension;
    qint64 dominantSharePercent = 0;
    QString dominantLensSummary;
    QString observation;
};

struct CarryForward {
    QString label;
    QString body;
    QString accentDimension;
};

using DetailLookup = std::function<std::optional<TileDetailPopover::Detail>(qint64 promptId)>;

struct Daily {
    QString headerTitle;
    QString headerMeta;
    QList<TileCanvas::Tile> wallTiles;
    std::optional<qint64> standoutPromptId;
    bool partialDay = false;
    PatternHeadline headline;
    std::optional<StandoutCallout> standout;
    QList<LensSummary> lenses;
    CarryForward carryForward;
    DetailLookup detailLookup;
    QString isoDate;
};

struct Weekly {
    QString headerTitle;
    QString headerRangeLabel;
    QString headerMeta;
    QList<DayBlock> dayBlocks;
    PatternHeadline headline;
    WeeklyShiftAnnotation shift;
    WeeklyHighlights highlights;
    std::optional<QString> rewriteOpportunityLine;
    QList<LensSummary> lenses;
    CarryForward carryForward;
    DetailLookup detailLookup;
    QString weekEndingISO;
};

// Lens key to display name ("Strategic quantitative reasoning") and to the lower-case name used in
// running text ("quantitative reasoning"); any other text unchanged. Pure, any thread.
QString displayName(const QString& dimension);
QString shortName(const QString& dimension);

} // namespace RecapInsights
