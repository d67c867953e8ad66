#include "AccountFixture.h"

#include "Platform/signin/WebAuthSession.h"
#include "Platform/signin/testing/ScriptedAppleIdAuthorization.h"
#include "services/ServiceErrors.h"
#include "support/FakeGoogle.h"
#include "support/LoopbackServer.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <condition_variable>
#include <future>
#include <set>

namespace {

// The built-in desktop client, as the compiled defaults give it.
const QString identifyingPart = QStringLiteral("918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv");
const QString clientID = identifyingPart + QStringLiteral(".apps.googleusercontent.com");
const QString callbackScheme = QStringLiteral("com.googleusercontent.apps.") + identifyingPart;
const QString redirectURI = callbackScheme + QStringLiteral(":/oauth2redirect");

class SocialSignInTest : public AccountFixture {
protected:
    SocialSignInTest() {
        session = std::make_shared<SystemBrowserAuthSession>(SystemBrowserAuthSession::Dependencies{
            [this](const QUrl& url) {
                std::lock_guard lock(openedMutex);
                opened.push_back(url);
                openedChanged.notify_all();
                return true;
            },
            [this](const QString& scheme) { return callbacksReachUs && scheme == callbackScheme; },
            std::chrono::milliseconds(1500)});
    }

    AuthManager::Dependencies socialDependencies() {
        AuthManager::Dependencies d = dependencies();
        d.webAuthSession = session;
        d.appleAuthorization = apple;
        d.googleAuthorizationEndpoint = google.authorizationEndpoint();
        d.googleTokenEndpoint = google.tokenEndpoint();
        return d;
    }
    AuthManager& social() {
        if (!social_)
            social_ = std::make_unique<AuthManager>(socialDependencies());
        return *social_;
    }

    // The n-th URL opened in the "browser" (1-based), waiting for it.
    QUrl waitForOpened(std::size_t count) {
        std::unique_lock lock(openedMutex);
        openedChanged.wait_for(lock, std::chrono::seconds(5), [&] { return opened.size() >= count; });
        return opened.size() >= count ? opened[count - 1] : QUrl();
    }
    std::size_t openedCount() {
        std::lock_guard lock(openedMutex);
        return opened.size();
    }

    std::future<AuthUser> startGoogle() {
        return std::async(std::launch::async, [this] { return social().signInWithGoogle(); });
    }

    // A callback built from the real redirect with its query changed by `edit`.
    static QUrl editedCallback(const QUrl& callback, const std::function<void(QUrlQuery&)>& edit) {
        QUrl url = callback;
        QUrlQuery query(url);
        edit(query);
        url.setQuery(query);
        return url;
    }

    FakeGoogle google;
    std::shared_ptr<SystemBrowserAuthSession> session;
    std::shared_ptr<ScriptedAppleIdAuthorization> apple = std::make_shared<ScriptedAppleIdAuthorization>();
    bool callbacksReachUs = true;
    std::mutex openedMutex;
    std::condition_variable openedChanged;
    std::vector<QUrl> opened;

private:
    std::unique_ptr<AuthManager> social_;
};

bool throwsKind(std::future<AuthUser>& result, AuthError::Kind kind) {
    try {
        result.get();
    } catch (const AuthError& error) {
        return error.kind() == kind;
    } catch (...) {
    }
    return false;
}

} // namespace

TEST(PkceTest, ChallengeOfTheRfc7636ExampleAndFreshUrlSafeValues) {
    EXPECT_EQ(Config(Config::Values::compiledDefaults()).googleOAuthClientID(), clientID);
    EXPECT_EQ(AuthManager::pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    std::set<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::optional<QString> verifier = AuthManager::randomVerifier();
        ASSERT_TRUE(verifier);
        EXPECT_TRUE(urlSafe.match(*verifier).hasMatch()) << verifier->toStdString();
        EXPECT_TRUE(urlSafe.match(AuthManager::pkceChallenge(*verifier)).hasMatch());
        EXPECT_TRUE(seen.insert(*verifier).second);
    }
    // No random bytes, no verifier (the sign-in then cannot start).
    EXPECT_FALSE(AuthManager::randomVerifier([](qsizetype) { return std::nullopt; }));
    EXPECT_EQ(AuthManager::googleCallbackScheme(clientID), callbackScheme);
    EXPECT_EQ(AuthManager::googleRedirectURI(clientID), redirectURI);
}

