#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Day keys: "yyyy-MM-dd" of a Gregorian calendar day, ASCII digits whatever the user's locale.
// Nothing is cached, so a change of the system time zone counts from the next call. Callable from
// any thread; never fail.
namespace Analyzer {

// The current day, and the calendar day before it, in the system time zone.
QString todayISODate();
QString yesterdayISODate();

// The day, in `timeZone`, that contains a stored prompt's time stamp (with or without fractional
// seconds). A stamp that does not parse counts as now.
QString scoringISODate(const QString& ts, const QTimeZone& timeZone);

// The same at a given instant, for callers and tests that bring their own clock.
QString todayISODate(const QDateTime& now, const QTimeZone& timeZone);
QString yesterdayISODate(const QDateTime& now, const QTimeZone& timeZone);
QString scoringISODate(const QString& ts, const QTimeZone& timeZone, const QDateTime& now);

} // namespace Analyzer
