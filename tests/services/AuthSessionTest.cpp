#include "AccountFixture.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"
#include "store/KeychainError.h"

#include <QJsonObject>
#include <future>
#include <set>
#include <thread>

namespace {

using Outcome = AppHealthTelemetry::RefreshOutcome;
using Account = FakePondrelService::Account;

class AuthSessionTest : public AccountFixture {
protected:
    const QString refreshPath = FakePondrelService::api("/auth/refresh");
    const QString loginPath = FakePondrelService::api("/auth/native/login");
    const QString logoutPath = FakePondrelService::api("/auth/logout");
};

TEST_F(AuthSessionTest, SigningInKeepsTheSessionInTheKeychainAndAnnouncesIt) {
    EXPECT_FALSE(manager().isSignedIn());
    const AuthUser user = onWorker(
        [this] { return manager().signInNative(service.account().email, service.account().password); });

    EXPECT_EQ(user.id, service.account().id);
    EXPECT_TRUE(manager().isSignedIn());
    EXPECT_EQ(manager().user(), user);
    EXPECT_EQ(deliveredNotifications(), 1);

    const auto login = service.calls("POST", loginPath);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].json().object(),
              (QJsonObject{{"email", service.account().email}, {"password", service.account().password}}));
    EXPECT_TRUE(login[0].header("Authorization").isEmpty());

    const std::optional<QByteArray> stored = storedSession();
    ASSERT_TRUE(stored);
    const AuthCredentials credentials = AuthCredentials::fromJsonData(*stored);
    EXPECT_EQ(credentials.user, user);
    EXPECT_TRUE(credentials.accessToken.startsWith("access-"));

    // Tokens never go to the preferences; the expiries and the profile do.
    const QVariantMap defaults = UserDefaults::standard().dictionaryRepresentation();
    EXPECT_EQ(defaults.value(AuthManager::accessExpiresAtKey).toString(), credentials.accessExpiresAt);
    EXPECT_EQ(defaults.value(AuthManager::refreshExpiresAtKey).toString(), credentials.refreshExpiresAt);
    EXPECT_TRUE(defaults.contains(AuthManager::authUserKey));
    EXPECT_FALSE(QJsonDocument::fromVariant(defaults).toJson().contains(credentials.accessToken.toUtf8()));

    EXPECT_EQ(capturedEvents(), QStringList{"signed_in"});
    const auto captured = analyticsClient->captures().front();
    EXPECT_EQ(captured.properties.value("auth_provider"), "email");
    EXPECT_EQ(captured.personProperties, (QVariantMap{{"account_id", user.id}, {"auth_provider", "email"}}));
}

TEST_F(AuthSessionTest, SignInAndSignUpRepliesThatAreNotASessionLeaveTheClientSignedOut) {
    enum class Expect { decoding, server, requestFailed };
    struct Case {
        const char* name;
        FakePondrelService::Reply reply;
        Expect expect;
    };
    QJsonObject missingToken = service.issueSession(service.account().id);
    missingToken.remove("accessToken");
    QJsonObject userWithoutEmail = service.issueSession(service.account().id);
    userWithoutEmail["user"] = QJsonObject{{"id", "user-1"}};
    const std::vector<Case> cases = {
        {"missing access token", FakePondrelService::data(missingToken), Expect::decoding},
        {"user without email", FakePondrelService::data(userWithoutEmail), Expect::decoding},
        {"data null", FakePondrelService::data(QJsonValue::Null), Expect::decoding},
        {"non-JSON 200", FakePondrelService::malformed(200), Expect::decoding},
        {"message 401", FakePondrelService::message(401, "Invalid email or password."), Expect::server},
        {"message 503", FakePondrelService::message(503, "Try again later."), Expect::server},
        {"HTML 502", FakePondrelService::malformed(502), Expect::requestFailed},
        {"empty 500", FakePondrelService::empty(500), Expect::requestFailed},
    };
    for (const QString& path : {loginPath, FakePondrelService::api("/auth/native/signup")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(path.toStdString() + " / " + c.name);
            service.script("POST", path, c.reply);
            try {
                onWorker([&] {
                    return path == loginPath
                               ? manager().signInNative("ada@example.com", "pw")
                               : manager().signUpNative("ada@example.com", "pw", "Ada", "L", "");
                });
                ADD_FAILURE() << "signed in";
            } catch (const DecodingError&) {
                EXPECT_EQ(c.expect, Expect::decoding);
            } catch (const AuthError& error) {
                EXPECT_EQ(error.kind(), c.expect == Expect::server ? AuthError::Kind::server
                                                                   : AuthError::Kind::requestFailed);
                if (c.expect == Expect::server) {
                    EXPECT_FALSE(error.message().isEmpty());
                }
            }
            EXPECT_FALSE(manager().isSignedIn());
            EXPECT_FALSE(storedSession());
        }
    }
    EXPECT_EQ(deliveredNotifications(), 0);
    EXPECT_TRUE(capturedEvents().isEmpty());
}

