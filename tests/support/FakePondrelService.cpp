#include "support/FakePondrelService.h"

#include "Platform/foundation/Iso8601.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

QString field(const FakePondrelService::Request& request, const char* key) {
    return request.json().object().value(QLatin1String(key)).toString();
}

// The prompt-bearing keys the share service refuses, looked for at every depth.
bool holdsPromptKey(const QJsonValue& value) {
    static const QSet<QString> banned{"redactedText", "promptText", "prompt_text", "userInput", "user_input",
                                      "responses",    "response_text", "rawPrompt", "raw_prompt"};
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (banned.contains(it.key()) || holdsPromptKey(it.value()))
                return true;
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (holdsPromptKey(element))
                return true;
    }
    return false;
}

void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace

FakePondrelService::FakePondrelService() {
    defaultAccount_ = addAccount({QStringLiteral("user-1"), QStringLiteral("ada@example.com"),
                                  QStringLiteral("correct horse"), QStringLiteral("Ada"),
                                  QStringLiteral("Lovelace"), std::nullopt, QStringLiteral("email")});
    installDefaults();
}

Config::Values FakePondrelService::configValues() const {
    // Every service the program talks to points here, so nothing leaves 127.0.0.1.
    Config::Values values = Config::Values::compiledDefaults();
    values.desktopAuthBaseURL = baseURL();
    values.cohortApiBaseURL = baseURL() + QStringLiteral("/");
    values.shareLandingApiBaseURL = baseURL();
    values.analyticsHost = baseURL();
    return values;
}

QString FakePondrelService::api(const QString& path) {
    return QStringLiteral("/api/v2/saas/pondrel") + path;
}

void FakePondrelService::script(const QByteArray& method, const QString& path, Reply reply) {
    server_.route(method, path, std::move(reply));
}

void FakePondrelService::scriptSequence(const QByteArray& method, const QString& path,
                                        std::vector<Reply> replies) {
    server_.routeSequence(method, path, std::move(replies));
}

void FakePondrelService::script(const QByteArray& method, const QString& path, Handler handler) {
    server_.route(method, path, std::move(handler));
}

void FakePondrelService::restore(const QByteArray& method, const QString& path) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (auto it = defaults_.find({method.toUpper(), path}); it != defaults_.end())
            handler = it->second;
    }
    if (handler)
        server_.route(method, path, handler);
    else
        server_.route(method, path, Reply::text(404, "no route"));
}

FakePondrelService::Reply FakePondrelService::data(const QJsonValue& payload, int status) {
    return Reply::json(status, QJsonDocument(QJsonObject{{QStringLiteral("data"), payload}}));
}

FakePondrelService::Reply FakePondrelService::message(int status, const QString& text) {
    return Reply::json(status, QJsonDocument(QJsonObject{{QStringLiteral("message"), text}}));
}

FakePondrelService::Reply FakePondrelService::malformed(int status) {
    Reply reply = Reply::text(status, "<html><body>Bad gateway</body></html>");
    reply.contentType = "text/html";
    return reply;
}

FakePondrelService::Reply FakePondrelService::empty(int status) {
    return Reply::text(status, {});
}

FakePondrelService::Reply FakePondrelService::delayed(Reply reply, std::chrono::milliseconds delay) {
    reply.delay = delay;
    return reply;
}

std::vector<FakePondrelService::Request> FakePondrelService::calls(const QByteArray& method,
                                                                   const QString& path) const {
    return server_.requests(method, path);
}

std::size_t FakePondrelService::callCount(const QByteArray& method, const QString& path) const {
    return calls(method, path).size();
}

FakePondrelService::Account FakePondrelService::addAccount(Account account) {
    std::lock_guard lock(mutex_);
    if (account.id.isEmpty())
        account.id = QStringLiteral("user-%1").arg(accounts_.size() + 1);
    accounts_.insert(account.id, account);
    return account;
}

std::optional<FakePondrelService::Account> FakePondrelService::findAccount(const QString& email) const {
    std::lock_guard lock(mutex_);
    for (const Account& account : accounts_)
        if (account.email.compare(email, Qt::CaseInsensitive) == 0)
            return account;
    return std::nullopt;
}

QJsonObject FakePondrelService::userJson(const Account& account) {
    QJsonObject user{{QStringLiteral("id"), account.id}, {QStringLiteral("email"), account.email}};
    putOptional(user, "firstName", account.firstName);
    putOptional(user, "lastName", account.lastName);
    putOptional(user, "displayName", account.displayName);
    putOptional(user, "provider", account.provider);
    user.insert(QStringLiteral("status"), QStringLiteral("active"));
    user.insert(QStringLiteral("emailVerified"), true);
    return user;
}

