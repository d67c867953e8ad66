#pragma once

#include "AccountRecords.h"
#include "AuthError.h"
#include "Platform/http/HttpTransport.h"
#include "ServiceErrors.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class Config;

// The request layer of the account service: endpoint URLs under the configured base URL, and the
// one request operation every account call goes through. Requests block, so they run on worker
// threads; the operation keeps no state and writes no log line.
class AccountRequests {
public:
    using Body = QMap<QString, QString>;
    using Query = QList<QPair<QString, QString>>;

    static inline const QString pathPrefix = QStringLiteral("/api/v2/saas/pondrel");
    static constexpr std::chrono::seconds requestTimeout{60};

    // The base URL is read from `config` for every URL formed, so a reload applies to the next one.
    AccountRequests(const Config& config, std::shared_ptr<HttpTransport> transport);

    // The base URL's scheme, host and port with exactly `path` (the base URL's own path is
    // dropped). Only https is accepted, or any scheme on "localhost" / "127.0.0.1"; anything else
    // throws AuthError(invalidBaseURL).
    QUrl makeURL(const QString& path, const Query& query = {}) const;

    // One request with a JSON body (the empty object for an empty map) and, with a token, a bearer
    // header. A 2xx reply is decoded as {"data": T}; anything else throws AuthError: `server` with a
    // non-empty "message", `requestFailed` otherwise. A transport failure throws TransportError and
    // a reply that does not decode DecodingError. Nothing is retried.
    template <typename T>
    T request(const QString& path, const QByteArray& method, const Body& body,
              const std::optional<QString>& accessToken = std::nullopt) const {
        return APIEnvelope<T>::fromJsonData(send(path, method, body, accessToken)).data;
    }

    // Sends a prepared request unchanged (the token refresh builds its own).
    HttpResponse send(const HttpRequest& request) const { return transport_->send(request); }

    const Config& config() const { return config_; }
    const std::shared_ptr<HttpTransport>& transport() const { return transport_; }

private:
    // The body of a 2xx reply; throws as request() describes for everything else.
    QByteArray send(const QString& path, const QByteArray& method, const Body& body,
                    const std::optional<QString>& accessToken) const;

    const Config& config_;
    std::shared_ptr<HttpTransport> transport_;
};

// The first query item named exactly `name`, percent-decoded; none when there is no such item or
// it has no value.
std::optional<QString> queryValue(const QUrl& url, const QString& name);
