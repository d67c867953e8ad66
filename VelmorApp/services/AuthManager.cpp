#include "AuthManager.h"

#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "WorkerThread.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "store/KeychainError.h"
#include "store/KeychainStore.h"
#include "telemetry/AppHealthTelemetry.h"
#include "telemetry/AttributionStore.h"
#include "Platform/signin/AppleIdAuthorization.h"
#include "Platform/signin/WebAuthSession.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <thread>

namespace {

const QString refreshPath = AccountRequests::pathPrefix + QStringLiteral("/auth/refresh");
const QString logoutPath = AccountRequests::pathPrefix + QStringLiteral("/auth/logout");
const QString loginPath = AccountRequests::pathPrefix + QStringLiteral("/auth/native/login");
const QString signupPath = AccountRequests::pathPrefix + QStringLiteral("/auth/native/signup");
const QString forgotPasswordPath = AccountRequests::pathPrefix + QStringLiteral("/auth/forgot-password");
const QString changePasswordPath = AccountRequests::pathPrefix + QStringLiteral("/auth/change-password");
const QString profilePath = AccountRequests::pathPrefix + QStringLiteral("/auth/profile");
const QString resendVerificationPath =
    AccountRequests::pathPrefix + QStringLiteral("/auth/verify-email/resend");
const QString deleteAccountPath = AccountRequests::pathPrefix + QStringLiteral("/auth/delete-account");
const QString googleConsentPath = AccountRequests::pathPrefix + QStringLiteral("/auth/google-consent");
const QString googleConsentKey = QStringLiteral("googleConsent");

// A token with this much validity left, or less, is refreshed before it is handed out.
constexpr qint64 freshnessMarginMs = 60'000;

QString describe(const std::exception& error) {
    return QString::fromStdString(error.what());
}

std::optional<QString> utf8Text(const std::optional<QByteArray>& data) {
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

AppHealthTelemetry::RefreshOutcome classify(const std::exception& error) {
    if (const auto* transport = dynamic_cast<const TransportError*>(&error))
        return transport->isTimeout() ? AppHealthTelemetry::RefreshOutcome::timeout
                                      : AppHealthTelemetry::RefreshOutcome::network;
    return AppHealthTelemetry::RefreshOutcome::invalidResponse;
}

QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

} // namespace

AuthManager& AuthManager::shared() {
    static AuthManager* instance = [] {
        Config::setStoredAccountNameProvider([] { return AuthManager::storedAccountName(); });
        return new AuthManager(); // in use until the process ends
    }();
    return *instance;
}

AuthManager::AuthManager() : AuthManager(Dependencies{}) {}

AuthManager::AuthManager(Dependencies dependencies)
    : config_(dependencies.config ? *dependencies.config : Config::shared()),
      defaults_(dependencies.defaults ? *dependencies.defaults : UserDefaults::standard()),
      analytics_(dependencies.analytics),
      health_(dependencies.health ? *dependencies.health : AppHealthTelemetry::shared()),
      bundle_(dependencies.bundle ? *dependencies.bundle : Bundle::main()),
      attributionPairs_(std::move(dependencies.attributionPairs)),
      now_(dependencies.now ? std::move(dependencies.now) : [] { return QDateTime::currentDateTimeUtc(); }),
      sleep_(dependencies.sleep ? std::move(dependencies.sleep)
                                : [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }),
      requests_(config_, std::move(dependencies.transport)) {
    background_.setMaxThreadCount(2);
    if (!attributionPairs_)
        attributionPairs_ = [this](const QDateTime& now) { return AttributionStore(defaults_).replay(now); };
    webAuthSession_ = dependencies.webAuthSession ? std::move(dependencies.webAuthSession) : WebAuthSession::shared();
    appleAuthorization_ = dependencies.appleAuthorization ? std::move(dependencies.appleAuthorization)
                                                          : AppleIdAuthorization::shared();
    googleAuthorizationEndpoint_ = dependencies.googleAuthorizationEndpoint.isEmpty()
                                       ? QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"))
                                       : dependencies.googleAuthorizationEndpoint;
    googleTokenEndpoint_ = dependencies.googleTokenEndpoint.isEmpty()
                               ? QUrl(QStringLiteral("https://oauth2.googleapis.com/token"))
                               : dependencies.googleTokenEndpoint;
    randomBytes_ = std::move(dependencies.randomBytes);

    const std::optional<QString>& identifier = bundle_.bundleIdentifier;
    if (identifier && identifier->endsWith(QStringLiteral(".dev")))
        return; // development builds start signed out whatever is stored

    try {
        const StoredRead read = readStoredCredentials();
        std::optional<AuthCredentials> credentials = read.credentials;
        CredentialReadHealth health = read.health;
        if (!credentials) {
            credentials = readLegacyCredentials();
            if (credentials)
                health = CredentialReadHealth::LegacyRestored;
        }
        std::lock_guard lock(stateMutex_);
        credentials_ = credentials;
        user_ = credentials ? std::optional<AuthUser>(credentials->user) : std::nullopt;
        credentialLoadHealth_ = health;
        if (!credentials)
            defaults_.remove(authUserKey);
    } catch (const std::exception& error) {
        Logger::log(QStringLiteral("auth credential read unavailable at init (keeping stored state): ") +
                    describe(error));
        std::lock_guard lock(stateMutex_);
        credentialsReadFailed_ = true;
        if (const auto* keychain = dynamic_cast<const KeychainError*>(&error))
            credentialLoadHealth_ = CredentialReadHealths::keychainStatus(keychain->status());
    }
    startGoogleConsentSync();
}

AuthManager::~AuthManager() {
    background_.waitForDone();
}

// MARK: state

bool AuthManager::isSignedIn() const {
    std::lock_guard lock(stateMutex_);
    return credentials_ && user_;
}

std::optional<AuthUser> AuthManager::user() const {
    std::lock_guard lock(stateMutex_);
    return user_;
}

CredentialReadHealth AuthManager::credentialLoadHealth() const {
    std::lock_guard lock(stateMutex_);
    return credentialLoadHealth_;
}

bool AuthManager::credentialsReadFailed() const {
    std::lock_guard lock(stateMutex_);
    return credentialsReadFailed_;
}

// MARK: stored session

AuthManager::StoredRead AuthManager::readStoredCredentials() const {
    const std::optional<QByteArray> data = KeychainStore::readData(credentialsAccount); // throws on failure
    if (!data)
        return {std::nullopt, CredentialReadHealth::Missing};
    try {
        return {AuthCredentials::fromJsonData(*data), CredentialReadHealth::Present};
    } catch (const DecodingError& error) {
        Logger::log(QStringLiteral("auth credential decode failed (treating as absent): ") + describe(error));
        return {std::nullopt, CredentialReadHealth::InvalidData};
    }
}

std::optional<AuthCredentials> AuthManager::readLegacyCredentials() const {
    try {
        const std::optional<QString> accessToken =
            utf8Text(KeychainStore::readData(legacyAccessTokenAccount));
        if (!accessToken)
            return std::nullopt;
        const std::optional<QString> refreshToken =
            utf8Text(KeychainStore::readData(legacyRefreshTokenAccount));
        if (!refreshToken)
            return std::nullopt;
        const std::optional<AuthUser> user = readStoredUser();
        if (!user)
            return std::nullopt;

        AuthCredentials credentials{
            *accessToken, defaults_.stringForKey(accessExpiresAtKey).value_or(QString()), *refreshToken,
            defaults_.stringForKey(refreshExpiresAtKey).value_or(QString()), *user};
        KeychainStore::saveData(credentials.toJsonData(), credentialsAccount);
        KeychainStore::deleteItem(legacyAccessTokenAccount);
        KeychainStore::deleteItem(legacyRefreshTokenAccount);
        return credentials;
    } catch (const std::exception& error) {
        Logger::log(QStringLiteral("legacy auth credential migration failed: ") + describe(error));
        return std::nullopt;
    }
}

std::optional<AuthUser> AuthManager::readStoredUser() const {
    const std::optional<QByteArray> data = defaults_.dataForKey(authUserKey);
    if (!data)
        return std::nullopt;
    try {
        return AuthUser::fromJson(AccountJson::object(*data));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

bool AuthManager::recoverStoredCredentialsIfNeeded() {
    {
        std::lock_guard lock(stateMutex_);
        if (!credentialsReadFailed_ || credentials_)
            return credentials_ && user_;
    }
    expectWorkerThread("AuthManager::recoverStoredCredentialsIfNeeded");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        Effects effects;
        std::optional<bool> result;
        {
            std::lock_guard write(writeMutex_);
            {
                std::lock_guard lock(stateMutex_);
                if (credentials_) // signed in meanwhile: nothing left to recover
                    return user_.has_value();
            }
            try {
                const StoredRead read = readStoredCredentials();
                std::lock_guard lock(stateMutex_);
                credentialLoadHealth_ = read.health;
                credentialsReadFailed_ = false;
                if (!read.credentials) {
                    defaults_.remove(authUserKey);
                    Logger::log(QStringLiteral("auth: keychain recovered — no stored session exists"));
                    result = false;
                } else {
                    credentials_ = read.credentials;
                    user_ = read.credentials->user;
                    Logger::log(QStringLiteral("auth: stored credentials recovered on retry attempt %1")
                                    .arg(attempt));
                    effects.postChanged = true;
                    effects.startConsentSync = true;
                    result = true;
                }
            } catch (const std::exception& error) {
                Logger::log(QStringLiteral("auth credential re-read failed (attempt %1): ").arg(attempt) +
                            describe(error));
            }
        }
        if (result) {
            apply(effects);
            return *result;
        }
        sleep_(std::chrono::milliseconds(400 * attempt));
    }
    return false;
}

// MARK: tokens

bool AuthManager::accessTokenIsFreshLocked() const {
    if (!credentials_ || credentials_->accessToken.isEmpty() || credentials_->accessExpiresAt.isEmpty())
        return false;
    std::optional<QDateTime> expiry = Iso8601::standard().date(credentials_->accessExpiresAt);
    if (!expiry)
        expiry = Iso8601::velmor().date(credentials_->accessExpiresAt);
    if (!expiry)
        return false;
    return expiry->toMSecsSinceEpoch() - now_().toMSecsSinceEpoch() > freshnessMarginMs;
}

std::optional<QString> AuthManager::validAccessToken() {
    {
        std::lock_guard lock(stateMutex_);
        if (!credentials_)
            return std::nullopt;
        if (accessTokenIsFreshLocked())
            return credentials_->accessToken;
    }
    if (!refreshIfNeeded())
        return std::nullopt;
    std::lock_guard lock(stateMutex_);
    return credentials_ ? std::optional<QString>(credentials_->accessToken) : std::nullopt;
}

bool AuthManager::refreshIfNeeded() {
    return refresh(true);
}

bool AuthManager::forceRefreshAccessToken() {
    return refresh(false);
}

bool AuthManager::refresh(bool onlyWhenStale) {
    std::promise<bool> promise;
    QString refreshToken;
    {
        std::unique_lock lock(stateMutex_);
        if (refreshInFlight_) {
            // Join the refresh in flight; the lock is released first, as that refresh needs it to finish.
            const std::shared_future<bool> running = *refreshInFlight_;
            lock.unlock();
            return running.get();
        }
        if (!credentials_)
            return false;
        if (onlyWhenStale && accessTokenIsFreshLocked())
            return true;
        // Claimed before the lock is released, so no second request can start meanwhile.
        refreshInFlight_ = promise.get_future().share();
        refreshToken = credentials_->refreshToken;
    }
    expectWorkerThread("AuthManager refresh");
    bool result = false;
    try {
        result = performRefresh(refreshToken);
    } catch (const std::exception& error) {
        Logger::log(QStringLiteral("auth refresh failed unexpectedly — keeping session: ") + describe(error));
    }
    {
        std::lock_guard lock(stateMutex_);
        refreshInFlight_.reset();
    }
    promise.set_value(result);
    return result;
}

bool AuthManager::performRefresh(const QString& refreshToken) {
    using Outcome = AppHealthTelemetry::RefreshOutcome;
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    const auto count = [&](Outcome outcome) { health_.recordAuthRefresh(outcome, consent); };

    HttpRequest request;
    request.method = "POST";
    try {
        request.url = requests_.makeURL(refreshPath);
    } catch (const AuthError&) {
        Logger::log(QStringLiteral("auth refresh: invalid base URL — aborting"));
        count(Outcome::invalidResponse);
        return false;
    }
    request.timeout = AccountRequests::requestTimeout;
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("refreshToken"), refreshToken}})
                       .toJson(QJsonDocument::Compact);

    const HttpResponse response = requests_.send(request);
    if (!response.hasResponse()) {
        const TransportError error = TransportError::from(response);
        count(classify(error));
        Logger::log(QStringLiteral("auth refresh network error — keeping session: ") + describe(error));
        return false;
    }

    Effects effects;
    bool result = false;
    {
        std::lock_guard write(writeMutex_);
        {
            std::lock_guard lock(stateMutex_);
            if (!credentials_ || credentials_->refreshToken != refreshToken)
                return false; // a sign-out or a newer session came first: the reply is not ours
        }
        const int status = response.status;
        if (status == 401 || status == 403) {
            count(Outcome::rejected);
            Logger::log(QStringLiteral("auth refresh rejected (HTTP %1) — signing out").arg(status));
            signOutLocalLocked(effects);
        } else if (!response.isSuccess()) {
            count(Outcome::otherHTTP);
            Logger::log(
                QStringLiteral("auth refresh transient failure (HTTP %1) — keeping session").arg(status));
        } else {
            try {
                storeLocked(APIEnvelope<SessionPayload>::fromJsonData(response.body).data, effects);
                count(Outcome::succeeded);
                result = true;
            } catch (const std::exception& error) {
                count(classify(error));
                Logger::log(QStringLiteral("auth refresh network error — keeping session: ") +
                            describe(error));
            }
        }
    }
    apply(effects);
    return result;
}

