#include "AccountRecords.h"

#include "JsonFields.h"
#include "ServiceErrors.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QJsonObject requireObject(const QJsonValue& value, const char* what) {
    if (!value.isObject())
        throw DecodingError(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
    return value.toObject();
}

using JsonFields::optionalBool;
using JsonFields::optionalString;
using JsonFields::requiredString;

AuthUser requiredUser(const QJsonObject& object) {
    const QJsonValue value = object.value(QLatin1String("user"));
    if (value.isUndefined())
        throw DecodingError(QStringLiteral("missing key \"user\""));
    return AuthUser::fromJson(value);
}

void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace

QJsonObject AuthUser::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("email"), email}};
    putOptional(object, "firstName", firstName);
    putOptional(object, "lastName", lastName);
    putOptional(object, "displayName", displayName);
    putOptional(object, "status", status);
    putOptional(object, "provider", provider);
    if (emailVerified)
        object.insert(QStringLiteral("emailVerified"), *emailVerified);
    return object;
}

AuthUser AuthUser::fromJson(const QJsonValue& value) {
    const QJsonObject object = requireObject(value, "user");
    AuthUser user;
    user.id = requiredString(object, "id");
    user.email = requiredString(object, "email");
    user.firstName = optionalString(object, "firstName");
    user.lastName = optionalString(object, "lastName");
    user.displayName = optionalString(object, "displayName");
    user.status = optionalString(object, "status");
    user.provider = optionalString(object, "provider");
    user.emailVerified = optionalBool(object, "emailVerified");
    return user;
}

SessionPayload SessionPayload::fromJson(const QJsonValue& value) {
    const QJsonObject object = requireObject(value, "session");
    SessionPayload payload;
    payload.accessToken = requiredString(object, "accessToken");
    payload.accessExpiresAt = requiredString(object, "accessExpiresAt");
    payload.refreshToken = requiredString(object, "refreshToken");
    payload.refreshExpiresAt = requiredString(object, "refreshExpiresAt");
    payload.user = requiredUser(object);
    return payload;
}

AuthCredentials AuthCredentials::from(const SessionPayload& payload) {
    return {payload.accessToken, payload.accessExpiresAt, payload.refreshToken, payload.refreshExpiresAt,
            payload.user};
}

QJsonObject AuthCredentials::toJson() const {
    return QJsonObject{{QStringLiteral("accessToken"), accessToken},
                       {QStringLiteral("accessExpiresAt"), accessExpiresAt},
                       {QStringLiteral("refreshToken"), refreshToken},
                       {QStringLiteral("refreshExpiresAt"), refreshExpiresAt},
                       {QStringLiteral("user"), user.toJson()}};
}

QByteArray AuthCredentials::toJsonData() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

AuthCredentials AuthCredentials::fromJson(const QJsonValue& value) {
    const SessionPayload payload = SessionPayload::fromJson(value);
    return from(payload);
}

AuthCredentials AuthCredentials::fromJsonData(const QByteArray& data) {
    return fromJson(AccountJson::object(data));
}

UserEnvelope UserEnvelope::fromJson(const QJsonValue& value) {
    return UserEnvelope{requiredUser(requireObject(value, "payload"))};
}

APIFailure APIFailure::fromJsonData(const QByteArray& data) {
    return APIFailure{requiredString(AccountJson::object(data), "message")};
}

namespace AccountJson {

QJsonObject object(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(
            QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw DecodingError(QStringLiteral("the reply is not a JSON object"));
    return document.object();
}

QJsonValue dataValue(const QByteArray& body) {
    const QJsonObject envelope = object(body);
    const QJsonValue value = envelope.value(QLatin1String("data"));
    if (value.isUndefined())
        throw DecodingError(QStringLiteral("missing key \"data\""));
    return value;
}

} // namespace AccountJson
