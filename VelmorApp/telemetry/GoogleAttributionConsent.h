#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The ad-measurement consent of a visitor, in the vocabulary of Google's consent mode. It comes with
// a deep link from the web site or is written by the settings page for the desktop application.
struct GoogleAttributionConsent {
    static inline const QString granted = QStringLiteral("granted");
    static inline const QString denied = QStringLiteral("denied");
    static inline const QString webSource = QStringLiteral("pondrel-web");
    static inline const QString desktopSource = QStringLiteral("pondrel-desktop");
    static inline const QStringList validSources{webSource, desktopSource};

    // A grant lasts 90 days; a date may lie up to 5 minutes ahead (clock skew between the two sides).
    static constexpr qint64 lifetimeSeconds = 7'776'000;
    static constexpr qint64 futureToleranceSeconds = 300;

    qint64 version = 1;
    QString adStorage;
    QString adUserData;
    QString adPersonalization;
    QString analyticsStorage;
    QString updatedAt; // kept as received; parsed only when a date is needed
    QString source;

    // Every rule of a record that counts at `now`; values are compared exactly (case-sensitive).
    bool isValid(const QDateTime& now) const;
    // `updatedAt` as an internet date-time with, or else without, fractional seconds; a time-zone
    // designator is required either way.
    std::optional<QDateTime> updatedAtDate() const;

    bool allowsAdStorage() const { return adStorage == granted; }
    bool allowsAdUserData() const { return adUserData == granted; }
    bool allowsAnalyticsStorage() const { return analyticsStorage == granted; }

    QJsonObject toJson() const;
    // All seven keys with their JSON types are required; other keys are ignored.
    static std::optional<GoogleAttributionConsent> fromJson(const QJsonObject& object);
    static std::optional<GoogleAttributionConsent> fromJsonData(const QByteArray& data);

    bool operator==(const GoogleAttributionConsent&) const = default;
};