TEST_F(AuthSessionTest, ATokenWithSixtySecondsOrLessLeftIsRefreshedBeforeUse) {
    const QDateTime now = QDateTime::fromString("2026-06-18T09:00:00Z", Qt::ISODate);
    clock = now;
    struct Case {
        QString expiry;
        bool refreshed;
    };
    const std::vector<Case> cases = {
        {inSeconds(now, 61), false},
        {Iso8601::velmor().string(now.addSecs(61).addMSecs(500)), false}, // fractional seconds parse too
        {Iso8601::velmor().string(now.addMSecs(60'500)), false},          // strictly more than 60 s
        {inSeconds(now, 60), true},                                       // exactly 60 s is not fresh
        {inSeconds(now, 10), true},
        {inSeconds(now, -3600), true},
        {inSeconds(now, 3600).replace('T', ' '), true}, // not an internet date-time: never fresh
        {QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry.toStdString());
        const SessionPayload session = sessionExpiring(c.expiry);
        manager().store(session);
        service.clearCalls();
        const std::optional<QString> token = onWorker([this] { return manager().validAccessToken(); });
        ASSERT_TRUE(token);
        EXPECT_EQ(service.callCount("POST", refreshPath), c.refreshed ? 1u : 0u);
        EXPECT_EQ(*token == session.accessToken, !c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(service.calls("POST", refreshPath)[0].json().object(),
                      (QJsonObject{{"refreshToken", session.refreshToken}}));
            EXPECT_TRUE(service.calls("POST", refreshPath)[0].header("Authorization").isEmpty());
        }
    }
}

TEST_F(AuthSessionTest, TenConcurrentCallersShareOneRefresh) {
    manager().store(sessionExpiring(inSeconds(QDateTime::currentDateTimeUtc(), 30)));
    service.script("POST", refreshPath, [this](const FakePondrelService::Request& request) {
        EXPECT_TRUE(service.isLiveRefreshToken(request.json().object().value("refreshToken").toString()));
        return FakePondrelService::delayed(
            FakePondrelService::data(service.issueSession(service.account().id)),
            std::chrono::milliseconds(300));
    });

    std::vector<std::future<std::optional<QString>>> callers;
    for (int i = 0; i < 10; ++i)
        callers.push_back(std::async(std::launch::async, [this] { return manager().validAccessToken(); }));
    ASSERT_TRUE(service.server().waitForRequests(1, std::chrono::seconds(5)));
    // A forced refresh while that one runs joins it.
    auto forced = std::async(std::launch::async, [this] { return manager().forceRefreshAccessToken(); });

    std::set<QString> tokens;
    for (auto& caller : callers) {
        const std::optional<QString> token = caller.get();
        ASSERT_TRUE(token);
        tokens.insert(*token);
    }
    EXPECT_TRUE(forced.get());
    EXPECT_EQ(tokens.size(), 1u);
    EXPECT_EQ(service.callCount("POST", refreshPath), 1u);
    EXPECT_EQ(health.authRefreshCount(Outcome::succeeded), 1);
}

TEST_F(AuthSessionTest, AForcedRefreshAlwaysAsksAndNeedsASession) {
    EXPECT_FALSE(onWorker([this] { return manager().forceRefreshAccessToken(); }));
    EXPECT_FALSE(onWorker([this] { return manager().validAccessToken(); }));
    EXPECT_EQ(service.allCalls().size(), 0u);

    signIn();
    const QString before = *onWorker([this] { return manager().validAccessToken(); });
    EXPECT_TRUE(onWorker([this] { return manager().forceRefreshAccessToken(); }));
    EXPECT_EQ(service.callCount("POST", refreshPath), 1u);
    EXPECT_NE(*onWorker([this] { return manager().validAccessToken(); }), before);
    // A refresh storing the same account reports no second sign-in.
    EXPECT_EQ(capturedEvents(), QStringList{"signed_in"});
}

TEST_F(AuthSessionTest, ARefusedRefreshSignsOutAndAnyOtherFailureKeepsTheSession) {
    struct Case {
        const char* name;
        FakePondrelService::Reply reply;
        Outcome counted;
        bool signedOut;
    };
    const std::vector<Case> cases = {
        {"401", FakePondrelService::message(401, "Refresh token expired."), Outcome::rejected, true},
        {"403", FakePondrelService::empty(403), Outcome::rejected, true},
        {"500", FakePondrelService::message(500, "boom"), Outcome::otherHTTP, false},
        {"429", FakePondrelService::empty(429), Outcome::otherHTTP, false},
        {"200 not JSON", FakePondrelService::malformed(200), Outcome::invalidResponse, false},
        {"200 without session", FakePondrelService::data(QJsonObject{{"accessToken", "x"}}),
         Outcome::invalidResponse, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionPayload session = sessionExpiring(inSeconds(QDateTime::currentDateTimeUtc(), 5));
        manager().store(session);
        const int before = deliveredNotifications();
        const qint64 countedBefore = health.authRefreshCount(c.counted);
        service.script("POST", refreshPath, c.reply);

        EXPECT_FALSE(onWorker([this] { return manager().validAccessToken(); }));
        EXPECT_EQ(health.authRefreshCount(c.counted), countedBefore + 1);
        EXPECT_EQ(manager().isSignedIn(), !c.signedOut);
        EXPECT_EQ(storedSession().has_value(), !c.signedOut);
        EXPECT_EQ(deliveredNotifications() - before, c.signedOut ? 1 : 0);
        if (!c.signedOut) {
            EXPECT_EQ(AuthCredentials::fromJsonData(*storedSession()).accessToken, session.accessToken);
        }
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("auth refresh rejected (HTTP 401) — signing out"));
    EXPECT_TRUE(log.contains("auth refresh rejected (HTTP 403) — signing out"));
    EXPECT_TRUE(log.contains("auth refresh transient failure (HTTP 500) — keeping session"));
    EXPECT_TRUE(log.contains("auth refresh network error — keeping session: decoding error"));
}

TEST_F(AuthSessionTest, TransportFailuresOfTheRefreshAreCountedByKindAndKeepTheSession) {
    auto transport = std::make_shared<ScriptedHttpTransport>();
    AuthManager::Dependencies d = dependencies();
    d.transport = transport;
    AuthManager scripted(d);
    scripted.store(sessionExpiring(inSeconds(QDateTime::currentDateTimeUtc(), 5)));

    struct Case {
        HttpResponse::TransportError error;
        Outcome outcome;
        qint64 countAfter;
    };
    for (const Case& c : {Case{HttpResponse::TransportError::timeout, Outcome::timeout, 1},
                          Case{HttpResponse::TransportError::connection, Outcome::network, 1},
                          Case{HttpResponse::TransportError::tls, Outcome::network, 2}}) {
        transport->setHandler([c](const HttpRequest&) { return ScriptedHttpTransport::failure(c.error); });
        EXPECT_FALSE(onWorker([&] { return scripted.forceRefreshAccessToken(); }));
        EXPECT_EQ(health.authRefreshCount(c.outcome), c.countAfter);
        EXPECT_TRUE(scripted.isSignedIn());
    }
    const std::vector<HttpRequest> sent = transport->requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].timeout, std::chrono::seconds(60));
    EXPECT_TRUE(logText().contains("auth refresh network error — keeping session: network error (timeout)"));
}

TEST_F(AuthSessionTest, ARefreshAnsweredAfterSignOutChangesNothing) {
    manager().store(sessionExpiring(inSeconds(QDateTime::currentDateTimeUtc(), 5)));
    service.script("POST", refreshPath, [this](const FakePondrelService::Request&) {
        return FakePondrelService::delayed(
            FakePondrelService::data(service.issueSession(service.account().id)),
            std::chrono::milliseconds(300));
    });
    auto refresh = std::async(std::launch::async, [this] { return manager().forceRefreshAccessToken(); });
    ASSERT_TRUE(service.server().waitForRequests(1, std::chrono::seconds(5)));
    manager().signOutLocal();

    EXPECT_FALSE(refresh.get());
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(storedSession());
    for (int i = 0; i < AppHealthTelemetry::refreshOutcomeCount; ++i)
        EXPECT_EQ(health.authRefreshCount(static_cast<Outcome>(i)), 0);
    EXPECT_FALSE(logText().contains("auth refresh"));
}

TEST_F(AuthSessionTest, AFailedKeychainWriteKeepsTheSessionHeldBefore) {
    // Refresh tokens that do not rotate, so the refused write below costs the session nothing.
    service.script("POST", refreshPath, [this](const FakePondrelService::Request&) {
        return FakePondrelService::data(service.issueSession(service.account().id));
    });
    signIn();
    const QByteArray before = *storedSession();
    const int announced = deliveredNotifications();

    // The keychain refuses to replace the item (and would refuse a new one).
    root.keychain().failWith(InMemoryKeychain::Operation::Update, KeychainStatus::interactionNotAllowed);
    root.keychain().failWith(InMemoryKeychain::Operation::Add, KeychainStatus::interactionNotAllowed);
    const Account other = service.addAccount({"", "bob@example.com", "pw", "Bob", {}, {}, {}});
    try {
        manager().store(SessionPayload::fromJson(service.issueSession(other.id)));
        FAIL() << "stored";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.status(), KeychainStatus::interactionNotAllowed);
    }
    EXPECT_EQ(manager().user()->id, service.account().id);
    EXPECT_EQ(storedSession(), before);

    // A refresh whose session cannot be written keeps the old one too.
    EXPECT_FALSE(onWorker([this] { return manager().forceRefreshAccessToken(); }));
    EXPECT_EQ(health.authRefreshCount(Outcome::invalidResponse), 1);
    EXPECT_EQ(storedSession(), before);
    EXPECT_EQ(AuthCredentials::fromJsonData(before).accessToken,
              *onWorker([this] { return manager().validAccessToken(); }));
    EXPECT_EQ(deliveredNotifications(), announced);
    EXPECT_TRUE(logText().contains("auth refresh network error — keeping session: Keychain error -25308"));

    // Once the keychain works again the item is replaced in place.
    root.keychain().failWith(InMemoryKeychain::Operation::Update, KeychainStatus::success);
    root.keychain().failWith(InMemoryKeychain::Operation::Add, KeychainStatus::success);
    EXPECT_TRUE(onWorker([this] { return manager().forceRefreshAccessToken(); }));
    EXPECT_NE(*storedSession(), before);
    EXPECT_EQ(root.keychain().itemCount(), 1);
}

TEST_F(AuthSessionTest, SignOutTellsTheServiceAndClearsEverythingHere) {
    signIn();
    const QString refreshToken = AuthCredentials::fromJsonData(*storedSession()).refreshToken;
    root.keychain().set(KeychainStore::service(), AuthManager::legacyAccessTokenAccount, "old");
    const int before = deliveredNotifications();

    onWorker([this] {
        manager().signOut();
        return 0;
    });

    const auto logout = service.calls("POST", logoutPath);
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].json().object(), (QJsonObject{{"refreshToken", refreshToken}}));
    EXPECT_TRUE(logout[0].header("Authorization").isEmpty());
    EXPECT_FALSE(service.isLiveRefreshToken(refreshToken));
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(manager().user());
    EXPECT_EQ(root.keychain().itemCount(), 0);
    const QVariantMap defaults = UserDefaults::standard().dictionaryRepresentation();
    for (const QString& key :
         {AuthManager::accessExpiresAtKey, AuthManager::refreshExpiresAtKey, AuthManager::authUserKey})
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_EQ(deliveredNotifications() - before, 1);
    EXPECT_EQ(capturedEvents(), (QStringList{"signed_in", "signed_out"}));
    EXPECT_EQ(analyticsClient->captures().back().properties.value("account_id"), service.account().id);
}

