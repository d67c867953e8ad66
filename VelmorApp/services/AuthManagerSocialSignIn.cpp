// Sign in with Apple and with Google: both end by trading the provider's identity token for the
// product's own session.
#include "AuthManager.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/SecureRandom.h"
#include "Platform/signin/AppleIdAuthorization.h"
#include "Platform/signin/WebAuthSession.h"
#include "WorkerThread.h"
#include "core/Config.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QWindow>

#include <condition_variable>

namespace {

const QString oauthPath = AccountRequests::pathPrefix + QStringLiteral("/auth/oauth");
constexpr std::chrono::seconds googleExchangeTimeout{60};

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A query component as a URL's query keeps it: everything but the characters a query may hold
// as they are is percent-encoded (so a space becomes %20).
QByteArray queryComponent(const QString& value) {
    return QUrl::toPercentEncoding(value, "!$'()*,;:@/?");
}

} // namespace

// One pending answer of a provider: the first end wins, later ones are ignored.
struct AuthManager::ProviderWait {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::optional<QString> text;
    std::optional<QUrl> url;
    std::exception_ptr error;

    void succeed(std::optional<QString> value, std::optional<QUrl> callback) {
        std::lock_guard lock(mutex);
        if (done)
            return;
        done = true;
        text = std::move(value);
        url = std::move(callback);
        ended.notify_all();
    }
    void fail(std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        if (done)
            return;
        done = true;
        error = failure;
        ended.notify_all();
    }
    void await() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return done; });
        if (error)
            std::rethrow_exception(error);
    }
};

AuthManager::GoogleTokenResponse AuthManager::GoogleTokenResponse::fromJsonData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError(QStringLiteral("token reply is not a JSON object"));
    const QJsonValue idToken = document.object().value(QStringLiteral("id_token"));
    if (!idToken.isString())
        throw DecodingError(QStringLiteral("token reply has no string \"id_token\""));
    return {idToken.toString()};
}

QString AuthManager::googleCallbackScheme(const QString& clientID) {
    QString identifyingPart = clientID;
    identifyingPart.remove(googleClientIdSuffix);
    return googleCallbackSchemePrefix + identifyingPart;
}

QString AuthManager::googleRedirectURI(const QString& clientID) {
    return googleCallbackScheme(clientID) + QStringLiteral(":/oauth2redirect");
}

std::optional<QString> AuthManager::randomVerifier(const std::function<std::optional<QByteArray>(qsizetype)>& bytes) {
    const std::optional<QByteArray> random = bytes ? bytes(32) : SecureRandom::bytes(32);
    if (!random || random->size() != 32)
        return std::nullopt;
    return base64Url(*random);
}

QString AuthManager::pkceChallenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

bool AuthManager::appleSignInAvailable() const {
    return appleAuthorization_->isAvailable();
}

void AuthManager::handleExternalCallbackURL(const QUrl& url) {
    webAuthSession_->deliverCallback(url);
}

AuthUser AuthManager::signInWithApple(QWindow* presentationWindow) {
    expectWorkerThread("Sign in with Apple");
    if (!appleAuthorization_->isAvailable())
        throw AuthError(AuthError::Kind::couldNotStart);
    {
        std::lock_guard lock(signInMutex_);
        presentationWindow_ = presentationWindow;
    }
    return finishSocialSignIn(QStringLiteral("apple"), runAppleAuth());
}

QString AuthManager::runAppleAuth() {
    auto wait = std::make_shared<ProviderWait>();
    std::shared_ptr<ProviderWait> earlier;
    {
        std::lock_guard lock(signInMutex_);
        earlier = std::exchange(appleWait_, wait);
    }
    if (earlier)
        earlier->fail(std::make_exception_ptr(AuthError(AuthError::Kind::couldNotStart)));

    appleAuthorization_->perform(
        {QStringLiteral("fullName"), QStringLiteral("email")},
        [this](const std::optional<QByteArray>& identityToken, std::exception_ptr error) {
            std::optional<QString> token;
            if (!error && identityToken) {
                QStringDecoder decoder(QStringDecoder::Utf8);
                const QString text = decoder(*identityToken);
                if (!decoder.hasError())
                    token = text;
            }
            // The answer goes to the newest wait, as the system's sheet answers its delegate.
            std::shared_ptr<ProviderWait> current;
            {
                std::lock_guard lock(signInMutex_);
                current = std::exchange(appleWait_, nullptr);
            }
            if (!current)
                return;
            if (error)
                current->fail(error);
            else if (!token)
                current->fail(std::make_exception_ptr(AuthError(AuthError::Kind::invalidCallback)));
            else
                current->succeed(token, std::nullopt);
        });
    wait->await();
    return *wait->text;
}

AuthUser AuthManager::signInWithGoogle(QWindow* presentationWindow) {
    expectWorkerThread("Google sign-in");
    {
        std::lock_guard lock(signInMutex_);
        presentationWindow_ = presentationWindow;
    }
    return finishSocialSignIn(QStringLiteral("google"), runGoogleAuth());
}

void AuthManager::cancelGoogleSignIn() {
    {
        std::lock_guard lock(signInMutex_);
        if (!webAuthWait_)
            return;
    }
    // Outside the lock: the session answers the waiting completion on this thread, which takes it.
    webAuthSession_->cancel();
}