// MARK: storing and clearing

void AuthManager::store(const SessionPayload& payload) {
    Effects effects;
    {
        std::lock_guard write(writeMutex_);
        storeLocked(payload, effects);
    }
    apply(effects);
}

void AuthManager::storeLocked(const SessionPayload& payload, Effects& effects) {
    std::optional<QString> previousId;
    {
        std::lock_guard lock(stateMutex_);
        if (user_)
            previousId = user_->id;
    }
    const AuthCredentials credentials = AuthCredentials::from(payload);
    // Replaced in place: a failed write leaves the item, and everything here, as it was.
    KeychainStore::saveData(credentials.toJsonData(), credentialsAccount);

    {
        std::lock_guard lock(stateMutex_);
        credentials_ = credentials;
        user_ = payload.user;
    }
    defaults_.set(accessExpiresAtKey, payload.accessExpiresAt);
    defaults_.set(refreshExpiresAtKey, payload.refreshExpiresAt);
    defaults_.set(authUserKey, QJsonDocument(payload.user.toJson()).toJson(QJsonDocument::Compact));

    effects.postChanged = true;
    effects.startConsentSync = true;
    if (!previousId || *previousId != payload.user.id)
        effects.signedIn = payload.user;
}

void AuthManager::signOutLocal() {
    Effects effects;
    {
        std::lock_guard write(writeMutex_);
        signOutLocalLocked(effects);
    }
    apply(effects);
}