QJsonObject FakePondrelService::issueSession(const QString& accountId,
                                             std::optional<QString> accessExpiresAt) {
    std::lock_guard lock(mutex_);
    const Account account = accounts_.value(accountId);
    const int serial = ++issued_;
    const QString access = QStringLiteral("access-%1-%2").arg(accountId).arg(serial);
    const QString refresh = QStringLiteral("refresh-%1-%2").arg(accountId).arg(serial);
    accessTokens_.insert(access, accountId);
    refreshTokens_.insert(refresh, accountId);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QJsonObject{
        {QStringLiteral("accessToken"), access},
        {QStringLiteral("accessExpiresAt"),
         accessExpiresAt.value_or(Iso8601::standard().string(now.addSecs(accessLifetime_.count())))},
        {QStringLiteral("refreshToken"), refresh},
        {QStringLiteral("refreshExpiresAt"), Iso8601::velmor().string(now.addDays(30))},
        {QStringLiteral("user"), userJson(account)},
    };
}

void FakePondrelService::setAccessLifetime(std::chrono::seconds lifetime) {
    std::lock_guard lock(mutex_);
    accessLifetime_ = lifetime;
}

void FakePondrelService::revokeAccessTokens() {
    std::lock_guard lock(mutex_);
    accessTokens_.clear();
}

bool FakePondrelService::isLiveRefreshToken(const QString& token) const {
    std::lock_guard lock(mutex_);
    return refreshTokens_.contains(token);
}

std::optional<QString> FakePondrelService::bearerAccount(const Request& request) const {
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(header.mid(7));
    std::lock_guard lock(mutex_);
    if (auto it = accessTokens_.find(token); it != accessTokens_.end() && accounts_.contains(*it))
        return *it;
    return std::nullopt;
}

void FakePondrelService::installDefault(const QByteArray& method, const QString& path, Handler handler) {
    {
        std::lock_guard lock(mutex_);
        defaults_[{method.toUpper(), path}] = handler;
    }
    server_.route(method, path, std::move(handler));
}

FakePondrelService::Handler
FakePondrelService::withBearer(std::function<Reply(const Request&, const QString& accountId)> handler) {
    return [this, handler](const Request& request) {
        const std::optional<QString> accountId = bearerAccount(request);
        if (!accountId)
            return message(401, QStringLiteral("Unauthorized"));
        return handler(request, *accountId);
    };
}