QString AuthManager::runGoogleAuth() {
    const QString clientID = config_.googleOAuthClientID();
    const QString scheme = googleCallbackScheme(clientID);
    const QString redirectURI = googleRedirectURI(clientID);
    const std::optional<QString> verifier = randomVerifier(randomBytes_);
    const std::optional<QString> state = randomVerifier(randomBytes_);
    if (!verifier || !state)
        throw AuthError(AuthError::Kind::couldNotStart);

    if (!googleAuthorizationEndpoint_.isValid() || googleAuthorizationEndpoint_.host().isEmpty())
        throw AuthError(AuthError::Kind::couldNotStart);
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid email profile")},
        {QStringLiteral("code_challenge"), pkceChallenge(*verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), *state}};
    QByteArrayList encoded;
    for (const auto& [key, value] : items)
        encoded.append(queryComponent(key) + '=' + queryComponent(value));
    QUrl url = googleAuthorizationEndpoint_;
    url.setQuery(QString::fromLatin1(encoded.join('&')), QUrl::StrictMode);
    if (!url.isValid())
        throw AuthError(AuthError::Kind::couldNotStart);

    const QUrl callback = runWebAuthSession(url, scheme);
    raisePresentationAnchor();
    const std::optional<QString> returnedState = queryValue(callback, QStringLiteral("state"));
    if (!returnedState || *returnedState != *state)
        throw AuthError(AuthError::Kind::invalidCallback);
    const std::optional<QString> code = queryValue(callback, QStringLiteral("code"));
    if (!code || code->isEmpty())
        throw AuthError(AuthError::Kind::invalidCallback);
    return exchangeGoogleCode(*code, *verifier, clientID, redirectURI);
}

QUrl AuthManager::runWebAuthSession(const QUrl& url, const QString& scheme) {
    auto wait = std::make_shared<ProviderWait>();
    std::shared_ptr<ProviderWait> earlier;
    {
        std::lock_guard lock(signInMutex_);
        earlier = std::exchange(webAuthWait_, wait);
    }
    if (earlier) {
        // A new sign-in replaces the one still waiting in the browser.
        earlier->fail(std::make_exception_ptr(AuthError(AuthError::Kind::couldNotStart)));
        webAuthSession_->cancel();
    }
    const bool started = webAuthSession_->start(
        url, scheme, [this, wait](const std::optional<QUrl>& callbackURL, std::exception_ptr error) {
            {
                std::lock_guard lock(signInMutex_);
                if (webAuthWait_ == wait)
                    webAuthWait_.reset();
            }
            if (error)
                wait->fail(error);
            else if (callbackURL)
                wait->succeed(std::nullopt, callbackURL);
            else
                wait->fail(std::make_exception_ptr(AuthError(AuthError::Kind::invalidCallback)));
        });
    if (!started) {
        {
            std::lock_guard lock(signInMutex_);
            if (webAuthWait_ == wait)
                webAuthWait_.reset();
        }
        throw AuthError(AuthError::Kind::couldNotStart);
    }
    wait->await();
    return *wait->url;
}

QString AuthManager::exchangeGoogleCode(const QString& code, const QString& verifier, const QString& clientID,
                                        const QString& redirectURI) {
    expectWorkerThread("Google code exchange");
    const QUrl endpoint = googleTokenEndpoint_;
    if (!endpoint.isValid() || endpoint.host().isEmpty() ||
        (endpoint.scheme() != QLatin1String("https") && endpoint.scheme() != QLatin1String("http")))
        throw AuthError(AuthError::Kind::requestFailed);

    const QList<QPair<QString, QString>> fields{{QStringLiteral("client_id"), clientID},
                                                {QStringLiteral("code"), code},
                                                {QStringLiteral("code_verifier"), verifier},
                                                {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                                {QStringLiteral("redirect_uri"), redirectURI}};
    QByteArrayList form;
    for (const auto& [key, value] : fields)
        form.append(key.toUtf8() + '=' + QUrl::toPercentEncoding(value)); // only A-Z a-z 0-9 - . _ ~ stay

    HttpRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.timeout = googleExchangeTimeout;
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.body = form.join('&');
    const HttpResponse response = requests_.send(request);
    if (!response.hasResponse())
        throw TransportError::from(response);
    if (!response.isSuccess())
        throw AuthError(AuthError::Kind::requestFailed); // the refusal's body is not read
    return GoogleTokenResponse::fromJsonData(response.body).idToken;
}

AuthUser AuthManager::finishSocialSignIn(const QString& provider, const QString& identityToken) {
    AccountRequests::Body body{{QStringLiteral("provider"), provider},
                               {QStringLiteral("identityToken"), identityToken}};
    const QMap<QString, QString> pairs = attributionPairs();
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        if (!body.contains(it.key()))
            body.insert(it.key(), it.value());
    const auto payload = requests_.request<SessionPayload>(oauthPath, "POST", body);
    store(payload);
    return payload.user;
}

void AuthManager::raisePresentationAnchor() {
    QPointer<QWindow> window;
    {
        std::lock_guard lock(signInMutex_);
        window = presentationWindow_;
    }
    // The browser had the focus: bring the sign-in window back. With no window, none is made.
    runOnMain([window] {
        QWindow* anchor = window ? window.data() : QGuiApplication::focusWindow();
        if (!anchor)
            return;
        anchor->raise();
        anchor->requestActivate();
    });
}
