#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The records the account service exchanges. Decoding is strict the way the service's clients
// rely on: a missing required key, or any key holding a value of the wrong type, fails the whole
// record with DecodingError. Optional keys may be absent or null.

// The signed-in user's profile; `id` is the account identifier.
struct AuthUser {
    QString id;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> displayName;
    std::optional<QString> status;
    std::optional<QString> provider;
    std::optional<bool> emailVerified;

    // "id" and "email" always; an optional key only when it has a value.
    QJsonObject toJson() const;
    static AuthUser fromJson(const QJsonValue& value);

    bool operator==(const AuthUser&) const = default;
};

// A session as the service hands it out (login, sign-up, social sign-in, refresh).
struct SessionPayload {
    QString accessToken;
    QString accessExpiresAt; // ISO-8601 as sent, with or without fractional seconds
    QString refreshToken;
    QString refreshExpiresAt;
    AuthUser user;

    static SessionPayload fromJson(const QJsonValue& value);
};

// The session the account client holds; its JSON is the keychain item's content.
struct AuthCredentials {
    QString accessToken;
    QString accessExpiresAt;
    QString refreshToken;
    QString refreshExpiresAt;
    AuthUser user;

    static AuthCredentials from(const SessionPayload& payload);
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    static AuthCredentials fromJson(const QJsonValue& value);
    static AuthCredentials fromJsonData(const QByteArray& data);

    bool operator==(const AuthCredentials&) const = default;
};

// The payload of the profile update: {"user": ...}.
struct UserEnvelope {
    AuthUser user;
    static UserEnvelope fromJson(const QJsonValue& value);
};

// The body of a refused reply: {"message": text}.
struct APIFailure {
    QString message;
    static APIFailure fromJsonData(const QByteArray& data);
};

// A payload that is ignored: any JSON value is accepted.
struct EmptyData {
    static EmptyData fromJson(const QJsonValue&) { return {}; }
};

// A successful reply: {"data": payload}. The key must be there; null is a payload only for an
// optional payload type.
template <typename T> struct APIEnvelope {
    T data;
    static APIEnvelope fromJsonData(const QByteArray& body);
};

namespace AccountJson {
// The reply body as a JSON object; DecodingError otherwise.
QJsonObject object(const QByteArray& body);
// The value of "data"; DecodingError when the key is missing.
QJsonValue dataValue(const QByteArray& body);

template <typename T> struct Payload {
    static T decode(const QJsonValue& value) { return T::fromJson(value); }
};
template <typename T> struct Payload<std::optional<T>> {
    static std::optional<T> decode(const QJsonValue& value) {
        if (value.isNull())
            return std::nullopt;
        return T::fromJson(value);
    }
};
} // namespace AccountJson

template <typename T> APIEnvelope<T> APIEnvelope<T>::fromJsonData(const QByteArray& body) {
    return APIEnvelope{AccountJson::Payload<T>::decode(AccountJson::dataValue(body))};
}
