#include "Iso8601.h"

#include <QRegularExpression>
#include <QTimeZone>

QString Iso8601Formatter::string(const QDateTime& instant) const {
    const QDateTime utc = instant.toUTC();
    return utc.toString(fractionalSeconds_ ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                           : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

std::optional<QDateTime> Iso8601Formatter::date(const QString& text) const {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool hasFraction = m.capturedLength(7) > 0;
    if (hasFraction != fractionalSeconds_)
        return std::nullopt;

    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    if (hasFraction)
        msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    const QString zone = m.captured(8);
    if (zone != QStringLiteral("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.front() == u'-' ? -1 : 1);
    }
    return QDateTime(day, time, Qt::UTC).addSecs(-offsetSeconds);
}

namespace Iso8601 {

const Iso8601Formatter& velmor() {
    static const Iso8601Formatter formatter(true);
    return formatter;
}

const Iso8601Formatter& standard() {
    static const Iso8601Formatter formatter(false);
    return formatter;
}

} // namespace Iso8601
