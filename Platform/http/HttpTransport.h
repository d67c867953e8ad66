#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds timeout{30'000}; // the whole exchange, connection included
    // A reply body longer than this ends the exchange as a transport failure ("other").
    std::optional<qint64> maxBodyBytes;
};

struct HttpResponse {
    // Why no HTTP answer arrived; `none` when one did (whatever its status).
    enum class TransportError { none, timeout, connection, tls, invalidRequest, other };

    int status = 0; // 0 when no answer arrived
    HttpHeaders headers;
    QByteArray body;
    TransportError error = TransportError::none;
    QString errorMessage; // the transport's own words, for logs

    bool hasResponse() const { return error == TransportError::none; }
    bool isSuccess() const { return hasResponse() && status >= 200 && status < 300; }
    // The first header of that name, compared case-insensitively.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

QString toString(HttpResponse::TransportError error);

// One HTTP exchange at a time per call; blocking, so call it on a worker thread, never the main
// thread. Implementations are safe to call from several threads at once. Redirects are not followed.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;

    // The process's libcurl transport.
    static std::shared_ptr<HttpTransport> shared();
};
