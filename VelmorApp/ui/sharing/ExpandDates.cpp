#include "ui/sharing/ExpandDates.h"

#include "Platform/foundation/Localization.h"

#include <QLocale>

namespace ExpandDates {

std::optional<QDate> parse(const QString& isoDate) {
    const QDate date = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString iso(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString pretty(const QString& isoDate) {
    const std::optional<QDate> date = parse(isoDate);
    return date ? QLocale().toString(*date, QStringLiteral("dddd, MMM d")) : isoDate;
}

Headline prettyHeadline(const QString& isoDate) {
    const std::optional<QDate> date = parse(isoDate);
    if (!date)
        return {isoDate, {}};
    return {QLocale().toString(*date, QStringLiteral("dddd")) + QStringLiteral(", the day's thinking."),
            QLocale().toString(*date, QStringLiteral("MMM d"))};
}

QString previousDayLabel(const QDate& date) {
    return QLocale().toString(date, QStringLiteral("ddd, MMM d"));
}

QString promptCountText(qsizetype count) {
    if (count == 0)
        return L10n::text("prompts.count.zero", "no prompts yet", "Prompt count of a day without prompts");
    if (count == 1)
        return L10n::text("prompts.count.one", "1 prompt", "Prompt count of a day with one prompt");
    return L10n::text("prompts.count.many", "%d prompts", "Prompt count; %d is the number")
        .replace(QStringLiteral("%d"), QString::number(count));
}

} // namespace ExpandDates
