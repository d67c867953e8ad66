#pragma once

#include "AccessTokenSource.h"
#include "AccountRecords.h"
#include "AccountRequests.h"
#include "telemetry/CredentialReadHealth.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class Analytics;
class AppHealthTelemetry;
class AppleIdAuthorization;
class QWindow;
class WebAuthSession;
class Config;
class UserDefaults;
struct Bundle;

// Posted (no user info) on the main thread whenever a session is stored, read again after a failed
// start-up read, or cleared, and when the profile update replaces the user.
inline const QString desktopAuthStateChanged = QStringLiteral("desktopAuthStateChanged");

// The one owner of the signed-in session: the access and refresh tokens and the user's profile.
// It restores the session from the keychain, keeps the access token fresh with one refresh at a time
// (every caller that needs a token meanwhile waits for that refresh's result), stores every new
// session, signs in and out and runs the account operations.
//
// Its state is guarded by its own lock, held only for short reads and writes, so any thread may ask
// it. Operations that talk to the service (or may wait for a refresh) block and must run on worker
// threads, never on the GUI thread.
class AuthManager : public AccessTokenSource {
public:
    // The attribution pairs valid at the given instant, for sign-up bodies and the consent sync.
    using AttributionPairs = std::function<QMap<QString, QString>(const QDateTime& now)>;

    // Collaborators; an empty field takes the production default named beside it.
    struct Dependencies {
        const Config* config = nullptr;                       // Config::shared()
        std::shared_ptr<HttpTransport> transport;             // HttpTransport::shared()
        UserDefaults* defaults = nullptr;                     // UserDefaults::standard()
        Analytics* analytics = nullptr;                       // Analytics::shared()
        AppHealthTelemetry* health = nullptr;                 // AppHealthTelemetry::shared()
        const Bundle* bundle = nullptr;                       // Bundle::main()
        AttributionPairs attributionPairs;                    // AttributionStore(defaults).replay(now)
        std::function<QDateTime()> now;                       // the wall clock
        std::function<void(std::chrono::milliseconds)> sleep; // std::this_thread::sleep_for
        std::shared_ptr<WebAuthSession> webAuthSession;       // WebAuthSession::shared()
        std::shared_ptr<AppleIdAuthorization> appleAuthorization; // AppleIdAuthorization::shared()
        QUrl googleAuthorizationEndpoint;                     // Google's OAuth 2.0 authorisation endpoint
        QUrl googleTokenEndpoint;                             // Google's OAuth 2.0 token endpoint
        std::function<std::optional<QByteArray>(qsizetype)> randomBytes; // SecureRandom::bytes
    };

    // The part of Google's token reply that is read.
    struct GoogleTokenResponse {
        QString idToken; // "id_token"
        static GoogleTokenResponse fromJsonData(const QByteArray& data); // throws DecodingError
    };

    static inline const QString googleClientIdSuffix = QStringLiteral(".apps.googleusercontent.com");
    static inline const QString googleCallbackSchemePrefix = QStringLiteral("com.googleusercontent.apps.");

    // Keychain accounts and preference keys of the session.
    static inline const QString credentialsAccount = QStringLiteral("pondrel.credentials");
    static inline const QString legacyAccessTokenAccount = QStringLiteral("desktop.accessToken");
    static inline const QString legacyRefreshTokenAccount = QStringLiteral("desktop.refreshToken");
    static inline const QString accessExpiresAtKey = QStringLiteral("desktop.accessExpiresAt");
    static inline const QString refreshExpiresAtKey = QStringLiteral("desktop.refreshExpiresAt");
    static inline const QString authUserKey = QStringLiteral("desktop.authUser");

    // Created on first use (which reads the keychain); never released.
    static AuthManager& shared();

    // Reads the stored session (unless the bundle is a ".dev" build) and starts the consent sync.
    AuthManager();
    explicit AuthManager(Dependencies dependencies);
    // Waits for the background work it started.
    ~AuthManager() override;
    AuthManager(const AuthManager&) = delete;
    AuthManager& operator=(const AuthManager&) = delete;

    // Credentials and user both present: the application's one signed-in test.
    bool isSignedIn() const;
    std::optional<AuthUser> user() const;
    CredentialReadHealth credentialLoadHealth() const;
    bool credentialsReadFailed() const;

    // Blocking (worker threads only).
    std::optional<QString> validAccessToken() override;
    // Refreshes when the access token is not fresh; true when a usable session remains.
    bool refreshIfNeeded();
    bool forceRefreshAccessToken() override;
    // Reads the keychain again (up to five attempts) when the start-up read failed; true when a
    // user is signed in afterwards.
    bool recoverStoredCredentialsIfNeeded();
    // Keeps the payload as the new session: the keychain item is replaced in place first, and when
    // that throws nothing has changed.
    void store(const SessionPayload& payload);
    // Tells the service (best effort), then clears the local session.
    void signOut();
    // Clears the session here without telling the service. Synchronous, any thread.
    void signOutLocal();

    // E-mail sign-in and account operations (blocking). Errors of the request layer reach the
    // caller unchanged; an operation that needs a session throws AuthError(requestFailed) without
    // sending anything when there is no valid token.
    AuthUser signInNative(const QString& email, const QString& password);
    AuthUser signUpNative(const QString& email, const QString& password, const QString& firstName,
                          const QString& lastName, const QString& displayName);
    void requestPasswordReset(const QString& email);
    void changePassword(const QString& currentPassword, const QString& newPassword);
    AuthUser updateProfile(const QString& email, const QString& firstName, const QString& lastName,
                           const QString& displayName);
    void resendEmailVerification();
    void deleteAccount();

