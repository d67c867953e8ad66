#pragma once

#include "analysis/PatternLabelCatalog.h"
#include "recaps/RecapInsights.h"
#include "store/Database.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Builds the recap snapshots from the store, and writes every text in them. Nothing is cached: each
// call reads the store afresh. Runs on the caller's thread; store reads go through its queue.
// Overloads that take `now` are the same functions with the clock given.
namespace RecapDataSource {

// Today's recap (or any day's) as the "today" page shows it.
RecapInsights::Daily daily(const QString& isoDate, Database& database);
RecapInsights::Daily daily(const QString& isoDate, Database& database, const QDateTime& now);

// The seven days ending on `endingISO`, compared with the seven before them.
RecapInsights::Weekly weekly(const QString& endingISO, Database& database);

// Shared by both builders.
QMap<QString, qint64> countLeadDimensions(const QList<TileCanvas::Tile>& tiles);
std::optional<QString> dominantDimension(const QMap<QString, double>& shares);
QList<RecapInsights::LensSummary> buildLensSummaries(const QMap<QString, qint64>& counts, qint64 total,
                                                     const std::optional<QMap<QString, double>>& priorShares,
                                                     bool isDaily, Database& database);
RecapInsights::DetailLookup makeDetailLookup(const QStringList& dates,
                                             const QMap<QString, QList<Database::PromptRow>>& promptsByDate,
                                             const QMap<QString, std::optional<qint64>>& bestByDate,
                                             Database& database);
// Any whole percent above 0 is at least 1; halves round away from zero.
qint64 roundedPercent(double fraction);

// Week dates.
QStringList sevenISODates(const QString& endingISO);    // oldest first; empty when it does not parse
QString dateOffset(const QString& isoDate, int byDays); // the input when it does not parse
WeeklyDayCell weeklyDayCell(const QString& isoDate, const QList<TileCanvas::Tile>& tiles);

// Texts. Fixed English; only the dates in the header lines follow the system locale.
QString lensObservation(const QString& dim, RecapInsights::LensRole role, bool isDaily, qint64 count);
std::optional<QString> lensNextMove(const QString& dim, RecapInsights::LensRole role, bool isDaily);
QString dailyHeadlineObservation(const PatternLabelCatalog::PatternCode& code, const QString& dominant,
                                 qint64 total);
QString dailyHeadlineObservation(const PatternLabelCatalog::PatternCode& code, const QString& dominant,
                                 qint64 total, const QDateTime& now);
QString weeklyHeadlineObservation(const PatternLabelCatalog::PatternCode& code, const QString& dominant,
                                  qint64 total);
QString standoutSubtitle(const QString& lens);
RecapInsights::CarryForward dailyCarryForward(const QString& dominant);
RecapInsights::CarryForward weeklyCarryForward(const QList<RecapInsights::LensSummary>& lenses);
QString dailyHeaderMeta(const QString& isoDate, qint64 totalPrompts);
QString weeklyHeaderMeta(qint64 totalPrompts, qint64 activeDays);
QString weeklyRangeLabel(const QStringList& dates);
std::optional<QString> rewriteOpportunityLine(qint64 weakCount, const QString& chord);

// "yyyy-MM-dd" in the current time zone: the start of that local day, none when it does not parse.
std::optional<QDateTime> parseISO(const QString& isoDate);
// The day formatted with a date pattern ("EEEE", "EEE", "MMM d", "d") in the system locale; empty
// when the key does not parse.
QString formatISO(const QString& isoDate, const QString& format);

} // namespace RecapDataSource