TEST_F(AuthSessionTest, SignOutWithTheServiceUnreachableStillSignsOutHere) {
    signIn();
    service.script("POST", logoutPath, FakePondrelService::malformed(502));
    onWorker([this] {
        manager().signOut();
        return 0;
    });
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(storedSession());

    // Signed out already: nothing is sent, no event, but the local state is cleared and announced.
    service.clearCalls();
    const int before = deliveredNotifications();
    onWorker([this] {
        manager().signOut();
        return 0;
    });
    EXPECT_EQ(service.allCalls().size(), 0u);
    EXPECT_EQ(deliveredNotifications() - before, 1);
    EXPECT_EQ(capturedEvents(), (QStringList{"signed_in", "signed_out"}));
}

TEST_F(AuthSessionTest, ASessionSurvivesANewInstance) {
    signIn();
    const AuthUser user = *manager().user();
    const QString token = *onWorker([this] { return manager().validAccessToken(); });
    relaunch();
    EXPECT_TRUE(manager().isSignedIn());
    EXPECT_EQ(manager().user(), user);
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::Present);
    EXPECT_EQ(*onWorker([this] { return manager().validAccessToken(); }), token);
    EXPECT_EQ(service.callCount("POST", refreshPath), 0u);
}

TEST_F(AuthSessionTest, TheLegacyRawTokenItemsAreMigratedOnce) {
    const QJsonObject session = service.issueSession(service.account().id);
    const QString service_ = KeychainStore::service();
    root.keychain().set(service_, AuthManager::legacyAccessTokenAccount,
                        session["accessToken"].toString().toUtf8());
    root.keychain().set(service_, AuthManager::legacyRefreshTokenAccount,
                        session["refreshToken"].toString().toUtf8());
    UserDefaults::standard().set(AuthManager::authUserKey,
                                 QJsonDocument(session["user"].toObject()).toJson(QJsonDocument::Compact));
    UserDefaults::standard().set(AuthManager::refreshExpiresAtKey, session["refreshExpiresAt"].toString());

    EXPECT_TRUE(manager().isSignedIn());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::LegacyRestored);
    EXPECT_FALSE(root.keychain().item(service_, AuthManager::legacyAccessTokenAccount));
    EXPECT_FALSE(root.keychain().item(service_, AuthManager::legacyRefreshTokenAccount));
    const AuthCredentials migrated = AuthCredentials::fromJsonData(*storedSession());
    EXPECT_EQ(migrated.accessToken, session["accessToken"].toString());
    EXPECT_EQ(migrated.accessExpiresAt, QString());
    EXPECT_EQ(migrated.refreshExpiresAt, session["refreshExpiresAt"].toString());
    EXPECT_EQ(migrated.user.id, service.account().id);

    // Without an access expiry the token is never fresh: the first use refreshes it.
    const std::optional<QString> token = onWorker([this] { return manager().validAccessToken(); });
    ASSERT_TRUE(token);
    EXPECT_NE(*token, session["accessToken"].toString());
    EXPECT_EQ(service.callCount("POST", refreshPath), 1u);
}

