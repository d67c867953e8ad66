#pragma once

#include "GoogleAttributionConsent.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class UserDefaults;

// What a deep link tells about the visit that brought the user (click identifiers, campaign fields
// and the visitor's consent record), kept only as far as that consent allows and for 90 days, and
// handed back as string pairs for the account requests. Make one over a preferences domain where it
// is used; all instances share one lock, since the URL handler and the account client's workers
// may use it at once.
class AttributionStore {
public:
    static inline const QStringList identifierKeys{
        QStringLiteral("gclid"), QStringLiteral("gbraid"), QStringLiteral("wbraid"), QStringLiteral("fbclid"),
        QStringLiteral("fbc"),   QStringLiteral("fbp"),    QStringLiteral("gaClientId")};
    static inline const QStringList campaignKeys{QStringLiteral("utmSource"), QStringLiteral("utmMedium"),
                                                 QStringLiteral("utmCampaign"), QStringLiteral("utmContent")};
    static inline const QString consentPairKey = QStringLiteral("googleConsent");
    static inline const QString consentKey = QStringLiteral("attribution.googleConsent");
    static inline const QString capturedAtKey = QStringLiteral("attribution.capturedAt");
    static inline const QString campaignCapturedAtKey = QStringLiteral("attribution.campaignCapturedAt");
    static constexpr qsizetype maxConsentBytes = 2000;
    static constexpr qsizetype maxValueLength = 500;

    explicit AttributionStore(UserDefaults& defaults);

    // Keeps what the link's query allows. Never fails visibly: anything unusable only prunes.
    void capture(const QUrl& url, const QDateTime& now);
    // The pairs current at `now` ("googleConsent" first among them, at most twelve); prunes what
    // expired or is no longer allowed.
    QMap<QString, QString> replay(const QDateTime& now);
    void clearIdentifiers();
    // The settings page's ad-measurement switch: a desktop record of all "granted" or all "denied"
    // replaces the stored one; turning it off also removes the identifiers.
    void storeDesktopConsent(bool enabled, const QDateTime& now);
    // True without a valid record; otherwise whether ad user data is granted.
    bool adMeasurementEnabled(const QDateTime& now) const;

    std::optional<GoogleAttributionConsent> storedConsent() const;

    static QString defaultsKey(const QString& name) { return QStringLiteral("attribution.") + name; }
    // Whether the record lets that identifier be kept.
    static bool allows(const GoogleAttributionConsent& consent, const QString& identifierKey);

private:
    QMap<QString, QString> replayLocked(const QDateTime& now);
    void clearIdentifiersLocked();
    void clearCampaignLocked();
    bool storeConsentLocked(const GoogleAttributionConsent& consent);
    bool isCurrent(const QString& capturedAtKey, const QDateTime& now) const;

    UserDefaults& defaults_;
};
