#pragma once

#include "Platform/http/HttpTransport.h"

#include <QString>
#include <stdexcept>

// No HTTP answer arrived: the connection failed, timed out or was refused before a status came.
// Its text is the transport's own description and never holds a request or reply body.
class TransportError : public std::runtime_error {
public:
    TransportError(HttpResponse::TransportError kind, const QString& message)
        : std::runtime_error(describe(kind, message)), kind_(kind) {}

    HttpResponse::TransportError kind() const { return kind_; }
    bool isTimeout() const { return kind_ == HttpResponse::TransportError::timeout; }

    static TransportError from(const HttpResponse& response) {
        return {response.error, response.errorMessage};
    }

private:
    static std::string describe(HttpResponse::TransportError kind, const QString& message) {
        return QStringLiteral("network error (%1): %2").arg(toString(kind), message).toStdString();
    }
    HttpResponse::TransportError kind_;
};

// A reply that is not the JSON the record expects. The text names the key or the shape that was
// wrong, never a value from the reply.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const QString& reason)
        : std::runtime_error(QStringLiteral("decoding error: %1").arg(reason).toStdString()) {}
};
