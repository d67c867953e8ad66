#include "FeedbackClient.h"

#include "AccountRequests.h"
#include "AuthManager.h"
#include "Platform/foundation/Bundle.h"
#include "WorkerThread.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QJsonDocument>
#include <QSysInfo>

QString FeedbackClient::toString(Kind kind) {
    switch (kind) {
    case Kind::review:
        return QStringLiteral("review");
    case Kind::idea:
        return QStringLiteral("idea");
    case Kind::bug:
        break;
    }
    return QStringLiteral("bug");
}

std::optional<FeedbackClient::Kind> FeedbackClient::kindFromString(const QString& raw) {
    for (Kind kind : {Kind::review, Kind::idea, Kind::bug})
        if (toString(kind) == raw)
            return kind;
    return std::nullopt;
}

FeedbackClient::SubmitError::SubmitError(Kind kind, int status, const std::string& text)
    : std::runtime_error(text), kind_(kind), status_(status) {}

FeedbackClient::SubmitError FeedbackClient::SubmitError::requestFailed(int status) {
    return SubmitError(Kind::requestFailed, status,
                       "feedback request failed (status " + std::to_string(status) + ")");
}

FeedbackClient::SubmitError FeedbackClient::SubmitError::notSignedIn() {
    return SubmitError(Kind::notSignedIn, -1, "feedback needs a signed-in user");
}

FeedbackClient::FeedbackClient() : FeedbackClient(Dependencies{}) {}

FeedbackClient::FeedbackClient(Dependencies dependencies)
    : tokens_(dependencies.tokens), config_(dependencies.config ? *dependencies.config : Config::shared()),
      transport_(dependencies.transport ? std::move(dependencies.transport) : HttpTransport::shared()),
      analytics_(dependencies.analytics),
      bundle_(dependencies.bundle ? *dependencies.bundle : Bundle::main()) {}

void FeedbackClient::submit(Kind kind, std::optional<int> rating, const std::optional<QString>& comment) {
    expectWorkerThread("FeedbackClient::submit");
    AccessTokenSource& tokens = tokens_ ? *tokens_ : AuthManager::shared();
    std::optional<QString> token = tokens.validAccessToken();
    if (!token)
        throw SubmitError::notSignedIn();

    const QUrl url(config_.desktopAuthBaseURL() + AccountRequests::pathPrefix + QStringLiteral("/feedback"),
                   QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw SubmitError::requestFailed(-1);

    const QVariant version = bundle_.infoDictionary.value(QStringLiteral("CFBundleShortVersionString"));
    const QString note = comment ? comment->trimmed() : QString();
    QJsonObject body{
        {QStringLiteral("kind"), toString(kind)},
        {QStringLiteral("surface"), QStringLiteral("sidebar")},
        {QStringLiteral("context"),
         QJsonObject{{QStringLiteral("app_version"),
                      version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("?")},
                     {QStringLiteral("os_version"), QSysInfo::prettyProductName()}}},
    };
    if (rating && *rating > 0)
        body.insert(QStringLiteral("rating"), *rating);
    if (!note.isEmpty())
        body.insert(QStringLiteral("comment"), note);

    int status = post(url, body, *token);
    if (status == 401) {
        Logger::log(QStringLiteral("feedback submit: refreshing auth after HTTP 401"));
        if (!tokens.forceRefreshAccessToken())
            throw SubmitError::notSignedIn();
        token = tokens.validAccessToken();
        if (!token)
            throw SubmitError::notSignedIn();
        status = post(url, body, *token);
    }
    if (status < 200 || status > 299) {
        Logger::log(QStringLiteral("feedback submit: HTTP %1").arg(status));
        throw SubmitError::requestFailed(status);
    }
    Logger::log(QStringLiteral("feedback submit: HTTP %1 (kind=%2)").arg(status).arg(toString(kind)));
    Analytics& analytics = analytics_ ? *analytics_ : Analytics::shared();
    analytics.track(QStringLiteral("feedback_submitted"),
                    QVariantMap{{QStringLiteral("kind"), toString(kind)},
                                {QStringLiteral("rating"), rating.value_or(0)},
                                {QStringLiteral("has_comment"), !note.isEmpty()},
                                {QStringLiteral("surface"), QStringLiteral("sidebar")}});
}

int FeedbackClient::post(const QUrl& url, const QJsonObject& body, const QString& token) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = requestTimeout;
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.headers.append({QByteArray("Authorization"), "Bearer " + token.toUtf8()});
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpResponse response = transport_->send(request);
    if (!response.hasResponse()) {
        Logger::log(QStringLiteral("feedback submit failed: ") +
                    QString::fromStdString(TransportError::from(response).what()));
        throw SubmitError::requestFailed(-1);
    }
    return response.status;
}