TEST_F(SocialSignInTest, GoogleSignInRunsThroughTheBrowserAndStoresTheSession) {
    {
        std::lock_guard lock(mutex);
        attribution = {{"googleConsent", "{\"x\":1}"}, {"utmSource", "newsletter"}, {"provider", "forged"}};
    }
    auto result = startGoogle();
    const QUrl authorization = waitForOpened(1);
    ASSERT_TRUE(authorization.isValid());

    // Seven items in order; only the scope's spaces needed encoding.
    const QUrlQuery query(authorization);
    QStringList names;
    for (const auto& [key, value] : query.queryItems())
        names.append(key);
    EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "state"}));
    const QString text = authorization.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(text.startsWith(google.authorizationEndpoint().toString() + "?client_id=" + clientID +
                                "&redirect_uri=" + redirectURI +
                                "&response_type=code&scope=openid%20email%20profile&code_challenge="))
        << text.toStdString();
    EXPECT_TRUE(text.contains("&code_challenge_method=S256&state="));

    const QUrl callback = google.follow(authorization);
    ASSERT_EQ(callback.scheme(), callbackScheme);
    social().handleExternalCallbackURL(callback);
    const AuthUser user = result.get();

    EXPECT_TRUE(social().isSignedIn());
    EXPECT_EQ(social().user()->id, user.id);
    ASSERT_EQ(google.exchanges(), 1u);
    const QByteArray form = google.server.requests("POST", "/token").front().body;
    EXPECT_TRUE(form.contains(("redirect_uri=" + callbackScheme + "%3A%2Foauth2redirect").toUtf8())) << form.data();
    EXPECT_EQ(google.server.requests("POST", "/token").front().header("Content-Type"),
              "application/x-www-form-urlencoded");

    const auto exchanges = service.calls("POST", FakePondrelService::api("/auth/oauth"));
    ASSERT_EQ(exchanges.size(), 1u);
    const QJsonObject body = exchanges.front().json().object();
    EXPECT_EQ(body.value("provider").toString(), "google"); // the body's own field wins
    EXPECT_EQ(body.value("identityToken").toString(), "google-id-token-1");
    EXPECT_EQ(body.value("utmSource").toString(), "newsletter");
    EXPECT_EQ(body.value("googleConsent").toString(), "{\"x\":1}");
    EXPECT_FALSE(exchanges.front().header("Authorization").size());
}

TEST_F(SocialSignInTest, EachSignInDrawsANewVerifierAndState) {
    QStringList states, challenges;
    for (int round = 1; round <= 2; ++round) {
        auto result = startGoogle();
        const QUrl authorization = waitForOpened(round);
        const QUrlQuery query(authorization);
        states.append(query.queryItemValue("state"));
        challenges.append(query.queryItemValue("code_challenge"));
        social().handleExternalCallbackURL(google.follow(authorization));
        result.get();
    }
    EXPECT_NE(states[0], states[1]);
    EXPECT_NE(challenges[0], challenges[1]);
    EXPECT_NE(states[0], challenges[0]);
}