    // Social sign-in (blocking, worker threads only). The window is the one the sign-in started from (a
    // widget's windowHandle()); it is raised again when the browser hands the callback back. Errors of
    // the provider (a user's cancellation included) reach the caller unchanged; see AuthError for the rest.
    AuthUser signInWithApple(QWindow* presentationWindow = nullptr);
    AuthUser signInWithGoogle(QWindow* presentationWindow = nullptr);
    // Ends a Google sign-in still waiting in the browser as the user's cancellation (the browser never
    // tells us a tab was closed). Returns at once, any thread; does nothing when none waits.
    void cancelGoogleSignIn();
    // False where the system has no Apple ID service (Linux): the sign-in screen hides the button.
    bool appleSignInAvailable() const;
    // Every URL of the product's scheme that is not one of the shell's own commands. Synchronous,
    // any thread; a URL nobody waits for changes nothing.
    void handleExternalCallbackURL(const QUrl& url);

    // Google's installed-application values derived from a client identifier.
    static QString googleCallbackScheme(const QString& clientID);
    static QString googleRedirectURI(const QString& clientID);
    // PKCE (RFC 7636, S256): 43 characters of the URL-safe alphabet; none when the system's
    // secure random generator fails.
    static std::optional<QString> randomVerifier(const std::function<std::optional<QByteArray>(qsizetype)>& bytes = {});
    static QString pkceChallenge(const QString& verifier);
    // Trades an authorisation code for Google's ID token (blocking).
    QString exchangeGoogleCode(const QString& code, const QString& verifier, const QString& clientID,
                               const QString& redirectURI);

    // Sends the stored ad-measurement consent to the signed-in account, once per user and value.
    // Blocking; never throws. A call made while one runs returns at once.
    void syncGoogleConsent();
    // The same in the background; returns at once.
    void startGoogleConsentSync();
    // Waits until the background work started so far has finished.
    void waitForBackgroundWork();

    // The user's name from the stored profile copy (standard preferences only).
    static std::optional<QString> storedAccountName();
    static std::optional<QString> storedAccountName(const UserDefaults& defaults);

private:
    struct StoredRead {
        std::optional<AuthCredentials> credentials;
        CredentialReadHealth health = CredentialReadHealth::Missing;
    };
    // What a state change still has to announce once the locks are released.
    struct Effects {
        std::optional<QString> signedOutAccount;
        bool postChanged = false;
        bool startConsentSync = false;
        std::optional<AuthUser> signedIn;
    };

    StoredRead readStoredCredentials() const;
    std::optional<AuthCredentials> readLegacyCredentials() const;
    std::optional<AuthUser> readStoredUser() const;

    bool accessTokenIsFreshLocked() const;
    bool refresh(bool onlyWhenStale);
    bool performRefresh(const QString& refreshToken);
    void storeLocked(const SessionPayload& payload, Effects& effects);
    void signOutLocalLocked(Effects& effects);
    void apply(const Effects& effects);
    void track(const QString& event, const std::optional<QVariantMap>& properties,
               const std::optional<QVariantMap>& personProperties);
    QString requireToken();
    QMap<QString, QString> attributionPairs() const;
    QString runAppleAuth();
    QString runGoogleAuth();
    QUrl runWebAuthSession(const QUrl& url, const QString& scheme);
    AuthUser finishSocialSignIn(const QString& provider, const QString& identityToken);
    void raisePresentationAnchor();

    const Config& config_;
    UserDefaults& defaults_;
    Analytics* analytics_; // resolved on first event: tests that send none never create the shared one
    AppHealthTelemetry& health_;
    const Bundle& bundle_;
    AttributionPairs attributionPairs_;
    std::function<QDateTime()> now_;
    std::function<void(std::chrono::milliseconds)> sleep_;
    AccountRequests requests_;

    // Serialises every change of the stored session (keychain, preferences and memory together).
    // Taken before stateMutex_; never held across a network call.
    mutable std::mutex writeMutex_;
    // Guards the fields below; held only for short reads and writes.
    mutable std::mutex stateMutex_;
    std::optional<AuthCredentials> credentials_;
    std::optional<AuthUser> user_;
    CredentialReadHealth credentialLoadHealth_ = CredentialReadHealth::NotAttempted;
    bool credentialsReadFailed_ = false;
    std::optional<std::shared_future<bool>> refreshInFlight_;
    bool googleConsentSyncInFlight_ = false;
    std::optional<QString> lastSyncedGoogleConsent_;

    // Social sign-in: the provider services, and the one wait of each kind.
    struct ProviderWait;
    std::shared_ptr<WebAuthSession> webAuthSession_;
    std::shared_ptr<AppleIdAuthorization> appleAuthorization_;
    QUrl googleAuthorizationEndpoint_;
    QUrl googleTokenEndpoint_;
    std::function<std::optional<QByteArray>(qsizetype)> randomBytes_;
    std::mutex signInMutex_; // guards the three fields below
    QPointer<QWindow> presentationWindow_;
    std::shared_ptr<ProviderWait> appleWait_;
    std::shared_ptr<ProviderWait> webAuthWait_;

    QThreadPool background_;
};
