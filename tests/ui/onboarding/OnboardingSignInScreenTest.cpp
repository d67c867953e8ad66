// The account screen on the offscreen platform, against the fake Pondrel service and an in-memory
// keyring: the form's modes, its local checks, the requests it sends and how it reports each result.
#include "OnboardingTestSupport.h"

#include "Platform/keychain/KeychainItems.h"
#include "Platform/keychain/testing/InMemoryKeychain.h"
#include "Platform/signin/WebAuthSession.h"
#include "core/Legal.h"
#include "core/Logger.h"
#include "services/AuthManager.h"
#include "support/FakeGoogle.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/onboarding/OnboardingSignInScreen.h"

#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using Mode = OnboardingLoginMode;

class SignInScreenTest : public OnboardingTest {
public:
    SignInScreenTest() { account = makeAccount(serviceConfig); }
    std::unique_ptr<AuthManager> makeAccount(const Config& config) {
        AuthManager::Dependencies d;
        d.config = &config;
        d.defaults = &accountDefaults;
        d.analytics = &analytics;
        d.health = &health;
        d.attributionPairs = [this](const QDateTime&) { return attribution; };
        if (moreDependencies)
            moreDependencies(d);
        return std::make_unique<AuthManager>(std::move(d));
    }
    ~SignInScreenTest() override {
        if (capturing)
            testing::internal::GetCapturedStderr();
        delete view.data();
        screen.reset();
        account->waitForBackgroundWork();
    }