TEST_F(AuthSessionTest, LegacyTokensWithoutAProfileAreLeftWhereTheyAre) {
    const QString service_ = KeychainStore::service();
    root.keychain().set(service_, AuthManager::legacyAccessTokenAccount, "a");
    root.keychain().set(service_, AuthManager::legacyRefreshTokenAccount, "r");
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::Missing);
    EXPECT_EQ(root.keychain().itemCount(), 2);
    EXPECT_FALSE(storedSession());
}

TEST_F(AuthSessionTest, AnUndecodableStoredSessionCountsAsAbsentAndStays) {
    root.keychain().set(KeychainStore::service(), AuthManager::credentialsAccount, "{\"accessToken\": 1}");
    UserDefaults::standard().set(AuthManager::authUserKey, QByteArray("{}"));
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::InvalidData);
    EXPECT_TRUE(storedSession());
    EXPECT_FALSE(UserDefaults::standard().contains(AuthManager::authUserKey));
    EXPECT_TRUE(logText().contains("auth credential decode failed (treating as absent): decoding error"));
}

TEST_F(AuthSessionTest, ADevelopmentBuildStartsSignedOutWhateverIsStored) {
    signIn();
    bundle.bundleIdentifier = QStringLiteral("com.quorrin.velmorith.dev");
    relaunch();
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::NotAttempted);
}

