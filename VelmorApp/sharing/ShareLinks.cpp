#include "sharing/ShareLinks.h"

#include "sharing/ShareLandingClient.h"

namespace ShareLinks {

namespace {

QString trimmedSlashes(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('/'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('/'))
        --end;
    return text.mid(start, end - start);
}

QDate parseDay(const QString& isoDate) {
    return QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

std::optional<QUrl> pageURL(const QString& base, const QString& page, const QString& shareId) {
    const QUrl url(trimmedSlashes(base) + QLatin1Char('/') + page + QLatin1Char('/') + shareId,
                   QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> dayURL(const QString& base, const QString& installShareId, const QString& isoDate) {
    return pageURL(base, QStringLiteral("s"), ShareLandingClient::dailyShareId(installShareId, isoDate));
}

std::optional<QString> isoWeekKey(const QString& isoDate) {
    const QDate day = parseDay(isoDate);
    if (!day.isValid())
        return std::nullopt;
    int year = 0;
    const int week = day.weekNumber(&year);
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
}

std::optional<QUrl> weekURL(const QString& base, const QString& installShareId, const QString& weekEndISO) {
    const std::optional<QString> key = isoWeekKey(weekEndISO);
    if (!key)
        return std::nullopt;
    return pageURL(base, QStringLiteral("w"), ShareLandingClient::weeklyShareId(installShareId, *key));
}

std::optional<QUrl> milestoneURL(const QString& base, const QString& installShareId, const QString& shortCode,
                                 const QDate& sharedOn) {
    return pageURL(base, QStringLiteral("m"),
                   ShareLandingClient::milestoneShareId(installShareId, shortCode,
                                                        sharedOn.toString(QStringLiteral("yyyy-MM-dd"))));
}

std::optional<QString> displayText(const std::optional<QUrl>& link) {
    if (!link)
        return std::nullopt;
    return link->host() + link->path();
}

QString weekKeyOf(const std::optional<QUrl>& link) {
    if (!link)
        return {};
    const QString component = link->fileName();
    const QStringList pieces = component.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.constLast();
}

} // namespace ShareLinks