    OnboardingSignInScreen& makeScreen() {
        OnboardingLoginScreen::Frame frame;
        frame.window = &host;
        frame.primaryButton = &primary;
        frame.configurePrimaryButton = [this] { ++configures; };
        frame.renderLogin = [this] { render(); };
        frame.finishAfterAuth = [this] { ++finished; };
        OnboardingSignInScreen::Services s;
        s.account = account.get();
        s.analytics = &analytics;
        s.workspace = workspace;
        s.restoreHistory = [this] { ++restores; };
        s.legalIsCurrent = [this] { return legalCurrent; };
        s.recordLegal = [this] {
            legalCurrent = true;
            events().size(); // flush, so the record's place among the events is known
            order << QStringLiteral("legal recorded");
        };
        screen = std::make_unique<OnboardingSignInScreen>(frame, std::move(s));
        render();
        return *screen;
    }
    // As the window does: the old view goes, a fresh build takes its place.
    void render() {
        if (view)
            view->deleteLater();
        view = screen->build();
        view->resize(560, 640);
        view->show();
        settle();
    }
    void fill(const QString& email, const QString& password, const QString& first = {},
              const QString& last = {}) {
        if (screen->firstNameField()) {
            screen->firstNameField()->setText(first);
            screen->lastNameField()->setText(last);
        }
        screen->emailField()->setText(email);
        screen->passwordField()->setText(password);
    }
    QString status() const {
        return screen->statusLine() ? screen->statusLine()->displayedText() : QString();
    }
    // Waits for the running request to come back.
    bool settled() {
        return QTest::qWaitFor([this] { return !screen->inFlight(); }, 10'000);
    }
    QVariantMap lastEvent(const QString& name) {
        analytics.waitUntilIdle();
        QVariantMap found;
        for (const auto& call : client->captures())
            if (call.name == name)
                found = call.properties;
        return found;
    }

    QString logText() const {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // From here on what the test writes to the log and to standard error is kept for
    // expectNoSecrets().
    void watchOutput() {
        logStart = logText().size();
        testing::internal::CaptureStderr();
        capturing = true;
    }
    // What was written since watchOutput() holds none of the secrets: the given passwords, the
    // session's tokens, Google's code, token, state and verifier.
    void expectNoSecrets(const QStringList& passwords = {}) {
        ASSERT_TRUE(capturing);
        capturing = false;
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        const QString log = logText().mid(logStart);
        static const QRegularExpression secret(QStringLiteral(
            "access-\\d|refresh-\\d|4/code|google-id-token|state=|code_challenge|code_verifier"));
        for (const QString& text : {err, log}) {
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
            for (const QString& password : passwords)
                EXPECT_FALSE(text.contains(password)) << text.toStdString();
        }
    }

    FakePondrelService service;
    ScopedInMemoryKeychain keychain;
    Config serviceConfig{service.configValues()};
    UserDefaults accountDefaults;
    AppHealthTelemetry health;
    QMap<QString, QString> attribution;
    std::function<void(AuthManager::Dependencies&)> moreDependencies;
    std::unique_ptr<AuthManager> account;
    QWidget host;
    BrandButton primary;
    std::unique_ptr<OnboardingSignInScreen> screen;
    QPointer<QWidget> view;
    bool legalCurrent = true;
    int configures = 0, finished = 0, restores = 0;
    QStringList order;
    qsizetype logStart = 0;
    bool capturing = false;
};

TEST_F(SignInScreenTest, ModesLegalRowAndCarriedOverTexts) {
    legalCurrent = false;
    OnboardingSignInScreen& s = makeScreen();
    EXPECT_EQ(s.mode(), Mode::signUp);
    ASSERT_TRUE(s.firstNameField());
    EXPECT_TRUE(s.passwordField()->isSecure());
    EXPECT_TRUE(s.passwordField()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(s.emailField()->inputMethodHints() & Qt::ImhEmailCharactersOnly);
    EXPECT_FALSE(s.forgotButton()->isVisible());
    ASSERT_TRUE(s.legalSwitch());
    EXPECT_FALSE(s.legalConditionHolds());
    EXPECT_FALSE(s.googleButton()->isEnabled());
    EXPECT_TRUE(s.legalLabel()->text().contains(LegalVersions::termsURL().toString()));
    EXPECT_TRUE(s.legalLabel()->text().contains(LegalVersions::privacyURL().toString()));
    EXPECT_EQ(s.firstNameField()->accessibleName(), QStringLiteral("First name"));

    // Tab runs through the fields in reading order.
    const auto nextTab = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible());
        return w;
    };
    EXPECT_EQ(nextTab(s.firstNameField()), s.lastNameField());
    EXPECT_EQ(nextTab(s.lastNameField()), s.emailField());
    EXPECT_EQ(nextTab(s.emailField()), s.passwordField());
    EXPECT_EQ(nextTab(s.passwordField()), s.googleButton());

    s.loginLegalToggled(true);
    EXPECT_TRUE(s.legalConditionHolds());
    EXPECT_TRUE(s.googleButton()->isEnabled());

    QTest::keyClicks(s.firstNameField(), QStringLiteral("Ada"));
    QTest::keyClicks(s.emailField(), QStringLiteral("ada@example.com"));
    QTest::keyClicks(s.passwordField(), QStringLiteral("Secret-pass-1"));
    s.toggleLoginModeTapped();
    EXPECT_EQ(s.mode(), Mode::signIn);
    EXPECT_FALSE(s.firstNameField());
    EXPECT_EQ(s.emailField()->text(), QStringLiteral("ada@example.com"));
    EXPECT_TRUE(s.passwordField()->text().isEmpty());
    EXPECT_TRUE(s.forgotButton()->isVisible());
    EXPECT_EQ(s.toggleButton()->text(), QStringLiteral("Create a Pondrel account"));
    ASSERT_TRUE(s.legalSwitch());
    EXPECT_TRUE(s.legalSwitch()->isOn()); // the consent survives the rebuild
    s.toggleLoginModeTapped();
    EXPECT_EQ(s.firstNameField()->text(), QStringLiteral("Ada"));

    // No row once the terms are current.
    legalCurrent = true;
    render();
    EXPECT_FALSE(s.legalSwitch());
    EXPECT_TRUE(s.legalConditionHolds());
}

TEST_F(SignInScreenTest, SignedInUserSeesOnlyTheState) {
    std::thread([&] { account->signInNative(service.account().email, service.account().password); }).join();
    OnboardingSignInScreen& s = makeScreen();
    EXPECT_FALSE(s.emailField());
    EXPECT_FALSE(s.googleButton());
    EXPECT_EQ(status(), QStringLiteral("Signed in as ") + service.account().email);
    EXPECT_FALSE(s.legalNeeded());
}

struct Check {
    Mode mode;
    QString email, password, first, last;
    QString message;   // empty: the form is sent
    const char* focus; // "email", "password" or "" (unchanged)
};

TEST_F(SignInScreenTest, LocalChecksNeverReachTheService) {
    const Check checks[] = {
        {Mode::signIn, "", "password", "", "", "Enter a valid email address.", "email"},
        {Mode::signIn, " a@ ", "password", "", "", "Enter a valid email address.", "email"},
        {Mode::signIn, "abc", "password", "", "", "Enter a valid email address.", "email"},
        {Mode::signIn, "a@b", "seven77", "", "", "Enter your password.", "password"},
        {Mode::signIn, "a@b", " six6 ", "", "", "Enter your password.", "password"},
        {Mode::signUp, "a@b.io", "Abcdefgh-12", "", "", "Use at least 12 characters.", "password"},
        {Mode::signUp, "ada@example.com", "Example-1234", "", "",
         "Avoid using your name or email in your password.", "password"},
        {Mode::signUp, "a@b.io", "abcdefgh1234", "", "", "Use uppercase, lowercase, numbers, and symbols.",
         "password"},
    };
    OnboardingSignInScreen& s = makeScreen();
    for (const Check& c : checks) {
        SCOPED_TRACE((c.email + u'|' + c.password).toStdString());
        if (s.mode() != c.mode)
            s.toggleLoginModeTapped();
        fill(c.email, c.password, c.first, c.last);
        s.submit();
        EXPECT_FALSE(s.inFlight());
        EXPECT_EQ(status(), c.message);
        QWidget* expected =
            QLatin1String(c.focus) == QLatin1String("email") ? s.emailField() : s.passwordField();
        EXPECT_TRUE(QTest::qWaitFor([&] { return expected->hasFocus(); }, 1000));
    }
    EXPECT_TRUE(service.allCalls().empty());
    EXPECT_FALSE(eventNames().contains(QStringLiteral("sign_in_started")));
}

TEST_F(SignInScreenTest, PasswordRule) {
    const struct {
        QString password;
        QStringList inputs;
        bool ok;
        QString message;
    } rows[] = {
        {"Abcdefgh-12", {}, false, "Use at least 12 characters."},
        {"Abcdefgh-123", {}, true, "Strong enough."},
        {"xxMAIL-host1com", {"ada@mail-host.com"}, false, "Avoid using your name or email in your password."},
        {"Quiet-COM-99x", {"a@b.com"}, false, "Avoid using your name or email in your password."},
        {"Lovelace#2024",
         {"a@b.io", "Ada", "Love-Lace"},
         false,
         "Avoid using your name or email in your password."},
        {"Zz-ab-io-99!!", {"ab@io.io", "Al"}, true, "Strong enough."},
        {"abcdefgh1234", {}, false, "Use uppercase, lowercase, numbers, and symbols."},
        {"abcdefgh123X", {}, true, "Strong enough."},
        // Characters, not code units: twelve flags are twelve characters.
        {QString::fromUtf8("🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷aA1"), {}, false, "Use at least 12 characters."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.password.toStdString());
        const auto [ok, message] = OnboardingSignInScreen::passwordStrengthMessage(row.password, row.inputs);
        EXPECT_EQ(ok, row.ok);
        EXPECT_EQ(message, row.message);
    }
}

TEST_F(SignInScreenTest, LegalConsentGatesAndIsRecordedBeforeTheStart) {
    watchOutput();
    legalCurrent = false;
    OnboardingSignInScreen& s = makeScreen();
    fill(QStringLiteral("new@example.com"), QStringLiteral("Quartz-Field-77"), QStringLiteral("Nia"),
         QString());
    s.submit();
    EXPECT_EQ(status(), QStringLiteral("Please accept the Terms of Service and Privacy Policy to continue."));
    EXPECT_TRUE(service.allCalls().empty());
    EXPECT_TRUE(eventNames().isEmpty());

    s.loginLegalToggled(true);
    attribution = {{QStringLiteral("gclid"), QStringLiteral("click-1")},
                   {QStringLiteral("email"), QStringLiteral("x@y")}};
    s.submit();
    order << eventNames();
    EXPECT_TRUE(s.inFlight());
    ASSERT_TRUE(settled());
    EXPECT_EQ(order.mid(0, 2),
              (QStringList{QStringLiteral("legal recorded"), QStringLiteral("sign_in_started")}));

    const auto calls = service.calls("POST", FakePondrelService::api("/auth/native/signup"));
    ASSERT_EQ(calls.size(), 1u);
    const QJsonObject body = calls[0].json().object();
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("new@example.com"));
    EXPECT_EQ(body.value("firstName").toString(), QStringLiteral("Nia"));
    EXPECT_EQ(body.value("displayName").toString(), QString());
    EXPECT_TRUE(body.contains("displayName"));
    EXPECT_EQ(body.value("gclid").toString(), QStringLiteral("click-1"));
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(status(), QStringLiteral("Signed in as new@example.com"));
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(lastEvent("sign_in_started").value("mode").toString(), QStringLiteral("sign_up"));
    expectNoSecrets({QStringLiteral("Quartz-Field-77")});
}