TEST_F(AuthSessionTest, AFailedStartUpReadIsRetriedWithGrowingWaits) {
    signIn();
    const AuthUser user = *manager().user();
    root.keychain().failWith(InMemoryKeychain::Operation::Read, KeychainStatus::interactionNotAllowed);
    relaunch();
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_TRUE(manager().credentialsReadFailed());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::InteractionNotAllowed);
    EXPECT_TRUE(logText().contains(
        "auth credential read unavailable at init (keeping stored state): Keychain error -25308"));

    // Two more failures, then the keychain answers.
    onSleep = [this] {
        if (sleeps.size() == 2)
            root.keychain().failWith(InMemoryKeychain::Operation::Read, KeychainStatus::success);
    };
    const int before = deliveredNotifications();
    EXPECT_TRUE(onWorker([this] { return manager().recoverStoredCredentialsIfNeeded(); }));
    EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(400),
                                                              std::chrono::milliseconds(800)}));
    EXPECT_EQ(manager().user(), user);
    EXPECT_FALSE(manager().credentialsReadFailed());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::Present);
    EXPECT_EQ(deliveredNotifications() - before, 1);
    const QString log = logText();
    EXPECT_TRUE(log.contains("auth credential re-read failed (attempt 1): Keychain error -25308"));
    EXPECT_TRUE(log.contains("auth credential re-read failed (attempt 2): "));
    EXPECT_FALSE(log.contains("(attempt 3)"));
    EXPECT_TRUE(log.contains("auth: stored credentials recovered on retry attempt 3"));

    // Nothing left to recover: answered at once.
    sleeps.clear();
    EXPECT_TRUE(onWorker([this] { return manager().recoverStoredCredentialsIfNeeded(); }));
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(AuthSessionTest, FiveFailedReReadsGiveUpAfterSixSecondsOfWaiting) {
    root.keychain().failWith(InMemoryKeychain::Operation::Read, KeychainStatus::authFailed);
    relaunch();
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::Denied);
    EXPECT_FALSE(onWorker([this] { return manager().recoverStoredCredentialsIfNeeded(); }));
    std::chrono::milliseconds total{0};
    for (auto wait : sleeps)
        total += wait;
    EXPECT_EQ(sleeps.size(), 5u);
    EXPECT_EQ(total, std::chrono::milliseconds(6000));
    EXPECT_TRUE(manager().credentialsReadFailed());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::Denied);
}

