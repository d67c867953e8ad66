#pragma once

#include <QDate>
#include <QString>
#include <QUrl>

#include <optional>

// The addresses of the share pages a caption, an image and a share payload point at. Each is the
// share base with its slashes trimmed, a page letter and the same share id the share client puts in
// the payload, so a pasted link always leads to the page that post made. Pure; any thread.
namespace ShareLinks {

// base (every "/" trimmed from both ends) + "/" + page + "/" + shareId; none unless the joined text
// parses strictly as a URL with a scheme and a host.
std::optional<QUrl> pageURL(const QString& base, const QString& page, const QString& shareId);

// A day: "/s/" + install id + "-" + yyyyMMdd of the day key.
std::optional<QUrl> dayURL(const QString& base, const QString& installShareId, const QString& isoDate);

// The ISO week-numbering year and week of a "yyyy-MM-dd" day as "%04d%02d"; none when it does not
// parse.
std::optional<QString> isoWeekKey(const QString& isoDate);
// A week: "/w/" + install id + "-" + the week key of its last day; none when that does not parse.
std::optional<QUrl> weekURL(const QString& base, const QString& installShareId, const QString& weekEndISO);

// A milestone: "/m/" + install id + "-" + short code + "-" + yyyyMMdd of the day it is shared.
std::optional<QUrl> milestoneURL(const QString& base, const QString& installShareId, const QString& shortCode,
                                 const QDate& sharedOn);

// What a share image prints of a link: its host (empty without one) followed by its path.
std::optional<QString> displayText(const std::optional<QUrl>& link);

// The week key a week link carries: the last piece of its last path component split at "-";
// empty without a link or a piece.
QString weekKeyOf(const std::optional<QUrl>& link);

} // namespace ShareLinks
