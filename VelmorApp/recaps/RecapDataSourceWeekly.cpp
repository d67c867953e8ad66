// The weekly recap: seven days, compared with the seven before them.

#include "RecapDataSource.h"

#include "core/DailyTileView.h"

#include <QDate>

namespace RecapDataSource {
namespace detail {
TileCanvas::Tile tileFor(const Database::PromptRow& row,
                         const QMap<std::int64_t, Database::PromptScoreRecord>& records,
                         const QMap<QString, int>& usage);
} // namespace detail

namespace {

QList<TileCanvas::Tile> litOnly(const QList<TileCanvas::Tile>& tiles) {
    QList<TileCanvas::Tile> lit;
    for (const TileCanvas::Tile& tile : tiles)
        if (std::holds_alternative<TileRenderState::ScoredLit>(tile.state.value))
            lit.append(tile);
    return lit;
}

} // namespace

QStringList sevenISODates(const QString& endingISO) {
    const auto end = parseISO(endingISO);
    if (!end)
        return {};
    QStringList dates;
    for (int offset = -6; offset <= 0; ++offset) {
        const QDate day = end->date().addDays(offset);
        if (day.isValid())
            dates << day.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return dates;
}

QString dateOffset(const QString& isoDate, int byDays) {
    const auto start = parseISO(isoDate);
    if (!start)
        return isoDate;
    const QDate day = start->date().addDays(byDays);
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : isoDate;
}

WeeklyDayCell weeklyDayCell(const QString& isoDate, const QList<TileCanvas::Tile>& tiles) {
    const QList<TileCanvas::Tile> lit = litOnly(tiles);
    WeeklyDayCell cell{isoDate, std::nullopt, lit.size()};
    if (!lit.isEmpty())
        cell.shares = PatternLabelCatalog::shares(lit);
    return cell;
}

RecapInsights::Weekly weekly(const QString& endingISO, Database& database) {
    RecapInsights::Weekly out;
    const QStringList dates = sevenISODates(endingISO);
    const QMap<QString, int> usage = database.measureUsageCounts(7);
    QMap<QString, Database::AnalysisRow> analyses;
    for (const Database::AnalysisRow& row : database.recentAnalyses(60))
        analyses.insert(row.date, row);

    QMap<QString, QList<Database::PromptRow>> promptsByDate;
    QMap<QString, std::optional<qint64>> bestByDate;
    QList<TileCanvas::Tile> weekTiles;
    QList<WeeklyDayCell> cells;
    qint64 totalPrompts = 0, activeDays = 0;
    for (const QString& date : dates) {
        const QList<Database::PromptRow> rows = database.unassistedPromptsChronological(date);
        promptsByDate.insert(date, rows);
        std::optional<qint64> best;
        if (const auto analysis = analyses.constFind(date);
            analysis != analyses.cend() && analysis->promptCallback)
            best = analysis->promptCallback->promptId;
        bestByDate.insert(date, best);
        const auto records = rows.isEmpty() ? QMap<std::int64_t, Database::PromptScoreRecord>()
                                            : database.unassistedScoreRecords(date);
        QList<TileCanvas::Tile> tiles;
        for (const Database::PromptRow& row : rows)
            tiles.append(detail::tileFor(row, records, usage));
        weekTiles.append(tiles);
        cells.append(weeklyDayCell(date, tiles));
        totalPrompts += rows.size();
        if (!rows.isEmpty())
            ++activeDays;
        out.dayBlocks.append({formatISO(date, QStringLiteral("EEE")).toUpper(),
                              formatISO(date, QStringLiteral("d")), rows.size(), tiles, rows.isEmpty()});
    }

    const PatternLabelCatalog::PatternCode code = PatternLabelCatalog::resolve(weekTiles);
    const QMap<QString, double> shares =
        PatternLabelCatalog::shares(weekTiles).value_or(QMap<QString, double>());
    const QString dominant = dominantDimension(shares).value_or(QStringLiteral("breadth_of_approach"));
    const qint64 dominantShare = shares.contains(dominant) ? roundedPercent(shares.value(dominant)) : 0;
    const QMap<QString, qint64> counts = countLeadDimensions(weekTiles);
    qint64 total = 0;
    for (qint64 count : counts)
        total += count;

    // The prior week: only its lit tiles matter.
    const QString priorEnd = dateOffset(dates.isEmpty() ? endingISO : dates.first(), -1);
    QList<TileCanvas::Tile> priorLit;
    QList<WeeklyDayCell> priorCells;
    for (const QString& date : sevenISODates(priorEnd)) {
        const QList<Database::PromptRow> rows = database.unassistedPromptsChronological(date);
        const auto records = rows.isEmpty() ? QMap<std::int64_t, Database::PromptScoreRecord>()
                                            : database.unassistedScoreRecords(date);
        QList<TileCanvas::Tile> lit;
        for (const Database::PromptRow& row : rows) {
            const TileCanvas::Tile tile = detail::tileFor(row, records, usage);
            if (std::holds_alternative<TileRenderState::ScoredLit>(tile.state.value))
                lit.append(tile);
        }
        priorLit.append(lit);
        priorCells.append(weeklyDayCell(date, lit));
    }
    // Both sides of a delta count lit tiles, so an unchanged week shows 0.
    std::optional<QMap<QString, double>> priorShares;
    if (!priorLit.isEmpty()) {
        const QMap<QString, qint64> priorCounts = countLeadDimensions(priorLit);
        QMap<QString, double> fractions;
        for (auto it = priorCounts.cbegin(); it != priorCounts.cend(); ++it)
            fractions.insert(it.key(),
                             static_cast<double>(it.value()) / static_cast<double>(priorLit.size()));
        priorShares = fractions;
    }

    out.lenses = buildLensSummaries(counts, total, priorShares, false, database);
    const auto shiftAndHighlights = WeeklyRecapComputer::shiftAndHighlights(cells, priorCells);
    out.shift = shiftAndHighlights.shift;
    out.highlights = shiftAndHighlights.highlights;

    out.headline.code = code;
    out.headline.label = PatternLabelCatalog::label(code);
    out.headline.kicker = code.kind == PatternLabelCatalog::PatternCode::Kind::stillResolving
                              ? QStringLiteral("STILL RESOLVING")
                              : QStringLiteral("THIS WEEK'S THINKING");
    out.headline.dominantDimension = dominant;
    out.headline.dominantSharePercent = dominantShare;
    out.headline.dominantLensSummary = QStringLiteral("led with ") + RecapInsights::shortName(dominant);
    out.headline.observation = weeklyHeadlineObservation(code, dominant, total);

    out.detailLookup = makeDetailLookup(dates, promptsByDate, bestByDate, database);
    out.carryForward = weeklyCarryForward(out.lenses);
    out.rewriteOpportunityLine = rewriteOpportunityLine(database.weakPromptCount(dates, 2));

    out.headerTitle = QStringLiteral("A week of your thinking");
    out.headerRangeLabel = weeklyRangeLabel(dates);
    out.headerMeta = weeklyHeaderMeta(totalPrompts, activeDays);
    out.weekEndingISO = dates.isEmpty() ? endingISO : dates.last();
    return out;
}

} // namespace RecapDataSource
