#include "support/FakeGoogle.h"

#include "Platform/http/HttpTransport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QMap<QString, QString> formFields(const QByteArray& body) {
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.insert(QString::fromUtf8(pair.left(equals)), QUrl::fromPercentEncoding(pair.mid(equals + 1)));
    }
    return fields;
}

} // namespace

FakeGoogle::FakeGoogle() {
    server.route("GET", "/o/oauth2/v2/auth", [this](const LoopbackServer::Request& request) {
        const QUrlQuery query(request.query);
        if (query.queryItemValue("client_id") != clientID ||
            query.queryItemValue("redirect_uri") != redirectURI ||
            query.queryItemValue("response_type") != "code" ||
            query.queryItemValue("code_challenge_method") != "S256" ||
            query.queryItemValue("state").isEmpty())
            return LoopbackServer::Reply::text(400, "bad authorization request");
        std::lock_guard lock(mutex);
        const QString code = QStringLiteral("4/code-%1").arg(++issued);
        challenges[code] = query.queryItemValue("code_challenge");
        QUrl target(redirectURI);
        QUrlQuery back;
        back.addQueryItem("state", query.queryItemValue("state"));
        back.addQueryItem("code", code);
        target.setQuery(back);
        LoopbackServer::Reply reply = LoopbackServer::Reply::text(302, "");
        reply.headers.append({"Location", target.toString(QUrl::FullyEncoded).toUtf8()});
        return reply;
    });
    server.route("POST", "/token", [this](const LoopbackServer::Request& request) {
        const QMap<QString, QString> form = formFields(request.body);
        std::lock_guard lock(mutex);
        const QString challenge = challenges.take(form.value("code")); // one use
        const QString expected = base64Url(
            QCryptographicHash::hash(form.value("code_verifier").toUtf8(), QCryptographicHash::Sha256));
        if (challenge.isEmpty() || challenge != expected ||
            form.value("grant_type") != "authorization_code" || form.value("redirect_uri") != redirectURI ||
            form.value("client_id") != clientID)
            return LoopbackServer::Reply::json(400, QJsonDocument(QJsonObject{{"error", "invalid_grant"}}));
        return LoopbackServer::Reply::json(
            200, QJsonDocument(QJsonObject{{"id_token", QStringLiteral("google-id-token-%1").arg(++tokens)},
                                           {"access_token", "unused"}}));
    });
}

QUrl FakeGoogle::follow(const QUrl& authorizationURL) {
    HttpRequest request;
    request.url = authorizationURL;
    const HttpResponse response = HttpTransport::shared()->send(request);
    const std::optional<QByteArray> location = response.header("Location");
    return location ? QUrl(QString::fromUtf8(*location)) : QUrl();
}
