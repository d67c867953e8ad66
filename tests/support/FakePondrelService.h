#pragma once

#include "core/Config.h"
#include "support/LoopbackServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>

// A fake of the product's account and scoring service: a real HTTP server on 127.0.0.1 that
// speaks the account endpoints the way the service does (sessions, rotating refresh tokens, bearer
// checks, {"data": ...} and {"message": ...} replies). Any endpoint can be scripted instead: a
// fixed reply, a sequence, or a handler, with any status, delay or malformed body. Every request
// is logged. Clients reach it through configValues().
class FakePondrelService {
public:
    using Request = LoopbackServer::Request;
    using Reply = LoopbackServer::Reply;
    using Handler = LoopbackServer::Handler;

    struct Account {
        QString id;
        QString email;
        QString password;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> displayName;
        std::optional<QString> provider;
    };

    // Serving the built-in account behaviour with one account, `account()`.
    FakePondrelService();

    LoopbackServer& server() { return server_; }
    QString baseURL() const { return server_.baseURL(); }
    // The compiled defaults with the account and scoring, cohort ("/cohort/..."), share and
    // analytics base URLs pointing here.
    Config::Values configValues() const;

    // The full path of an account-service endpoint: api("/auth/refresh").
    static QString api(const QString& path);

    // Scripting. A script replaces the built-in behaviour of that method and path until restored.
    void script(const QByteArray& method, const QString& path, Reply reply);
    void scriptSequence(const QByteArray& method, const QString& path, std::vector<Reply> replies);
    void script(const QByteArray& method, const QString& path, Handler handler);
    void restore(const QByteArray& method, const QString& path);

    // Reply bodies.
    static Reply data(const QJsonValue& payload, int status = 200); // {"data": payload}
    static Reply message(int status, const QString& text);          // {"message": text}
    static Reply malformed(int status = 200);                       // an HTML page
    static Reply empty(int status);                                 // no body at all
    static Reply delayed(Reply reply, std::chrono::milliseconds delay);

    // The call log.
    std::vector<Request> calls(const QByteArray& method, const QString& path) const;
    std::size_t callCount(const QByteArray& method, const QString& path) const;
    std::vector<Request> allCalls() const { return server_.requests(); }
    void clearCalls() { server_.clearRequests(); }

    // Accounts and sessions of the built-in behaviour.
    const Account& account() const { return defaultAccount_; }
    Account addAccount(Account account);
    std::optional<Account> findAccount(const QString& email) const;
    // Issues a session for the account with that id and returns its payload; the access token
    // expires at `accessExpiresAt` (default: now plus the access lifetime).
    QJsonObject issueSession(const QString& accountId, std::optional<QString> accessExpiresAt = std::nullopt);
    void setAccessLifetime(std::chrono::seconds lifetime);
    // Every access token issued so far stops being accepted (refresh tokens stay good).
    void revokeAccessTokens();
    bool isLiveRefreshToken(const QString& token) const;
    // The account id of a request's valid bearer token, if any; for handlers of later endpoints.
    std::optional<QString> bearerAccount(const Request& request) const;
    static QJsonObject userJson(const Account& account);

    // The day history the built-in "/history/sync" and "/history" keep per account, by day key.
    QList<QJsonObject> historyDays(const QString& accountId) const;
    void setHistoryDays(const QString& accountId, const QList<QJsonObject>& days);

    // The last payload the built-in "/api/share-create" accepted under that share id.
    std::optional<QJsonObject> sharePayload(const QString& id) const;

private:
    void installDefaults();
    void installDefault(const QByteArray& method, const QString& path, Handler handler);
    Handler withBearer(std::function<Reply(const Request&, const QString& accountId)> handler);
    QJsonArray historyArray(const QString& accountId) const;

    LoopbackServer server_;
    Account defaultAccount_;

    mutable std::mutex mutex_;
    std::map<std::pair<QByteArray, QString>, Handler> defaults_;
    QMap<QString, Account> accounts_;      // by id
    QMap<QString, QString> accessTokens_;  // token → account id
    QMap<QString, QString> refreshTokens_; // token → account id
    std::chrono::seconds accessLifetime_{3600};
    int issued_ = 0;
    QMap<QString, QMap<QString, QJsonObject>> history_; // account id → day key → day record
    QMap<QString, QJsonObject> shares_;                 // share id → last accepted payload
};