TEST_F(SocialSignInTest, CallbacksThatDoNotCarryTheSignInEndItWithoutAnExchange) {
    struct Row {
        const char* name;
        std::function<void(AuthManager&, SystemBrowserAuthSession&, const QUrl& callback)> deliver;
        std::optional<AuthError::Kind> error; // none: the sign-in succeeds
        bool cancelled = false;                // the browser session's cancelled login (code 1)
        std::size_t exchanges = 0;
    };
    const auto edited = [](std::function<void(QUrlQuery&)> edit) {
        return [edit](AuthManager& manager, SystemBrowserAuthSession&, const QUrl& callback) {
            manager.handleExternalCallbackURL(editedCallback(callback, edit));
        };
    };
    const std::vector<Row> rows{
        {"state missing", edited([](QUrlQuery& q) { q.removeAllQueryItems("state"); }),
         AuthError::Kind::invalidCallback},
        {"state different", edited([](QUrlQuery& q) {
             q.removeAllQueryItems("state");
             q.addQueryItem("state", "forged");
         }),
         AuthError::Kind::invalidCallback},
        {"the first of two states counts (forged first)", edited([](QUrlQuery& q) {
             const QString good = q.queryItemValue("state");
             q.removeAllQueryItems("state");
             q.addQueryItem("state", "forged");
             q.addQueryItem("state", good);
         }),
         AuthError::Kind::invalidCallback},
        {"the first of two states counts (good first)", edited([](QUrlQuery& q) { q.addQueryItem("state", "forged"); }),
         std::nullopt, false, 1},
        {"code missing", edited([](QUrlQuery& q) { q.removeAllQueryItems("code"); }), AuthError::Kind::invalidCallback},
        {"code empty", edited([](QUrlQuery& q) {
             q.removeAllQueryItems("code");
             q.addQueryItem("code", "");
         }),
         AuthError::Kind::invalidCallback},
        {"another scheme is ignored until the wait times out",
         [](AuthManager& manager, SystemBrowserAuthSession&, const QUrl& callback) {
             QUrl other = callback;
             other.setScheme("quorrin-velmorith");
             manager.handleExternalCallbackURL(other);
         },
         std::nullopt, true},
        {"cancelled", [](AuthManager&, SystemBrowserAuthSession& session, const QUrl&) { session.cancel(); },
         std::nullopt, true},
        {"cancelled through the account client",
         [](AuthManager& manager, SystemBrowserAuthSession&, const QUrl&) { manager.cancelGoogleSignIn(); },
         std::nullopt, true},
        {"timed out", [](AuthManager&, SystemBrowserAuthSession&, const QUrl&) {}, std::nullopt, true},
        {"sent twice: the second changes nothing",
         [](AuthManager& manager, SystemBrowserAuthSession&, const QUrl& callback) {
             manager.handleExternalCallbackURL(callback);
             manager.handleExternalCallbackURL(callback);
         },
         std::nullopt, false, 1},
        {"scheme in capitals", [](AuthManager& manager, SystemBrowserAuthSession&, const QUrl& callback) {
             QUrl upper = callback;
             upper.setScheme(callback.scheme().toUpper());
             manager.handleExternalCallbackURL(upper);
         },
         std::nullopt, false, 1},
    };
    std::size_t round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t exchangesBefore = google.exchanges();
        social().signOutLocal();
        auto result = startGoogle();
        const QUrl callback = google.follow(waitForOpened(++round));
        row.deliver(social(), *session, callback);
        if (row.cancelled) {
            try {
                result.get();
                ADD_FAILURE() << "signed in";
            } catch (const WebAuthSessionError& error) {
                EXPECT_EQ(error.rawCode(), 1);
            }
        } else if (row.error) {
            EXPECT_TRUE(throwsKind(result, *row.error));
        } else {
            EXPECT_NO_THROW(result.get());
        }
        EXPECT_EQ(google.exchanges() - exchangesBefore, row.exchanges);
        EXPECT_EQ(social().isSignedIn(), !row.error && !row.cancelled);
    }
    // A callback or a cancel with nothing waiting changes nothing.
    social().handleExternalCallbackURL(QUrl(callbackScheme + ":/oauth2redirect?state=a&code=b"));
    social().cancelGoogleSignIn();
    EXPECT_EQ(google.exchanges(), 3u);
}

TEST_F(SocialSignInTest, ASecondStartEndsTheWaitingSignIn) {
    auto first = startGoogle();
    waitForOpened(1);
    auto second = startGoogle();
    EXPECT_TRUE(throwsKind(first, AuthError::Kind::couldNotStart));
    social().handleExternalCallbackURL(google.follow(waitForOpened(2)));
    EXPECT_NO_THROW(second.get());
    EXPECT_EQ(google.exchanges(), 1u);
}

TEST_F(SocialSignInTest, WithoutAWayBackNothingIsOpenedOrSent) {
    callbacksReachUs = false;
    auto result = startGoogle();
    EXPECT_TRUE(throwsKind(result, AuthError::Kind::couldNotStart));
    EXPECT_EQ(openedCount(), 0u);
    EXPECT_EQ(google.server.requestCount(), 0u);

    callbacksReachUs = true;
    AuthManager::Dependencies d = socialDependencies();
    d.randomBytes = [](qsizetype) { return std::nullopt; };
    AuthManager noRandom(d);
    EXPECT_THROW(onWorker([&] { return noRandom.signInWithGoogle(); }), AuthError);
    EXPECT_EQ(openedCount(), 0u);
}

TEST_F(SocialSignInTest, TokenRepliesOtherThanAnIdTokenFail) {
    struct Row {
        const char* name;
        LoopbackServer::Reply reply;
        std::function<bool(const std::exception&)> expected;
    };
    const auto authError = [](AuthError::Kind kind) {
        return [kind](const std::exception& e) {
            const auto* error = dynamic_cast<const AuthError*>(&e);
            return error && error->kind() == kind;
        };
    };
    const auto decoding = [](const std::exception& e) { return dynamic_cast<const DecodingError*>(&e) != nullptr; };
    const std::vector<Row> rows{
        {"200 without id_token", LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"access_token", "a"}})),
         decoding},
        {"400", LoopbackServer::Reply::json(400, QJsonDocument(QJsonObject{{"id_token", "not read"}})),
         authError(AuthError::Kind::requestFailed)},
        {"not JSON", LoopbackServer::Reply::text(200, "<html>"), decoding},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        google.server.route("POST", "/token", row.reply);
        try {
            onWorker([&] { return social().exchangeGoogleCode("c", "v", clientID, redirectURI); });
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_TRUE(row.expected(error)) << error.what();
        }
    }
    google.server.route("POST", "/token",
                        LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"id_token", "tok"}})));
    EXPECT_EQ(onWorker([&] { return social().exchangeGoogleCode("a~b.c-d_e", "v", clientID, redirectURI); }), "tok");
    const QByteArray form = google.server.requests("POST", "/token").back().body;
    EXPECT_TRUE(form.contains("code=a~b.c-d_e")) << form.data();
    EXPECT_TRUE(form.contains("grant_type=authorization_code"));

    // A refused connection is the transport's error, unchanged.
    AuthManager::Dependencies d = socialDependencies();
    d.googleTokenEndpoint = QUrl("http://127.0.0.1:1/token");
    AuthManager refused(d);
    EXPECT_THROW(onWorker([&] { return refused.exchangeGoogleCode("c", "v", clientID, redirectURI); }), TransportError);
}

