#include "DayKeys.h"

#include "Platform/foundation/Iso8601.h"

namespace Analyzer {
namespace {

// Formatted by hand: no locale may change the digits, the calendar or the width.
QString dayKey(const QDate& day) {
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QDate localDay(const QDateTime& instant, const QTimeZone& timeZone) {
    // A zone Qt cannot load (a broken TZ setting) falls back to the C library's local time,
    // which still gives a real day rather than an invalid date.
    return (timeZone.isValid() ? instant.toTimeZone(timeZone) : instant.toLocalTime()).date();
}

} // namespace

QString todayISODate(const QDateTime& now, const QTimeZone& timeZone) {
    return dayKey(localDay(now, timeZone));
}

QString yesterdayISODate(const QDateTime& now, const QTimeZone& timeZone) {
    // One calendar day back, not 86,400 s: across a daylight-saving change a fixed length would
    // land two days back (or on the same day).
    const QDate today = localDay(now, timeZone);
    const QDate yesterday = today.addDays(-1);
    return dayKey(yesterday.isValid() ? yesterday : today);
}

QString scoringISODate(const QString& ts, const QTimeZone& timeZone, const QDateTime& now) {
    std::optional<QDateTime> instant = Iso8601::velmor().date(ts);
    if (!instant)
        instant = Iso8601::standard().date(ts);
    return dayKey(localDay(instant.value_or(now), timeZone));
}

QString todayISODate() {
    return todayISODate(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
}

QString yesterdayISODate() {
    return yesterdayISODate(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
}

QString scoringISODate(const QString& ts, const QTimeZone& timeZone) {
    return scoringISODate(ts, timeZone, QDateTime::currentDateTimeUtc());
}

} // namespace Analyzer