TEST_F(AuthSessionTest, ARecoveredKeychainWithoutASessionForgetsTheProfileCopy) {
    root.keychain().failWith(InMemoryKeychain::Operation::Read, KeychainStatus::internalComponent);
    relaunch();
    UserDefaults::standard().set(AuthManager::authUserKey, QByteArray("{\"id\":\"x\",\"email\":\"y\"}"));
    root.keychain().failWith(InMemoryKeychain::Operation::Read, KeychainStatus::success);
    const int before = deliveredNotifications();
    EXPECT_FALSE(onWorker([this] { return manager().recoverStoredCredentialsIfNeeded(); }));
    EXPECT_FALSE(manager().credentialsReadFailed());
    EXPECT_EQ(manager().credentialLoadHealth(), CredentialReadHealth::Missing);
    EXPECT_FALSE(UserDefaults::standard().contains(AuthManager::authUserKey));
    EXPECT_EQ(deliveredNotifications(), before);
    EXPECT_TRUE(logText().contains("auth: keychain recovered — no stored session exists"));
}

TEST_F(AuthSessionTest, SignInEventsFollowTheAccountAndTheProvider) {
    const Account bob = service.addAccount({"", "bob@example.com", "pw", "Bob", {}, {}, std::nullopt});
    signIn();
    manager().store(SessionPayload::fromJson(service.issueSession(service.account().id))); // same account
    manager().store(SessionPayload::fromJson(service.issueSession(bob.id)));               // another one
    EXPECT_EQ(capturedEvents(), (QStringList{"signed_in", "signed_in"}));
    const auto last = analyticsClient->captures().back();
    EXPECT_FALSE(last.properties.contains("auth_provider")) << "no provider: no event property";
    EXPECT_EQ(last.personProperties, (QVariantMap{{"account_id", bob.id}, {"auth_provider", "unknown"}}));

    // Without consent nothing is reported.
    analytics.setOptedIn(false);
    manager().signOutLocal();
    analytics.waitUntilIdle();
    EXPECT_FALSE(analyticsClient->capturedEvents().contains("signed_out"));
    analytics.setOptedIn(true);
}

