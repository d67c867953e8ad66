#include "AttributionStore.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Config.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <mutex>

namespace {

std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}

double secondsSince1970(const QDateTime& instant) {
    return static_cast<double>(instant.toMSecsSinceEpoch()) / 1000.0;
}

bool hasAcceptedLength(const QString& value) {
    const qsizetype length = Text::graphemeCount(value);
    return length >= 1 && length <= AttributionStore::maxValueLength;
}

// The first item of that name, percent-decoded ("+" stays a plus sign); none without such an item.
std::optional<QString> firstItem(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key == name)
            return value;
    return std::nullopt;
}

QString denyWins(const QString& a, const QString& b) {
    return a == GoogleAttributionConsent::denied || b == GoogleAttributionConsent::denied
               ? GoogleAttributionConsent::denied
               : GoogleAttributionConsent::granted;
}

GoogleAttributionConsent merged(const GoogleAttributionConsent& stored, const GoogleAttributionConsent& incoming,
                                const QString& source) {
    GoogleAttributionConsent record;
    record.version = 1;
    record.adStorage = denyWins(stored.adStorage, incoming.adStorage);
    record.adUserData = denyWins(stored.adUserData, incoming.adUserData);
    record.adPersonalization = denyWins(stored.adPersonalization, incoming.adPersonalization);
    record.analyticsStorage = denyWins(stored.analyticsStorage, incoming.analyticsStorage);
    record.updatedAt = incoming.updatedAt;
    record.source = source;
    return record;
}

} // namespace

AttributionStore::AttributionStore(UserDefaults& defaults) : defaults_(defaults) {}

bool AttributionStore::allows(const GoogleAttributionConsent& consent, const QString& identifierKey) {
    if (identifierKey == QLatin1String("gaClientId"))
        return consent.allowsAnalyticsStorage();
    if (identifierKey == QLatin1String("fbclid") || identifierKey == QLatin1String("fbc") ||
        identifierKey == QLatin1String("fbp"))
        return consent.allowsAdStorage();
    return consent.allowsAdStorage() && consent.allowsAdUserData();
}

std::optional<GoogleAttributionConsent> AttributionStore::storedConsent() const {
    const std::optional<QByteArray> data = defaults_.dataForKey(consentKey);
    if (!data)
        return std::nullopt;
    return GoogleAttributionConsent::fromJsonData(*data);
}

bool AttributionStore::storeConsentLocked(const GoogleAttributionConsent& consent) {
    const QByteArray data = QJsonDocument(consent.toJson()).toJson(QJsonDocument::Compact);
    if (data.isEmpty())
        return false;
    defaults_.set(consentKey, data);
    return true;
}

bool AttributionStore::isCurrent(const QString& key, const QDateTime& now) const {
    const double capturedAt = defaults_.doubleForKey(key);
    if (!(capturedAt > 0))
        return false;
    const double age = secondsSince1970(now) - capturedAt;
    return age >= -GoogleAttributionConsent::futureToleranceSeconds &&
           age <= GoogleAttributionConsent::lifetimeSeconds;
}

void AttributionStore::clearIdentifiers() {
    std::lock_guard lock(storeMutex());
    clearIdentifiersLocked();
}

void AttributionStore::clearIdentifiersLocked() {
    for (const QString& key : identifierKeys)
        defaults_.remove(defaultsKey(key));
    defaults_.remove(capturedAtKey);
}

void AttributionStore::clearCampaignLocked() {
    for (const QString& key : campaignKeys)
        defaults_.remove(defaultsKey(key));
    defaults_.remove(campaignCapturedAtKey);
}

