#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// How long the user pauses capture: "15m", "1h" or "today" (until the next local midnight).
enum class PauseDuration { fifteenMinutes, oneHour, today };

QString toString(PauseDuration duration);
// Exactly one of the three raw values; anything else gives none.
std::optional<PauseDuration> pauseDurationFromString(const QString& raw);

// When a pause started at `from` ends: 900 s or 3600 s later, or for `today` the start of the next
// local calendar day (so a day with a clock change is not 86,400 s long).
QDateTime endDate(PauseDuration duration, const QDateTime& from);
// "midnight" for `today`; otherwise the end time in the locale's short time format.
QString shortLabel(PauseDuration duration, const QDateTime& from, const QLocale& locale = QLocale::system());