TEST_F(SignInScreenTest, ToggleIgnoredWhileARequestRuns) {
    service.script(
        "POST", FakePondrelService::api("/auth/native/login"),
        FakePondrelService::delayed(FakePondrelService::message(401, "No."), std::chrono::milliseconds(300)));
    OnboardingSignInScreen& s = makeScreen();
    s.toggleLoginModeTapped();
    fill(QStringLiteral("a@b.io"), QStringLiteral("password1"));
    s.submit();
    ASSERT_TRUE(s.inFlight());
    EXPECT_EQ(status(), QStringLiteral("Signing in…"));
    s.toggleLoginModeTapped();
    s.submit();
    EXPECT_EQ(s.mode(), Mode::signIn);
    ASSERT_TRUE(settled());
    EXPECT_EQ(service.calls("POST", FakePondrelService::api("/auth/native/login")).size(), 1u);
    EXPECT_EQ(status(), QStringLiteral("No."));
}

TEST_F(SignInScreenTest, FailuresShowTheirMessageAndEvent) {
    const QString login = FakePondrelService::api("/auth/native/login");
    const QString signup = FakePondrelService::api("/auth/native/signup");
    const auto scripted = [](QString path, FakePondrelService::Reply reply) {
        return [path, reply](SignInScreenTest& t) { t.service.script("POST", path, reply); };
    };
    const struct {
        Mode mode;
        std::function<void(SignInScreenTest&)> arrange;
        QString message;
        QString errorKind;
    } rows[] = {
        {Mode::signIn, [](SignInScreenTest&) {}, "Invalid email or password.", "AuthError"},
        {Mode::signUp, scripted(signup, FakePondrelService::message(409, "Taken.")), "Taken.", "AuthError"},
        {Mode::signIn, scripted(login, FakePondrelService::message(401, "<b>x</b>")), "<b>x</b>",
         "AuthError"},
        {Mode::signIn, scripted(login, FakePondrelService::empty(500)), "", ""},
        {Mode::signUp,
         [](SignInScreenTest& t) {
             t.keychain.keychain().failWith(InMemoryKeychain::Operation::Add, KeychainStatus::authFailed);
         },
         "Account creation failed. Try again.", "KeychainError"},
    };
    watchOutput();
    for (const auto& row : rows) {
        row.arrange(*this);
        OnboardingSignInScreen& s = makeScreen();
        if (row.mode != s.mode())
            s.toggleLoginModeTapped();
        fill(QStringLiteral("someone@example.com"), QStringLiteral("Quartz-Field-77"));
        s.submit();
        ASSERT_TRUE(settled());
        SCOPED_TRACE(row.message.toStdString());
        const QVariantMap failed = lastEvent("sign_in_failed");
        if (!row.message.isEmpty()) {
            EXPECT_EQ(status(), row.message);
        } else {
            EXPECT_FALSE(status().isEmpty());
        }
        if (!row.errorKind.isEmpty()) {
            EXPECT_EQ(failed.value("error_kind").toString(), row.errorKind);
        }
        EXPECT_EQ(failed.value("mode").toString(), toString(row.mode));
        EXPECT_EQ(failed.value("method").toString(), QStringLiteral("password"));
        if (row.errorKind == QLatin1String("KeychainError")) {
            EXPECT_EQ(failed.value("keychain_status").toInt(), KeychainStatus::authFailed);
        }
        EXPECT_EQ(finished, 0);
        EXPECT_FALSE(s.inFlight());
        service.restore("POST", login);
        service.restore("POST", signup);
    }
    expectNoSecrets({QStringLiteral("Quartz-Field-77")});
}

