// The day arithmetic of every day-scoped query: day keys, their strict form, and the instants that
// bound a local day.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"

#include <QDate>

namespace {

const QString dayKeyFormat = QStringLiteral("yyyy-MM-dd");

std::optional<QDate> parseDayKey(const QString& text) {
    const QDate date = QDate::fromString(text, dayKeyFormat);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QString Database::HistoryDateFormatter::string(const QDateTime& instant) const {
    // Format strings use the C locale: ASCII digits whatever the user's locale.
    return instant.toTimeZone(timeZone_).date().toString(dayKeyFormat);
}

std::optional<QDateTime> Database::HistoryDateFormatter::date(const QString& key) const {
    const auto day = parseDayKey(key);
    if (!day)
        return std::nullopt;
    // startOfDay also covers days whose midnight a clock change skips.
    const QDateTime start = day->startOfDay(timeZone_);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

Database::HistoryDateFormatter Database::historyDateFormatter(const QTimeZone& timeZone) {
    return HistoryDateFormatter(timeZone);
}

std::optional<Database::DayBounds> Database::localDayBounds(const QString& isoDate,
                                                            const QTimeZone& timeZone) {
    const auto start = historyDateFormatter(timeZone).date(isoDate);
    if (!start)
        return std::nullopt;
    // The next day's first instant, not the start plus 24 hours: days of 23 and 25 hours are covered
    // exactly, and a day that begins after a skipped midnight still ends at the next midnight.
    const QDateTime end = start->toTimeZone(timeZone).date().addDays(1).startOfDay(timeZone);
    if (!end.isValid())
        return std::nullopt;
    return DayBounds{Iso8601::velmor().string(*start), Iso8601::velmor().string(end)};
}

bool Database::isStrictHistoryISODate(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const char c = bytes[i];
        if (i == 4 || i == 7 ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    const auto date = parseDayKey(text);
    return date && date->toString(dayKeyFormat) == text;
}

QTimeZone Database::currentTimeZone() {
    return QTimeZone::systemTimeZone();
}

QString Database::dateString(const QDateTime& from, const QTimeZone& timeZone) {
    return historyDateFormatter(timeZone).string(from);
}

QString Database::todayKey() const {
    return dateString(now_(), currentTimeZone());
}

std::optional<Database::DayBounds> Database::todayBounds() const {
    return localDayBounds(todayKey(), currentTimeZone());
}

std::optional<QString> Database::windowStartISO(int daysBack) const {
    const QTimeZone zone = currentTimeZone();
    const QString startKey = dateString(now_().toTimeZone(zone).addDays(-daysBack), zone);
    const auto bounds = localDayBounds(startKey, zone);
    if (!bounds)
        return std::nullopt;
    return bounds->startISO;
}
