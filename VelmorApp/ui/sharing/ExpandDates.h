#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The expanded wall's day keys and date texts: "yyyy-MM-dd" in the Gregorian calendar of the current
// time zone, texts in the user's locale. Pure but for the locale and the time zone.
namespace ExpandDates {

std::optional<QDate> parse(const QString& isoDate);
QString iso(const QDate& date);
// "Tuesday, May 27"; a key that does not parse comes back unchanged.
QString pretty(const QString& isoDate);

struct Headline {
    QString headline; // "Tuesday, the day's thinking."; the key itself when it does not parse
    QString meta;     // "May 27"; empty when it does not parse
};
Headline prettyHeadline(const QString& isoDate);

// The previous-day button's day: "Mon, May 26".
QString previousDayLabel(const QDate& date);

// "no prompts yet", "1 prompt", "%d prompts".
QString promptCountText(qsizetype count);

} // namespace ExpandDates