void AuthManager::signOutLocalLocked(Effects& effects) {
    {
        std::lock_guard lock(stateMutex_);
        if (user_)
            effects.signedOutAccount = user_->id;
        credentials_.reset();
        user_.reset();
    }
    KeychainStore::deleteItem(credentialsAccount);
    KeychainStore::deleteItem(legacyAccessTokenAccount);
    KeychainStore::deleteItem(legacyRefreshTokenAccount);
    defaults_.remove(accessExpiresAtKey);
    defaults_.remove(refreshExpiresAtKey);
    defaults_.remove(authUserKey);
    effects.postChanged = true;
}

void AuthManager::apply(const Effects& effects) {
    if (effects.signedOutAccount)
        track(QStringLiteral("signed_out"),
              QVariantMap{{QStringLiteral("account_id"), *effects.signedOutAccount}}, std::nullopt);
    if (effects.postChanged)
        NotificationCenter::shared().post(desktopAuthStateChanged);
    if (effects.startConsentSync)
        startGoogleConsentSync();
    if (effects.signedIn) {
        const AuthUser& user = *effects.signedIn;
        std::optional<QVariantMap> properties;
        if (user.provider)
            properties = QVariantMap{{QStringLiteral("auth_provider"), *user.provider}};
        track(QStringLiteral("signed_in"), properties,
              QVariantMap{
                  {QStringLiteral("account_id"), user.id},
                  {QStringLiteral("auth_provider"), user.provider.value_or(QStringLiteral("unknown"))}});
    }
}

