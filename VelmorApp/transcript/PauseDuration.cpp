#include "PauseDuration.h"

QString toString(PauseDuration duration) {
    switch (duration) {
    case PauseDuration::fifteenMinutes:
        return QStringLiteral("15m");
    case PauseDuration::oneHour:
        return QStringLiteral("1h");
    case PauseDuration::today:
        return QStringLiteral("today");
    }
    return {};
}

std::optional<PauseDuration> pauseDurationFromString(const QString& raw) {
    for (PauseDuration duration :
         {PauseDuration::fifteenMinutes, PauseDuration::oneHour, PauseDuration::today}) {
        if (raw == toString(duration))
            return duration;
    }
    return std::nullopt;
}

QDateTime endDate(PauseDuration duration, const QDateTime& from) {
    switch (duration) {
    case PauseDuration::fifteenMinutes:
        return from.addSecs(900);
    case PauseDuration::oneHour:
        return from.addSecs(3600);
    case PauseDuration::today: {
        // The next local day's first instant (later than 00:00 where a clock change skips midnight).
        const QDateTime next = from.toLocalTime().date().addDays(1).startOfDay();
        if (!next.isValid())
            return from.addSecs(86400);
        return next;
    }
    }
    return from;
}

QString shortLabel(PauseDuration duration, const QDateTime& from, const QLocale& locale) {
    if (duration == PauseDuration::today)
        return QStringLiteral("midnight");
    return locale.toString(endDate(duration, from).toLocalTime().time(), QLocale::ShortFormat);
}