void FakePondrelService::installDefaults() {
    const QJsonValue null = QJsonValue(QJsonValue::Null);

    installDefault("POST", api("/auth/native/login"), [this](const Request& request) {
        const std::optional<Account> found = findAccount(field(request, "email"));
        if (!found || found->password != field(request, "password"))
            return message(401, QStringLiteral("Invalid email or password."));
        return data(issueSession(found->id));
    });

    installDefault("POST", api("/auth/native/signup"), [this](const Request& request) {
        const QString email = field(request, "email");
        if (email.isEmpty() || field(request, "password").isEmpty())
            return message(400, QStringLiteral("Email and password are required."));
        if (findAccount(email))
            return message(409, QStringLiteral("An account with this email already exists."));
        const auto optionalField = [&](const char* key) -> std::optional<QString> {
            const QString value = field(request, key);
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        };
        const Account created =
            addAccount({QString(), email, field(request, "password"), optionalField("firstName"),
                        optionalField("lastName"), optionalField("displayName"), QStringLiteral("email")});
        return data(issueSession(created.id), 201);
    });

    // Social sign-in: any non-empty identity token of a known provider names one account, made on
    // first use.
    installDefault("POST", api("/auth/oauth"), [this](const Request& request) {
        const QString provider = field(request, "provider");
        const QString token = field(request, "identityToken");
        if (provider != QLatin1String("apple") && provider != QLatin1String("google"))
            return message(400, QStringLiteral("Unsupported provider."));
        if (token.isEmpty())
            return message(401, QStringLiteral("Invalid identity token."));
        const QString email = provider + QStringLiteral("-") +
                              QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha1)
                                                      .toHex()
                                                      .left(12)) +
                              QStringLiteral("@example.com");
        const std::optional<Account> existing = findAccount(email);
        const Account account =
            existing ? *existing
                     : addAccount({QString(), email, QString(), std::nullopt, std::nullopt, std::nullopt, provider});
        return data(issueSession(account.id));
    });

    installDefault("POST", api("/auth/refresh"), [this](const Request& request) {
        const QString token = field(request, "refreshToken");
        QString accountId;
        {
            std::lock_guard lock(mutex_);
            accountId = refreshTokens_.take(token); // rotated: each refresh token works once
        }
        if (accountId.isEmpty())
            return message(401, QStringLiteral("Refresh token expired."));
        return data(issueSession(accountId));
    });

    installDefault("POST", api("/auth/logout"), [this, null](const Request& request) {
        std::lock_guard lock(mutex_);
        refreshTokens_.remove(field(request, "refreshToken"));
        return data(null);
    });

    installDefault("POST", api("/auth/forgot-password"), [null](const Request&) { return data(null); });

    installDefault("POST", api("/auth/change-password"),
                   withBearer([this, null](const Request& request, const QString& accountId) {
                       std::lock_guard lock(mutex_);
                       Account& account = accounts_[accountId];
                       if (account.password != field(request, "currentPassword"))
                           return message(400, QStringLiteral("Current password is incorrect."));
                       account.password = field(request, "newPassword");
                       return data(null);
                   }));

    installDefault("PATCH", api("/auth/profile"),
                   withBearer([this](const Request& request, const QString& accountId) {
                       Account account;
                       {
                           std::lock_guard lock(mutex_);
                           Account& stored = accounts_[accountId];
                           stored.email = field(request, "email");
                           stored.firstName = field(request, "firstName");
                           stored.lastName = field(request, "lastName");
                           stored.displayName = field(request, "displayName");
                           account = stored;
                       }
                       return data(QJsonObject{{QStringLiteral("user"), userJson(account)}});
                   }));

    installDefault("POST", api("/auth/verify-email/resend"),
                   withBearer([null](const Request&, const QString&) { return data(null); }));

    installDefault("POST", api("/auth/delete-account"),
                   withBearer([this, null](const Request& request, const QString& accountId) {
                       if (field(request, "confirmation") != QLatin1String("DELETE"))
                           return message(400, QStringLiteral("Confirmation required."));
                       std::lock_guard lock(mutex_);
                       accounts_.remove(accountId);
                       for (QMap<QString, QString>* tokens : {&accessTokens_, &refreshTokens_})
                           tokens->removeIf([&](auto it) { return it.value() == accountId; });
                       return data(null);
                   }));

    installDefault("POST", api("/auth/google-consent"),
                   withBearer([null](const Request&, const QString&) { return data(null); }));

    installDefault("POST", api("/feedback"), withBearer([](const Request&, const QString&) {
                       return data(QJsonObject{{QStringLiteral("id"), QStringLiteral("feedback-1")}}, 201);
                   }));

    // The account's day history: an upload replaces each sent day, a read answers them in date order.
    installDefault("POST", api("/history/sync"), withBearer([this](const Request& request, const QString& accountId) {
                       const QJsonObject body = request.json().object();
                       const QJsonValue days = body.value(QStringLiteral("days"));
                       if (body.value(QStringLiteral("surface")).toString() != QStringLiteral("desktop") ||
                           !days.isArray())
                           return message(400, QStringLiteral("Invalid history payload."));
                       std::lock_guard lock(mutex_);
                       for (const QJsonValue& day : days.toArray())
                           history_[accountId].insert(day.toObject().value(QStringLiteral("isoDate")).toString(),
                                                      day.toObject());
                       return data(QJsonObject{{QStringLiteral("received"), days.toArray().size()}});
                   }));
    // The share service: a JSON object of a known type and version, holding no prompt-bearing key.
    installDefault("POST", "/api/share-create", [this](const Request& request) {
        if (!request.header("Content-Type").startsWith("application/json"))
            return message(400, QStringLiteral("Expected application/json."));
        const QJsonDocument document = request.json();
        const QJsonObject body = document.object();
        const QString type = body.value(QStringLiteral("type")).toString();
        if (!document.isObject() || !body.value(QStringLiteral("id")).isString() ||
            (type != QLatin1String("s") && type != QLatin1String("w") && type != QLatin1String("m")) ||
            body.value(QStringLiteral("version")) != QJsonValue(QStringLiteral("1.0")))
            return message(400, QStringLiteral("Invalid share payload."));
        if (holdsPromptKey(body))
            return message(400, QStringLiteral("Prompt text is not accepted."));
        std::lock_guard lock(mutex_);
        shares_.insert(body.value(QStringLiteral("id")).toString(), body);
        return Reply::json(200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}}));
    });
    installDefault("GET", api("/history"), withBearer([this](const Request&, const QString& accountId) {
                       return data(QJsonObject{{QStringLiteral("days"), historyArray(accountId)}});
                   }));
}

QJsonArray FakePondrelService::historyArray(const QString& accountId) const {
    std::lock_guard lock(mutex_);
    QJsonArray days;
    for (const QJsonObject& day : history_.value(accountId))
        days.append(day);
    return days;
}

QList<QJsonObject> FakePondrelService::historyDays(const QString& accountId) const {
    std::lock_guard lock(mutex_);
    return history_.value(accountId).values();
}

void FakePondrelService::setHistoryDays(const QString& accountId, const QList<QJsonObject>& days) {
    std::lock_guard lock(mutex_);
    QMap<QString, QJsonObject>& stored = history_[accountId];
    stored.clear();
    for (const QJsonObject& day : days)
        stored.insert(day.value(QStringLiteral("isoDate")).toString(), day);
}

std::optional<QJsonObject> FakePondrelService::sharePayload(const QString& id) const {
    std::lock_guard lock(mutex_);
    if (auto it = shares_.find(id); it != shares_.end())
        return *it;
    return std::nullopt;
}
