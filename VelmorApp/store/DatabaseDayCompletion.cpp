#include "Database.h"

#include "Statement.h"

// Whether a past day's analysis is final: an analysis made while the day was still going on
// (on demand, in the afternoon) saw only part of it and must be made again once the day has ended.
bool Database::hasAnalysisCompletedAfterDay(const QString& date) {
    const std::optional<DayBounds> bounds = localDayBounds(date, currentTimeZone());
    if (!bounds)
        return false;
    return readOnQueue(false, [&](sqlite3* handle) {
        // A restored day came from the account, which only ever holds finished days.
        Statement read(handle, "SELECT 1 FROM daily_analyses WHERE date = ? AND tip IS NOT NULL "
                               "AND (rubric_version = 'synced' OR created_at >= ?) LIMIT 1;");
        read.bindText(1, date).bindText(2, bounds->endISO);
        return read.nextRow();
    });
}
