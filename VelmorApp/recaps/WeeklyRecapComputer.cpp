#include "WeeklyRecapComputer.h"

#include "store/Database.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace WeeklyRecapComputer {
namespace {

const QStringList& dimensions() {
    static const QStringList order{QStringLiteral("breadth_of_approach"),
                                   QStringLiteral("information_management"),
                                   QStringLiteral("task_management"), QStringLiteral("quantitative")};
    return order;
}

std::optional<QDate> parseISO(const QString& key) {
    if (key.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString formatISO(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 roundAway(double value) {
    return static_cast<qint64>(std::round(value));
}

WeeklyShiftAnnotation shiftRule(const WeightedShares& current, const WeightedShares& prior) {
    if (current.totalTiles == 0 || prior.totalTiles == 0)
        return WeeklyShiftAnnotation::firstWeek();
    qint64 best = 0;
    QString bestDim;
    for (const QString& dim : dimensions()) {
        const qint64 delta = roundAway((current.shares.value(dim, 0) - prior.shares.value(dim, 0)) * 100.0);
        if (delta > best) {
            best = delta;
            bestDim = dim;
        }
    }
    if (best > 4)
        return WeeklyShiftAnnotation::increase(bestDim, best);
    return WeeklyShiftAnnotation::steady();
}

PatternLabelCatalog::PatternCode resolveWeeklyPattern(const QMap<QString, double>& weekShares,
                                                      qint64 totalTiles) {
    using PatternLabelCatalog::PatternCode;
    if (totalTiles < 60)
        return PatternCode::of(PatternCode::Kind::lowVolume);
    QList<TileCanvas::Tile> tiles;
    std::int64_t nextId = -1;
    for (const QString& dim : dimensions()) {
        const qint64 count = roundAway(weekShares.value(dim, 0) * static_cast<double>(totalTiles));
        for (qint64 i = 0; i < count; ++i)
            tiles.append({nextId--, TileRenderState::scoredLit(dim, 3 + static_cast<int>(i % 3))});
    }
    return PatternLabelCatalog::resolve(tiles);
}

} // namespace

WeightedShares weightedShares(const QList<WeeklyDayCell>& cells) {
    QMap<QString, double> weight;
    qint64 total = 0;
    for (const WeeklyDayCell& cell : cells) {
        if (!cell.shares || cell.scoredTileCount <= 0)
            continue;
        for (const QString& dim : dimensions())
            weight[dim] += cell.shares->value(dim, 0) * static_cast<double>(cell.scoredTileCount);
        total += cell.scoredTileCount;
    }
    double sum = 0;
    for (const QString& dim : dimensions())
        sum += weight.value(dim, 0);
    WeightedShares out;
    for (const QString& dim : dimensions())
        out.shares.insert(dim, sum > 0 ? weight.value(dim, 0) / sum : 0.0);
    out.totalTiles = total;
    return out;
}

WeeklyHighlights computeHighlights(const QList<WeeklyDayCell>& cells) {
    WeeklyHighlights out;
    for (const WeeklyDayCell& cell : cells)
        if (cell.scoredTileCount > 0 &&
            (!out.mostPromptsDay || cell.scoredTileCount > out.mostPromptsDay->count))
            out.mostPromptsDay = WeeklyHighlights::MostPrompts{cell.isoDate, cell.scoredTileCount};

    std::optional<double> smallestSpread;
    for (const WeeklyDayCell& cell : cells) {
        if (!cell.shares)
            continue;
        double high = cell.shares->value(dimensions().first(), 0), low = high;
        for (const QString& dim : dimensions()) {
            high = std::max(high, cell.shares->value(dim, 0));
            low = std::min(low, cell.shares->value(dim, 0));
        }
        if (!smallestSpread || high - low < *smallestSpread) {
            smallestSpread = high - low;
            out.mostVariedDay = cell.isoDate;
        }
    }

    for (const WeeklyDayCell& cell : cells) {
        if (!cell.shares)
            continue;
        for (const QString& dim : dimensions()) {
            const double share = cell.shares->value(dim, 0);
            if (share > 0 && (!out.peakDimensionDay || share > out.peakDimensionDay->share))
                out.peakDimensionDay = WeeklyHighlights::PeakDimension{cell.isoDate, dim, share};
        }
    }
    return out;
}

ShiftAndHighlights shiftAndHighlights(const QList<WeeklyDayCell>& cells,
                                      const QList<WeeklyDayCell>& priorCells) {
    return {shiftRule(weightedShares(cells), weightedShares(priorCells)), computeHighlights(cells)};
}

std::optional<WeeklyRecap> compute(const QString& weekEndingISO, Database& database, const QDateTime& now) {
    const auto last = parseISO(weekEndingISO);
    if (!last)
        return std::nullopt;
    const QDate first = last->addDays(-6);
    const QDate priorFirst = last->addDays(-13);
    const QString priorFirstKey = formatISO(priorFirst);
    const QString priorLastKey = formatISO(last->addDays(-7));

    // The mixes reach back to the previous week's first day, so any week compares with a whole week.
    const QDate today = now.toTimeZone(QTimeZone::systemTimeZone()).date();
    const int daysBack = static_cast<int>(std::max<qint64>(14, priorFirst.daysTo(today)));
    QMap<QString, QMap<QString, double>> mixes;
    for (const Database::DayDimShares& day : database.dailyDimShares(daysBack))
        mixes.insert(day.date, day.shares);

    QList<WeeklyDayCell> cells;
    for (int offset = 0; offset < 7; ++offset) {
        const QString key = formatISO(first.addDays(offset));
        WeeklyDayCell cell{key, std::nullopt, database.scoredLitPromptCount(key)};
        if (mixes.contains(key))
            cell.shares = mixes.value(key);
        cells.append(cell);
    }
    const WeightedShares week = weightedShares(cells);
    if (week.totalTiles <= 0)
        return std::nullopt;

    QList<WeeklyDayCell> priorCells;
    for (auto it = mixes.cbegin(); it != mixes.cend(); ++it)
        if (it.key() >= priorFirstKey && it.key() <= priorLastKey)
            priorCells.append({it.key(), it.value(), database.scoredLitPromptCount(it.key())});

    WeeklyRecap recap;
    recap.weekStartISO = formatISO(first);
    recap.weekEndISO = weekEndingISO;
    recap.dailyCells = cells;
    recap.weekShares = week.shares;
    recap.totalScoredTiles = week.totalTiles;
    recap.weeklyPattern = resolveWeeklyPattern(week.shares, week.totalTiles);
    recap.shift = shiftRule(week, weightedShares(priorCells));
    recap.highlights = computeHighlights(cells);
    return recap;
}

std::optional<WeeklyRecap> compute(const QString& weekEndingISO) {
    return compute(weekEndingISO, Database::shared(), QDateTime::currentDateTimeUtc());
}

std::optional<QString> mostRecentCompletedWeekEndingISO(const QDateTime& now) {
    const QDate today = now.toTimeZone(QTimeZone::systemTimeZone()).date();
    if (!today.isValid())
        return std::nullopt;
    const int weekday = today.dayOfWeek(); // Monday 1 ... Sunday 7
    return formatISO(today.addDays(weekday == 7 ? -7 : -weekday));
}

} // namespace WeeklyRecapComputer

WeeklyRecap::PublicSlice WeeklyRecap::publicSlice() const {
    PublicSlice slice;
    for (const WeeklyDayCell& cell : dailyCells)
        slice.cells.append({cell.isoDate, cell.scoredTileCount, cell.shares});
    switch (shift.kind) {
    case WeeklyShiftAnnotation::Kind::increase:
        slice.shift = {QStringLiteral("increase"), shift.dim, shift.deltaPP};
        break;
    case WeeklyShiftAnnotation::Kind::steady:
        slice.shift = {QStringLiteral("steady"), std::nullopt, std::nullopt};
        break;
    case WeeklyShiftAnnotation::Kind::firstWeek:
        slice.shift = {QStringLiteral("firstWeek"), std::nullopt, std::nullopt};
        break;
    }
    slice.highlights = highlights;
    return slice;
}
