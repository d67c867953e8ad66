#include "AuthError.h"

AuthError::AuthError(Kind kind, QString message)
    : std::runtime_error("AuthError." + toString(kind).toStdString()), kind_(kind),
      message_(kind == Kind::server ? std::move(message) : QString()) {}

QString AuthError::toString(Kind kind) {
    switch (kind) {
    case Kind::server:
        return QStringLiteral("server");
    case Kind::invalidBaseURL:
        return QStringLiteral("invalidBaseURL");
    case Kind::couldNotStart:
        return QStringLiteral("couldNotStart");
    case Kind::invalidCallback:
        return QStringLiteral("invalidCallback");
    case Kind::requestFailed:
        break;
    }
    return QStringLiteral("requestFailed");
}
