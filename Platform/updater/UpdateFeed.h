#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// One release in the update feed.
struct UpdateItem {
    QString version;        // the build version, dotted decimal parts ("CFBundleVersion" of the release)
    QString displayVersion; // what the user is shown
    std::optional<QString> channel; // none: the default channel
    QUrl url;               // the archive
    qint64 length = 0;      // of the archive, in bytes
    QByteArray sha256;      // of the archive, 32 raw bytes
    QByteArray signature;   // Ed25519 over the archive, 64 raw bytes

    bool operator==(const UpdateItem&) const = default;
};

namespace UpdateFeed {

// {"items": [{"version", "displayVersion", "channel"?, "url", "length", "sha256" (hex), "signature"
// (base64)}]}. The whole feed is refused when any item is malformed.
std::optional<QList<UpdateItem>> parse(const QByteArray& json);

// Compares dotted versions part by part as numbers ("1.10" > "1.9"); a missing part is 0. None when
// either is not made of decimal parts.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The highest item above `currentVersion` whose channel is absent or allowed.
std::optional<UpdateItem> bestEligible(const QList<UpdateItem>& items, const QString& currentVersion,
                                       const QSet<QString>& allowedChannels);

} // namespace UpdateFeed