TEST(StoredAccountNameTest, DisplayNameWinsThenTheTrimmedNames) {
    struct Case {
        QJsonObject user;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {{{"id", "1"}, {"email", "e"}, {"displayName", "  "}, {"firstName", " Ada "}}, "Ada"},
        {{{"id", "1"}, {"email", "e"}, {"displayName", " Countess "}, {"firstName", "Ada"}}, "Countess"},
        {{{"id", "1"}, {"email", "e"}, {"firstName", "Ada"}, {"lastName", " Lovelace"}}, "Ada Lovelace"},
        {{{"id", "1"}, {"email", "e"}, {"firstName", " "}, {"lastName", "\nLovelace\t"}}, "Lovelace"},
        {{{"id", "1"}, {"email", "e"}, {"firstName", " "}}, std::nullopt},
        {{{"id", "1"}}, std::nullopt}, // undecodable
    };
    for (const Case& c : cases) {
        UserDefaults defaults;
        defaults.set(AuthManager::authUserKey, QJsonDocument(c.user).toJson());
        EXPECT_EQ(AuthManager::storedAccountName(defaults), c.expected);
    }
    UserDefaults empty;
    EXPECT_EQ(AuthManager::storedAccountName(empty), std::nullopt);
}

TEST_F(AuthSessionTest, NoLogLineCarriesATokenAPasswordOrAReplyBody) {
    signIn();
    const AuthCredentials first = AuthCredentials::fromJsonData(*storedSession());
    service.script("POST", refreshPath, FakePondrelService::message(500, "internal detail 7f3a"));
    onWorker([this] { return manager().forceRefreshAccessToken(); });
    service.script("POST", refreshPath, FakePondrelService::malformed(200));
    onWorker([this] { return manager().forceRefreshAccessToken(); });
    service.restore("POST", refreshPath);
    onWorker([this] { return manager().forceRefreshAccessToken(); });
    service.script("POST", loginPath, FakePondrelService::message(401, "secret-bearing message"));
    EXPECT_THROW(onWorker([this] { return manager().signInNative("ada@example.com", "hunter2-password"); }),
                 AuthError);
    service.script("POST", refreshPath, FakePondrelService::message(401, "revoked"));
    onWorker([this] { return manager().forceRefreshAccessToken(); });

    const QString log = logText();
    EXPECT_FALSE(log.isEmpty());
    for (const QString& secret : {first.accessToken, first.refreshToken, service.account().password,
                                  QStringLiteral("hunter2-password"), QStringLiteral("internal detail 7f3a"),
                                  QStringLiteral("Bad gateway"), QStringLiteral("secret-bearing message"),
                                  QStringLiteral("access-"), QStringLiteral("refresh-user")})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

} // namespace