TEST_F(SocialSignInTest, SignInWithAppleIsUnavailableOnThisSystem) {
    AuthManager::Dependencies d = dependencies();
    AuthManager withoutApple(d);
    EXPECT_FALSE(withoutApple.appleSignInAvailable());
    EXPECT_TRUE([&] {
        try {
            onWorker([&] { return withoutApple.signInWithApple(); });
        } catch (const AuthError& error) {
            return error.kind() == AuthError::Kind::couldNotStart;
        }
        return false;
    }());
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/oauth")), 0u);
}

TEST_F(SocialSignInTest, AppleAnswersGoToTheNewestWait) {
    EXPECT_TRUE(social().appleSignInAvailable());
    auto first = std::async(std::launch::async, [this] { return social().signInWithApple(); });
    while (apple->openRequests() < 1)
        std::this_thread::yield();
    auto second = std::async(std::launch::async, [this] { return social().signInWithApple(); });
    EXPECT_TRUE(throwsKind(first, AuthError::Kind::couldNotStart));
    while (apple->openRequests() < 2)
        std::this_thread::yield();
    apple->complete(QByteArray("apple-identity-token"));
    EXPECT_NO_THROW(second.get());
    EXPECT_EQ(apple->lastScopes(), (QStringList{"fullName", "email"}));
    const auto exchanges = service.calls("POST", FakePondrelService::api("/auth/oauth"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges.front().json().object().value("provider").toString(), "apple");
    EXPECT_EQ(exchanges.front().json().object().value("identityToken").toString(), "apple-identity-token");

    // The sheet's own errors arrive unchanged; a token that is no UTF-8 is an invalid callback.
    apple->answerImmediately(std::nullopt,
                             std::make_exception_ptr(AppleAuthorizationError(AppleAuthorizationError::Code::canceled)));
    try {
        onWorker([&] { return social().signInWithApple(); });
        ADD_FAILURE() << "signed in";
    } catch (const AppleAuthorizationError& error) {
        EXPECT_EQ(error.rawCode(), 1001);
    }
    for (const std::optional<QByteArray>& token : {std::optional<QByteArray>(QByteArray("\xff\xfe")),
                                                   std::optional<QByteArray>()}) {
        apple->answerImmediately(token);
        EXPECT_THROW(onWorker([&] { return social().signInWithApple(); }), AuthError);
    }
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/oauth")), 1u);
}

TEST_F(SocialSignInTest, NoSecretReachesTheLog) {
    auto result = startGoogle();
    const QUrl authorization = waitForOpened(1);
    const QUrl callback = google.follow(authorization);
    social().handleExternalCallbackURL(callback);
    result.get();
    const QString log = logText();
    const QUrlQuery query(callback);
    for (const QString& secret : {query.queryItemValue("code"), query.queryItemValue("state"),
                                  QUrlQuery(authorization).queryItemValue("code_challenge"),
                                  QStringLiteral("google-id-token-1"), callback.toString()})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

TEST_F(SocialSignInTest, ACallbackThatComesBackBeforeTheBrowserIsDoneOpeningStillCounts) {
    // A browser that answers at once: the callback arrives while the page is still being opened.
    AuthManager::Dependencies d = socialDependencies();
    std::shared_ptr<SystemBrowserAuthSession> fast;
    fast = std::make_shared<SystemBrowserAuthSession>(SystemBrowserAuthSession::Dependencies{
        [this, &fast](const QUrl& url) { return fast->deliverCallback(google.follow(url)); },
        [](const QString& scheme) { return scheme == callbackScheme; }, std::chrono::milliseconds(1500)});
    d.webAuthSession = fast;
    AuthManager manager(d);
    EXPECT_NO_THROW(onWorker([&] { return manager.signInWithGoogle(); }));
    EXPECT_TRUE(manager.isSignedIn());
    EXPECT_EQ(google.exchanges(), 1u);
}