TEST_F(SignInScreenTest, AClosedPortIsATransportFailure) {
    Config::Values values = service.configValues();
    values.desktopAuthBaseURL = QStringLiteral("http://127.0.0.1:9");
    const Config closed{values};
    account = makeAccount(closed);
    OnboardingSignInScreen& s = makeScreen();
    s.toggleLoginModeTapped();
    fill(QStringLiteral("a@b.io"), QStringLiteral("password1"));
    s.submit();
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(), QStringLiteral("Sign-in failed. Try again."));
    EXPECT_EQ(lastEvent("sign_in_failed").value("error_kind").toString(), QStringLiteral("TransportError"));
}

TEST_F(SignInScreenTest, PasswordResetSentAndFailed) {
    OnboardingSignInScreen& s = makeScreen();
    s.toggleLoginModeTapped();
    s.forgotPasswordTapped();
    EXPECT_EQ(status(), QStringLiteral("Enter your email, then choose Forgot password."));
    EXPECT_TRUE(service.allCalls().empty());

    fill(QStringLiteral("nobody@example.com"), QString());
    s.forgotPasswordTapped();
    EXPECT_EQ(status(), QStringLiteral("Sending reset email…"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status().startsWith(QLatin1String("If that")); }, 10'000));
    EXPECT_EQ(status(), QStringLiteral("If that email is registered, reset instructions were sent."));

    service.script("POST", FakePondrelService::api("/auth/forgot-password"),
                   FakePondrelService::message(500, "down"));
    s.forgotPasswordTapped();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status().startsWith(QLatin1String("Couldn't")); }, 10'000));
    EXPECT_EQ(status(),
              QStringLiteral(
                  "Couldn't send the reset email. Check your connection and try again in a few minutes."));
}

