#include "JsonFields.h"

#include "ServiceErrors.h"

#include <cmath>

namespace {

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw DecodingError(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

} // namespace

namespace JsonFields {

QString requiredString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        throw DecodingError(QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

std::optional<bool> optionalBool(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

std::int64_t requiredInteger(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        throw DecodingError(QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || number < -9.2e18 || number > 9.2e18)
        wrongType(key, "an integer");
    return static_cast<std::int64_t>(number);
}

} // namespace JsonFields