void AttributionStore::capture(const QUrl& url, const QDateTime& now) {
    std::lock_guard lock(storeMutex());
    if (!url.isValid() || !url.hasQuery())
        return;
    const QUrlQuery query(url);

    std::optional<GoogleAttributionConsent> incoming;
    if (const std::optional<QString> text = firstItem(query, consentPairKey);
        text && !text->isEmpty() && text->toUtf8().size() <= maxConsentBytes) {
        incoming = GoogleAttributionConsent::fromJsonData(text->toUtf8());
        if (incoming && !incoming->isValid(now))
            incoming.reset();
    }
    if (!incoming) {
        replayLocked(now);
        return;
    }

    GoogleAttributionConsent chosen = *incoming;
    if (const std::optional<GoogleAttributionConsent> stored = storedConsent()) {
        if (const std::optional<QDateTime> storedDate = stored->updatedAtDate()) {
            const QDateTime incomingDate = *incoming->updatedAtDate();
            if (incomingDate < *storedDate)
                return; // an older record: the whole link is ignored
            if (stored->source == GoogleAttributionConsent::desktopSource) {
                // The user's own choice in the application: a link (which any page can open) may
                // narrow it but never widen it.
                chosen = merged(*stored, *incoming, GoogleAttributionConsent::desktopSource);
            } else if (incomingDate == *storedDate) {
                chosen = merged(*stored, *incoming, GoogleAttributionConsent::webSource);
            }
        }
    }
    if (!storeConsentLocked(chosen))
        return;

    QMap<QString, QString> collected;
    bool linkNamesAnIdentifier = false;
    for (const QString& key : identifierKeys) {
        const std::optional<QString> value = firstItem(query, key);
        if (value && !value->isEmpty())
            linkNamesAnIdentifier = true;
        if (value && allows(chosen, key) && hasAcceptedLength(*value))
            collected.insert(key, *value);
    }
    if (linkNamesAnIdentifier)
        clearIdentifiersLocked();
    for (const QString& key : identifierKeys)
        if (!allows(chosen, key))
            defaults_.remove(defaultsKey(key));
    if (!collected.isEmpty()) {
        for (auto it = collected.cbegin(); it != collected.cend(); ++it)
            defaults_.set(defaultsKey(it.key()), it.value());
        defaults_.set(capturedAtKey, secondsSince1970(now));
    }

    // Campaign: the first touch wins for 90 days.
    if (isCurrent(campaignCapturedAtKey, now))
        return;
    clearCampaignLocked();
    for (const QString& key : campaignKeys) {
        const std::optional<QString> value = firstItem(query, key);
        if (value && hasAcceptedLength(*value)) {
            defaults_.set(defaultsKey(key), *value);
            defaults_.set(campaignCapturedAtKey, secondsSince1970(now));
        }
    }
}

QMap<QString, QString> AttributionStore::replay(const QDateTime& now) {
    std::lock_guard lock(storeMutex());
    return replayLocked(now);
}

QMap<QString, QString> AttributionStore::replayLocked(const QDateTime& now) {
    const bool campaignCurrent = isCurrent(campaignCapturedAtKey, now);
    if (!campaignCurrent)
        clearCampaignLocked();

    const std::optional<GoogleAttributionConsent> consent = storedConsent();
    if (!consent || !consent->isValid(now)) {
        clearIdentifiersLocked();
        return {};
    }
    const QByteArray encoded = Json::compactSorted(consent->toJson());
    if (encoded.isEmpty())
        return {};

    QMap<QString, QString> pairs;
    pairs.insert(consentPairKey, QString::fromUtf8(encoded));
    if (campaignCurrent) {
        for (const QString& key : campaignKeys)
            if (const std::optional<QString> value = defaults_.stringForKey(defaultsKey(key)))
                pairs.insert(key, *value);
    }
    if (isCurrent(capturedAtKey, now)) {
        for (const QString& key : identifierKeys) {
            if (!allows(*consent, key)) {
                defaults_.remove(defaultsKey(key));
                continue;
            }
            const std::optional<QString> value = defaults_.stringForKey(defaultsKey(key));
            if (value && hasAcceptedLength(*value))
                pairs.insert(key, *value);
        }
    } else {
        clearIdentifiersLocked();
    }
    return pairs;
}

void AttributionStore::storeDesktopConsent(bool enabled, const QDateTime& now) {
    std::lock_guard lock(storeMutex());
    const QString value = enabled ? GoogleAttributionConsent::granted : GoogleAttributionConsent::denied;
    GoogleAttributionConsent record;
    record.version = 1;
    record.adStorage = value;
    record.adUserData = value;
    record.adPersonalization = value;
    record.analyticsStorage = value;
    record.updatedAt = Iso8601::standard().string(now);
    record.source = GoogleAttributionConsent::desktopSource;
    storeConsentLocked(record);
    if (!enabled)
        clearIdentifiersLocked();
}

bool AttributionStore::adMeasurementEnabled(const QDateTime& now) const {
    std::lock_guard lock(storeMutex());
    const std::optional<GoogleAttributionConsent> consent = storedConsent();
    if (!consent || !consent->isValid(now))
        return true;
    return consent->allowsAdUserData();
}

// Defined here so the shared settings stay below the telemetry that owns the record.
bool Config::adMeasurementEnabled() const {
    return AttributionStore(UserDefaults::standard()).adMeasurementEnabled(QDateTime::currentDateTimeUtc());
}
