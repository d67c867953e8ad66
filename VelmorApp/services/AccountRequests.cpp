#include "AccountRequests.h"

#include "WorkerThread.h"
#include "core/Config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

AccountRequests::AccountRequests(const Config& config, std::shared_ptr<HttpTransport> transport)
    : config_(config), transport_(transport ? std::move(transport) : HttpTransport::shared()) {}

QUrl AccountRequests::makeURL(const QString& path, const Query& query) const {
    QUrl url(config_.desktopAuthBaseURL(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw AuthError(AuthError::Kind::invalidBaseURL);
    url.setPath(path);
    if (query.isEmpty()) {
        url.setQuery(QString());
    } else {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    url.setFragment(QString());
    if (!url.isValid())
        throw AuthError(AuthError::Kind::invalidBaseURL);

    const QString host = url.host();
    if (host.isEmpty())
        throw AuthError(AuthError::Kind::invalidBaseURL);
    const bool loopback = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
    if (url.scheme() != QLatin1String("https") && !loopback)
        throw AuthError(AuthError::Kind::invalidBaseURL);
    return url;
}

QByteArray AccountRequests::send(const QString& path, const QByteArray& method, const Body& body,
                                 const std::optional<QString>& accessToken) const {
    expectWorkerThread("account request");
    HttpRequest request;
    request.method = method;
    request.url = makeURL(path);
    request.timeout = requestTimeout;
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    if (accessToken)
        request.headers.append({QByteArray("Authorization"), "Bearer " + accessToken->toUtf8()});
    QJsonObject object;
    for (auto it = body.begin(); it != body.end(); ++it)
        object.insert(it.key(), it.value());
    request.body = QJsonDocument(object).toJson(QJsonDocument::Compact);

    const HttpResponse response = transport_->send(request);
    if (!response.hasResponse())
        throw TransportError::from(response);
    if (response.isSuccess())
        return response.body;

    try {
        const APIFailure failure = APIFailure::fromJsonData(response.body);
        if (!failure.message.isEmpty())
            throw AuthError::server(failure.message);
    } catch (const DecodingError&) {
        // no usable message: fall through
    }
    throw AuthError(AuthError::Kind::requestFailed);
}

std::optional<QString> queryValue(const QUrl& url, const QString& name) {
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    const QStringList items = url.query(QUrl::FullyEncoded).split(u'&');
    for (const QString& item : items) {
        const qsizetype equals = item.indexOf(u'=');
        const QString key = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (key != name)
            continue;
        if (equals < 0) // "name" without "=" carries no value
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}
