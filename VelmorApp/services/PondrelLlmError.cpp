#include "PondrelLlmError.h"

#include <utility>

PondrelLlmError::PondrelLlmError(Kind kind, int status, QString detail, const QString& description)
    : std::runtime_error(description.toStdString()), kind_(kind), status_(status),
      detail_(std::move(detail)) {}

PondrelLlmError PondrelLlmError::http(int status) {
    return PondrelLlmError(Kind::http, status, {}, QStringLiteral("http %1").arg(status));
}

PondrelLlmError PondrelLlmError::decode(const QString& what) {
    return PondrelLlmError(Kind::decode, 0, what, QStringLiteral("decode error: ") + what);
}

PondrelLlmError PondrelLlmError::signedOut() {
    return PondrelLlmError(Kind::signedOut, 0, {}, QStringLiteral("not signed in"));
}

PondrelLlmError PondrelLlmError::empty() {
    return PondrelLlmError(Kind::empty, 0, {}, QStringLiteral("empty response"));
}

PondrelLlmTransportError::PondrelLlmTransportError(HttpResponse::TransportError error, const QString& message)
    : std::runtime_error(message.toStdString()), error_(error) {}

PondrelLlmJsonError::PondrelLlmJsonError(const QString& message)
    : std::runtime_error(message.toStdString()) {}
