#pragma once

#include "analysis/PatternLabelCatalog.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class Database;

// One day of a week: its lens mix (none when the store has none for it) and its scored tiles.
struct WeeklyDayCell {
    QString isoDate;
    std::optional<QMap<QString, double>> shares;
    qint64 scoredTileCount = 0;
};

struct WeeklyHighlights {
    struct MostPrompts {
        QString isoDate;
        qint64 count = 0;
        bool operator==(const MostPrompts&) const = default;
    };
    struct PeakDimension {
        QString isoDate;
        QString dim;
        double share = 0;
        bool operator==(const PeakDimension&) const = default;
    };
    std::optional<MostPrompts> mostPromptsDay;
    std::optional<QString> mostVariedDay;
    std::optional<PeakDimension> peakDimensionDay;
};

// The week-over-week change of the lens mix.
struct WeeklyShiftAnnotation {
    enum class Kind { increase, steady, firstWeek };
    Kind kind = Kind::firstWeek;
    QString dim;        // increase only
    qint64 deltaPP = 0; // increase only, 5 or more

    static WeeklyShiftAnnotation increase(const QString& dim, qint64 deltaPP) {
        return {Kind::increase, dim, deltaPP};
    }
    static WeeklyShiftAnnotation steady() { return {Kind::steady, {}, 0}; }
    static WeeklyShiftAnnotation firstWeek() { return {Kind::firstWeek, {}, 0}; }

    bool operator==(const WeeklyShiftAnnotation& other) const {
        return kind == other.kind &&
               (kind != Kind::increase || (dim == other.dim && deltaPP == other.deltaPP));
    }
};

// The shareable summary of one week; it holds no prompt text.
struct WeeklyRecap {
    struct DailyCellLite {
        QString isoDate;
        qint64 scoredTileCount = 0;
        std::optional<QMap<QString, double>> shares;
    };
    struct ShiftLite {
        QString kind; // "increase", "steady", "firstWeek"
        std::optional<QString> dim;
        std::optional<qint64> deltaPP;
    };
    using HighlightsLite = WeeklyHighlights;
    struct PublicSlice {
        QList<DailyCellLite> cells;
        ShiftLite shift;
        HighlightsLite highlights;
    };

    QString weekStartISO;
    QString weekEndISO; // as the caller passed it
    QList<WeeklyDayCell> dailyCells;
    PatternLabelCatalog::PatternCode weeklyPattern;
    QMap<QString, double> weekShares; // all four lens keys
    qint64 totalScoredTiles = 0;
    WeeklyShiftAnnotation shift;
    WeeklyHighlights highlights;

    PublicSlice publicSlice() const;
};

// Stateless: each call reads the store afresh. Loops over lenses run, and ties go, in the order
// breadth_of_approach, information_management, task_management, quantitative.
namespace WeeklyRecapComputer {

// The seven days ending on `weekEndingISO` (any weekday); none when the key does not parse or no
// day of the week has a counted scored tile. `now` decides how far back the lens mixes are read.
std::optional<WeeklyRecap> compute(const QString& weekEndingISO, Database& database, const QDateTime& now);
std::optional<WeeklyRecap> compute(const QString& weekEndingISO); // the shared store, the current time

// The last Sunday strictly before the local day of `now`.
std::optional<QString> mostRecentCompletedWeekEndingISO(const QDateTime& now);

struct WeightedShares {
    QMap<QString, double> shares;
    qint64 totalTiles = 0;
};
WeightedShares weightedShares(const QList<WeeklyDayCell>& cells);
WeeklyHighlights computeHighlights(const QList<WeeklyDayCell>& cells);

struct ShiftAndHighlights {
    WeeklyShiftAnnotation shift;
    WeeklyHighlights highlights;
};
ShiftAndHighlights shiftAndHighlights(const QList<WeeklyDayCell>& cells,
                                      const QList<WeeklyDayCell>& priorCells);

} // namespace WeeklyRecapComputer
