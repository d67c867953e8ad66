#include "HttpTransport.h"

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QString toString(HttpResponse::TransportError error) {
    switch (error) {
    case HttpResponse::TransportError::none:
        return QStringLiteral("none");
    case HttpResponse::TransportError::timeout:
        return QStringLiteral("timeout");
    case HttpResponse::TransportError::connection:
        return QStringLiteral("connection");
    case HttpResponse::TransportError::tls:
        return QStringLiteral("tls");
    case HttpResponse::TransportError::invalidRequest:
        return QStringLiteral("invalid_request");
    case HttpResponse::TransportError::other:
        break;
    }
    return QStringLiteral("other");
}