void AuthManager::track(const QString& event, const std::optional<QVariantMap>& properties,
                        const std::optional<QVariantMap>& personProperties) {
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    if (!consent.granted)
        return;
    Analytics& analytics = analytics_ ? *analytics_ : Analytics::shared();
    analytics.track(event, properties, personProperties, consent.generation);
}

void AuthManager::signOut() {
    std::optional<QString> refreshToken;
    {
        std::lock_guard lock(stateMutex_);
        if (credentials_)
            refreshToken = credentials_->refreshToken;
    }
    if (refreshToken) {
        expectWorkerThread("AuthManager::signOut");
        try {
            requests_.request<std::optional<EmptyData>>(logoutPath, "POST",
                                                        {{QStringLiteral("refreshToken"), *refreshToken}});
        } catch (const std::exception&) {
            // signed out here whatever the service answered
        }
    }
    signOutLocal();
}

std::optional<QString> AuthManager::storedAccountName() {
    return storedAccountName(UserDefaults::standard());
}

std::optional<QString> AuthManager::storedAccountName(const UserDefaults& defaults) {
    const std::optional<QByteArray> data = defaults.dataForKey(authUserKey);
    if (!data)
        return std::nullopt;
    AuthUser user;
    try {
        user = AuthUser::fromJson(AccountJson::object(*data));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (const QString display = trimmed(user.displayName); !display.isEmpty())
        return display;
    QStringList parts;
    for (const QString& part : {trimmed(user.firstName), trimmed(user.lastName)})
        if (!part.isEmpty())
            parts.append(part);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u' ');
}

