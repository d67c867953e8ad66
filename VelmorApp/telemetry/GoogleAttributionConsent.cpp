#include "GoogleAttributionConsent.h"

#include "Platform/foundation/Iso8601.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace {

bool isConsentValue(const QString& value) {
    return value == GoogleAttributionConsent::granted || value == GoogleAttributionConsent::denied;
}

std::optional<QString> stringMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QDateTime> GoogleAttributionConsent::updatedAtDate() const {
    static const Iso8601Formatter withFraction(true);
    static const Iso8601Formatter wholeSeconds(false);
    if (auto date = withFraction.date(updatedAt))
        return date;
    return wholeSeconds.date(updatedAt);
}

bool GoogleAttributionConsent::isValid(const QDateTime& now) const {
    if (version != 1 || !validSources.contains(source))
        return false;
    if (!isConsentValue(adStorage) || !isConsentValue(adUserData) || !isConsentValue(adPersonalization) ||
        !isConsentValue(analyticsStorage))
        return false;
    const std::optional<QDateTime> date = updatedAtDate();
    if (!date)
        return false;
    const qint64 ahead = now.msecsTo(*date);
    if (ahead > futureToleranceSeconds * 1000)
        return false;
    // A record that denies ad user data never ages: it only ever narrows what is kept.
    if (adUserData != denied && date->msecsTo(now) > lifetimeSeconds * 1000)
        return false;
    return true;
}

QJsonObject GoogleAttributionConsent::toJson() const {
    return QJsonObject{{QStringLiteral("version"), version},
                       {QStringLiteral("adStorage"), adStorage},
                       {QStringLiteral("adUserData"), adUserData},
                       {QStringLiteral("adPersonalization"), adPersonalization},
                       {QStringLiteral("analyticsStorage"), analyticsStorage},
                       {QStringLiteral("updatedAt"), updatedAt},
                       {QStringLiteral("source"), source}};
}

std::optional<GoogleAttributionConsent> GoogleAttributionConsent::fromJson(const QJsonObject& object) {
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isDouble())
        return std::nullopt;
    const double number = version.toDouble();
    // An integer: a number without a fraction that fits.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    GoogleAttributionConsent record;
    record.version = static_cast<qint64>(number);
    const auto adStorage = stringMember(object, QStringLiteral("adStorage"));
    const auto adUserData = stringMember(object, QStringLiteral("adUserData"));
    const auto adPersonalization = stringMember(object, QStringLiteral("adPersonalization"));
    const auto analyticsStorage = stringMember(object, QStringLiteral("analyticsStorage"));
    const auto updatedAt = stringMember(object, QStringLiteral("updatedAt"));
    const auto source = stringMember(object, QStringLiteral("source"));
    if (!adStorage || !adUserData || !adPersonalization || !analyticsStorage || !updatedAt || !source)
        return std::nullopt;
    record.adStorage = *adStorage;
    record.adUserData = *adUserData;
    record.adPersonalization = *adPersonalization;
    record.analyticsStorage = *analyticsStorage;
    record.updatedAt = *updatedAt;
    record.source = *source;
    return record;
}

std::optional<GoogleAttributionConsent> GoogleAttributionConsent::fromJsonData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