TEST_F(SignInScreenTest, AppleEndsAsCouldNotStart) {
    OnboardingSignInScreen& s = makeScreen();
    EXPECT_FALSE(account->appleSignInAvailable());
    s.appleSignInTapped();
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(), QStringLiteral("Couldn't start sign-in. Try again."));
    const QVariantMap failed = lastEvent("sign_in_failed");
    EXPECT_EQ(failed.value("method").toString(), QStringLiteral("apple"));
    EXPECT_EQ(failed.value("mode").toString(), QStringLiteral("oauth"));
    EXPECT_EQ(failed.value("error_kind").toString(), QStringLiteral("AuthError"));
    EXPECT_FALSE(s.cancelButton()->isVisible());
    EXPECT_TRUE(service.allCalls().empty());
}

// Google from the screen's button: the real browser session, a scripted browser that follows the
// fake Google's authorisation page to its redirect and hands the callback back as the shell does
// (from a thread of its own), and the fake service.
class GoogleSignInScreenTest : public SignInScreenTest {
public:
    GoogleSignInScreenTest() {
        session = std::make_shared<SystemBrowserAuthSession>(SystemBrowserAuthSession::Dependencies{
            [this](const QUrl& url) { return openInBrowser(url); },
            [](const QString& scheme) { return scheme == FakeGoogle::callbackScheme; }});
        moreDependencies = [this](AuthManager::Dependencies& d) {
            d.webAuthSession = session;
            d.googleAuthorizationEndpoint = google.authorizationEndpoint();
            d.googleTokenEndpoint = google.tokenEndpoint();
        };
        account = makeAccount(serviceConfig);
    }
    ~GoogleSignInScreenTest() override {
        endWait();
        std::lock_guard lock(browserMutex);
        if (browser.valid())
            browser.wait();
    }