// MARK: e-mail sign-in and account operations

AuthUser AuthManager::signInNative(const QString& email, const QString& password) {
    const auto payload = requests_.request<SessionPayload>(
        loginPath, "POST", {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    store(payload);
    return payload.user;
}

AuthUser AuthManager::signUpNative(const QString& email, const QString& password, const QString& firstName,
                                   const QString& lastName, const QString& displayName) {
    AccountRequests::Body body{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("firstName"), firstName},
                               {QStringLiteral("lastName"), lastName},
                               {QStringLiteral("displayName"), displayName}};
    const QMap<QString, QString> pairs = attributionPairs();
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        if (!body.contains(it.key())) // what the user typed wins
            body.insert(it.key(), it.value());
    const auto payload = requests_.request<SessionPayload>(signupPath, "POST", body);
    store(payload);
    return payload.user;
}

void AuthManager::requestPasswordReset(const QString& email) {
    requests_.request<std::optional<EmptyData>>(forgotPasswordPath, "POST",
                                                {{QStringLiteral("email"), email}});
}

QString AuthManager::requireToken() {
    const std::optional<QString> token = validAccessToken();
    if (!token)
        throw AuthError(AuthError::Kind::requestFailed);
    return *token;
}

void AuthManager::changePassword(const QString& currentPassword, const QString& newPassword) {
    const QString token = requireToken();
    requests_.request<std::optional<EmptyData>>(
        changePasswordPath, "POST",
        {{QStringLiteral("currentPassword"), currentPassword}, {QStringLiteral("newPassword"), newPassword}},
        token);
    signOutLocal();
}

AuthUser AuthManager::updateProfile(const QString& email, const QString& firstName, const QString& lastName,
                                    const QString& displayName) {
    const QString token = requireToken();
    const UserEnvelope envelope =
        requests_.request<UserEnvelope>(profilePath, "PATCH",
                                        {{QStringLiteral("email"), email},
                                         {QStringLiteral("firstName"), firstName},
                                         {QStringLiteral("lastName"), lastName},
                                         {QStringLiteral("displayName"), displayName}},
                                        token);
    Effects effects;
    {
        std::lock_guard write(writeMutex_);
        std::optional<AuthCredentials> updated;
        {
            std::lock_guard lock(stateMutex_);
            updated = credentials_;
        }
        if (updated) { // signed out while the request ran: nothing to update here
            updated->user = envelope.user;
            KeychainStore::saveData(updated->toJsonData(), credentialsAccount); // throws; nothing changed
            {
                std::lock_guard lock(stateMutex_);
                credentials_ = updated;
                user_ = envelope.user;
            }
            defaults_.set(authUserKey, QJsonDocument(envelope.user.toJson()).toJson(QJsonDocument::Compact));
            effects.postChanged = true;
        }
    }
    apply(effects);
    return envelope.user;
}

void AuthManager::resendEmailVerification() {
    const QString token = requireToken();
    requests_.request<std::optional<EmptyData>>(resendVerificationPath, "POST", {}, token);
}

void AuthManager::deleteAccount() {
    const QString token = requireToken();
    requests_.request<std::optional<EmptyData>>(
        deleteAccountPath, "POST", {{QStringLiteral("confirmation"), QStringLiteral("DELETE")}}, token);
    signOutLocal();
}

// MARK: consent sync

QMap<QString, QString> AuthManager::attributionPairs() const {
    return attributionPairs_ ? attributionPairs_(now_()) : QMap<QString, QString>();
}

void AuthManager::syncGoogleConsent() {
    {
        std::lock_guard lock(stateMutex_);
        if (googleConsentSyncInFlight_)
            return;
        googleConsentSyncInFlight_ = true;
    }
    try {
        for (;;) {
            const QMap<QString, QString> pairs = attributionPairs();
            const std::optional<AuthUser> signedIn = user();
            if (!pairs.contains(googleConsentKey) || !signedIn)
                break;
            const QString consent = pairs.value(googleConsentKey);
            const std::optional<QString> token = validAccessToken();
            if (!token)
                break;
            const QString pairKey = signedIn->id + u':' + consent;
            {
                std::lock_guard lock(stateMutex_);
                if (lastSyncedGoogleConsent_ == pairKey)
                    break;
            }
            try {
                requests_.request<std::optional<EmptyData>>(googleConsentPath, "POST",
                                                            {{googleConsentKey, consent}}, token);
                std::lock_guard lock(stateMutex_);
                lastSyncedGoogleConsent_ = pairKey;
            } catch (const std::exception&) {
                const QMap<QString, QString> now = attributionPairs();
                if (now.contains(googleConsentKey) && now.value(googleConsentKey) == consent) {
                    Logger::log(QStringLiteral("auth consent sync failed; will retry on session recovery"));
                    break;
                }
                // the consent changed or vanished while the request ran: look again
            }
        }
    } catch (const std::exception& error) {
        Logger::log(QStringLiteral("auth consent sync stopped: ") + describe(error));
    }
    std::lock_guard lock(stateMutex_);
    googleConsentSyncInFlight_ = false;
}

void AuthManager::startGoogleConsentSync() {
    background_.start([this] { syncGoogleConsent(); });
}

void AuthManager::waitForBackgroundWork() {
    background_.waitForDone();
}