    bool openInBrowser(const QUrl& url) {
        ++opened;
        if (!browserAnswers)
            return true; // the tab stays open (or was closed): nothing comes back
        std::lock_guard lock(browserMutex);
        browser = std::async(std::launch::async,
                             [this, url] { account->handleExternalCallbackURL(google.follow(url)); });
        return true;
    }
    // A wait left in the browser ends before the screen goes.
    void endWait() {
        if (screen && screen->inFlight()) {
            account->cancelGoogleSignIn();
            settled();
        }
    }
    void clickGoogle() { QTest::mouseClick(screen->googleButton(), Qt::LeftButton); }

    FakeGoogle google;
    std::shared_ptr<SystemBrowserAuthSession> session;
    std::atomic<int> opened{0};
    std::atomic<bool> browserAnswers{true};
    std::mutex browserMutex;
    std::future<void> browser;
};

TEST_F(GoogleSignInScreenTest, TheButtonSignsInThroughTheBrowserWithOneExchange) {
    watchOutput();
    legalCurrent = false;
    OnboardingSignInScreen& s = makeScreen();
    EXPECT_FALSE(s.googleButton()->isEnabled());
    // The flow refuses by itself too, before anything opens or is sent.
    s.googleSignInTapped();
    EXPECT_EQ(status(), QStringLiteral("Please accept the Terms of Service and Privacy Policy to continue."));
    EXPECT_FALSE(s.inFlight());
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(service.allCalls().empty());
    EXPECT_TRUE(eventNames().isEmpty());

    s.loginLegalToggled(true);
    clickGoogle();
    order << eventNames();
    ASSERT_TRUE(settled());
    EXPECT_EQ(order.mid(0, 2),
              (QStringList{QStringLiteral("legal recorded"), QStringLiteral("sign_in_started")}));
    ASSERT_TRUE(account->isSignedIn());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(google.exchanges(), 1u);
    const auto exchanges = service.calls("POST", FakePondrelService::api("/auth/oauth"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges.front().json().object().value("provider").toString(), QStringLiteral("google"));
    EXPECT_EQ(status(), QStringLiteral("Signed in as ") + account->user()->email);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(restores, 1);
    const QVariantMap started = lastEvent("sign_in_started");
    EXPECT_EQ(started.value("method").toString(), QStringLiteral("google"));
    EXPECT_EQ(started.value("mode").toString(), QStringLiteral("oauth"));
    EXPECT_FALSE(eventNames().contains(QStringLiteral("sign_in_failed")));
    EXPECT_FALSE(s.cancelButton()->isVisible());
    expectNoSecrets();
}

TEST_F(GoogleSignInScreenTest, CancelEndsTheWaitAsTheUsersOwnCancellation) {
    watchOutput();
    browserAnswers = false;
    OnboardingSignInScreen& s = makeScreen();
    EXPECT_FALSE(s.cancelButton()->isVisible());
    clickGoogle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 10'000));
    EXPECT_TRUE(s.inFlight());
    EXPECT_EQ(status(), QStringLiteral("Signing in with Google…"));
    ASSERT_TRUE(s.cancelButton()->isVisible());
    s.toggleLoginModeTapped(); // ignored while Google waits
    EXPECT_EQ(s.mode(), Mode::signUp);

    const qsizetype before = logText().size();
    QTest::mouseClick(s.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(s.cancelButton()->isVisible());
    EXPECT_EQ(eventNames(), QStringList{QStringLiteral("sign_in_started")});
    EXPECT_EQ(logText().mid(before).count(QStringLiteral("desktop google sign-in failed: ")), 1)
        << logText().mid(before).toStdString();
    EXPECT_EQ(google.exchanges(), 0u);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(s.googleButton()->isEnabled());

    // The form is free again at once: the next attempt goes through.
    browserAnswers = true;
    clickGoogle();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(finished, 1);
    expectNoSecrets();
}

TEST_F(GoogleSignInScreenTest, AServiceRefusalAfterGoogleShowsItsMessageAsWritten) {
    watchOutput();
    service.script("POST", FakePondrelService::api("/auth/oauth"),
                   FakePondrelService::message(500, QStringLiteral("<b>Google sign-in is paused.</b>")));
    OnboardingSignInScreen& s = makeScreen();
    s.toggleLoginModeTapped(); // the mode plays no part
    clickGoogle();
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(), QStringLiteral("<b>Google sign-in is paused.</b>"));
    const QVariantMap failed = lastEvent("sign_in_failed");
    EXPECT_EQ(failed.value("method").toString(), QStringLiteral("google"));
    EXPECT_EQ(failed.value("mode").toString(), QStringLiteral("oauth"));
    EXPECT_EQ(failed.value("error_kind").toString(), QStringLiteral("AuthError"));
    EXPECT_EQ(google.exchanges(), 1u);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(s.cancelButton()->isVisible());
    EXPECT_TRUE(s.googleButton()->isEnabled());
    expectNoSecrets();
}

TEST_F(GoogleSignInScreenTest, GalleryWhileGoogleWaits) {
    browserAnswers = false;
    int cancelShown = 0;
    saveGalleryVariants(
        [&]() -> std::unique_ptr<QWidget> {
            endWait();
            legalCurrent = false;
            makeScreen();
            screen->loginLegalToggled(true);
            render(); // the switch drawn on, as a rebuild draws it
            if (QVariantAnimation* slide = screen->legalSwitch()->animation())
                slide->setCurrentTime(slide->duration());
            screen->googleSignInTapped();
            cancelShown += screen->cancelButton()->isVisibleTo(view) ? 1 : 0;
            auto* built = view.data();
            view = nullptr;
            built->setParent(nullptr);
            built->resize(560, 640);
            settle();
            return std::unique_ptr<QWidget>(built);
        },
        QStringLiteral("signin"), QStringLiteral("google-waiting"));
    EXPECT_EQ(cancelShown, int(galleryVariants().size())); // in every variant
}

TEST_F(SignInScreenTest, Gallery) {
    legalCurrent = false;
    makeScreen();
    const auto variants = [this](const QString& name,
                                 const std::function<void(OnboardingSignInScreen&)>& setUp) {
        saveGalleryVariants(
            [&]() -> std::unique_ptr<QWidget> {
                makeScreen();
                setUp(*screen);
                auto* built = view.data();
                view = nullptr;
                built->setParent(nullptr);
                built->resize(560, 640);
                settle();
                return std::unique_ptr<QWidget>(built);
            },
            QStringLiteral("signin"), name);
    };
    variants(QStringLiteral("sign-up"), [](OnboardingSignInScreen&) {});
    variants(QStringLiteral("sign-in-error"), [this](OnboardingSignInScreen& s) {
        s.toggleLoginModeTapped();
        s.showLoginError(QStringLiteral("Invalid email or password."));
        (void)this;
    });
    // The largest text scales the fields' text by 1.3 and keeps them 38 px high.
    resetUiSettings();
    makeScreen();
    const double regular = screen->emailField()->font().pointSizeF();
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    makeScreen();
    EXPECT_EQ(screen->emailField()->height(), 38);
    EXPECT_NEAR(screen->emailField()->font().pointSizeF() / regular, 1.3, 0.01);
    resetUiSettings();

    std::thread([&] { account->signInNative(service.account().email, service.account().password); }).join();
    variants(QStringLiteral("signed-in"), [](OnboardingSignInScreen&) {});
}

} // namespace
