#include "DesktopSupport.h"

#include "Platform/notifications/testing/FakeUserNotifications.h"
#include "Platform/signin/WebAuthSession.h"
#include "Platform/singleinstance/SingleInstance.h"
#include "services/AccountFixture.h"
#include "shell/DesktopIntegration.h"
#include "shell/UrlSchemeRegistrar.h"
#include "support/FakeGoogle.h"
#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/onboarding/OnboardingSignInScreen.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <iostream>

namespace {

const QString busName = QStringLiteral("com.quorrin.velmorith");

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

bool nameOwned(const PrivateSessionBus& bus) {
    static int probes = 0;
    const QString connection = QStringLiteral("url-test-probe-%1").arg(++probes);
    bool owned = false;
    {
        QDBusConnection probe = QDBusConnection::connectToBus(bus.address(), connection);
        owned = probe.isConnected() && probe.interface()->isServiceRegistered(busName).value();
    }
    QDBusConnection::disconnectFromBus(connection);
    return owned;
}

// A private desktop for Pondrel: its own session bus, home and XDG folders. The desktop's opener
// (xdg-open, generic mode) needs a display to look at URL handlers; the URLs themselves do not.
// Debian's xdg-open (1.1.3) takes a scheme with digits, as Google's callback scheme has, for a file
// name unless a desktop is named: for those it runs as GNOME's opener (gio) does.
const char* const gnome = "GNOME";
class PrivateDesktop {
public:
    explicit PrivateDesktop(const QString& root) : root_(root) {
        for (const char* folder : {"home", "config", "data/applications"})
            QDir().mkpath(root_ + "/" + folder);
    }

    QString home() const { return root_ + "/home"; }
    QString config() const { return root_ + "/config"; }
    QString data() const { return root_ + "/data"; }
    QString pondrelLog() const { return home() + "/.velmor-coach/velmor.log"; }

    void apply(QProcessEnvironment& env) const {
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("XDG_DATA_HOME", data());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID"})
            env.remove(name);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        apply(env);
        return env;
    }

    // Runs a program to its end; its exit status, -1 when it did not end in time.
    int run(const QString& program, const QStringList& arguments, QString* out = nullptr,
            const char* desktopName = nullptr) const {
        QProcess process;
        QProcessEnvironment env = environment();
        if (desktopName)
            env.insert("XDG_CURRENT_DESKTOP", desktopName);
        process.setProcessEnvironment(env);
        // gio's opener returns before the program it starts: that program must not inherit our pipes,
        // which close when the opener ends.
        if (!out)
            process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (out)
            *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    PrivateSessionBus bus;

private:
    QString root_;
};

class UrlHandlingProcess : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"), QStringLiteral("gdbus"));
        ASSERT_TRUE(bus().isRunning()) << "the private session bus did not start";
        hasDisplay = desktop::enterTestDisplay() && !QStandardPaths::findExecutable("xdg-open").isEmpty() &&
                     !QStandardPaths::findExecutable("gio").isEmpty();
        first.setProcessEnvironment(desk.environment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(pondrelProgram(), {});
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(desktop::waitUntil([&] { return nameOwned(bus()); }, std::chrono::seconds(30)))
            << "the first instance never held the name";
        ASSERT_TRUE(desktop::waitUntil([&] { return log().contains("url-scheme: registered"); },
                                       std::chrono::seconds(30)))
            << log().toStdString();
    }
    void TearDown() override {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    }

    PrivateSessionBus& bus() { return desk.bus; }
    QString log() const { return readText(desk.pondrelLog()); }
    qsizetype count(const QString& line) const { return log().count(line); }
    bool logGains(const QString& line, qsizetype before) {
        return desktop::waitUntil([&] { return count(line) > before; }, std::chrono::seconds(30));
    }

    QTemporaryDir root;
    PrivateDesktop desk{root.path()};
    QProcess first;
    bool hasDisplay = false;
};

TEST_F(UrlHandlingProcess, ASecondStartHandsItsURLToTheFirstAndTheDesktopSendsOurSchemesToUs) {
    // A second start with a URL: handed over, ended with 0, handled by the first.
    EXPECT_EQ(desk.run(pondrelProgram(), {"quorrin-velmorith://daily"}), 0);
    EXPECT_TRUE(logGains("url event: host=daily\n", 0)) << log().toStdString();
    EXPECT_EQ(desk.run(pondrelProgram(), {"quorrin-velmorith://weekly?utm_source=test"}), 0);
    EXPECT_TRUE(logGains("url event: host=weekly\n", 0)) << log().toStdString();
    // Only one capture runtime: the second starts never opened a store of their own.
    EXPECT_EQ(count("single-instance: handed 1 URL(s) to the running instance"), 2);
    EXPECT_EQ(first.state(), QProcess::Running);

    QString handler;
    EXPECT_EQ(desk.run("xdg-mime", {"query", "default", "x-scheme-handler/quorrin-velmorith"}, &handler), 0);
    EXPECT_EQ(handler, "com.quorrin.velmorith.desktop");
    EXPECT_EQ(desk.run("xdg-mime", {"query", "default", "x-scheme-handler/" + FakeGoogle::callbackScheme},
                       &handler),
              0);
    EXPECT_EQ(handler, "com.quorrin.velmorith.desktop");

    if (!hasDisplay)
        std::cout << "no test display or opener: the steps through xdg-open are left out\n";
    if (hasDisplay) {
        // Through the desktop's own opener, as a browser or a mail client would hand it over.
        const qsizetype before = count("url event: host=weekly\n");
        EXPECT_EQ(desk.run("xdg-open", {"quorrin-velmorith://weekly"}), 0);
        EXPECT_TRUE(logGains("url event: host=weekly\n", before)) << log().toStdString();

        // A forged sign-in callback while nobody signs in: handed to the account client, which has
        // nothing waiting; neither its code nor its state reaches the log.
        const qsizetype callbacks = count("url event: host=\n");
        EXPECT_EQ(desk.run("xdg-open",
                           {FakeGoogle::redirectURI + "?state=forged-state-7f3a&code=4/forged-code-91c2"},
                           nullptr, gnome),
                  0);
        EXPECT_TRUE(logGains("url event: host=\n", callbacks)) << log().toStdString();
        EXPECT_EQ(desk.run(pondrelProgram(), {"quorrin-velmorith://daily"}), 0);
        EXPECT_TRUE(logGains("url event: host=daily\n", 1));
        const QString text = log();
        EXPECT_FALSE(text.contains("forged-state") || text.contains("forged-code") ||
                     text.contains("oauth2redirect"))
            << text.toStdString();
        EXPECT_FALSE(text.contains("signed in") || text.contains("google sign-in")) << text.toStdString();
    }

    // Other programs' schemes sent straight over the bus are dropped.
    const qsizetype ignored = count("url event: ignored");
    QString reply;
    QProcess gdbus;
    gdbus.setProcessEnvironment(desk.environment());
    gdbus.start("gdbus",
                {"call", "--session", "--dest", busName, "--object-path", "/com/quorrin/velmorith",
                 "--method", "org.freedesktop.Application.Open", "['https://example.com/daily']", "{}"});
    if (gdbus.waitForStarted() && gdbus.waitForFinished(10000)) {
        EXPECT_EQ(gdbus.exitCode(), 0);
        EXPECT_TRUE(logGains("url event: ignored", ignored));
    }

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(UrlHandlingSecondStart, AHolderThatDoesNotAnswerEndsTheSecondStartWithOne) {
    QTemporaryDir root;
    PrivateDesktop desk(root.path());
    REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    ASSERT_TRUE(desk.bus.isRunning()) << "the private session bus did not start";
    // A holder of the name without the application's requests.
    auto holder = makeSessionBusSingleInstance(desk.bus.address());
    ASSERT_EQ(holder->claim(busName), SingleInstance::Claim::Claimed);
    EXPECT_EQ(desk.run(pondrelProgram(), {"quorrin-velmorith://daily"}), 1);
    const QString log = readText(desk.pondrelLog());
    EXPECT_TRUE(log.contains("single-instance: the running instance did not answer")) << log.toStdString();
    EXPECT_FALSE(log.contains("database opened")) << "the second start opened nothing";
}

// Google sign-in on the real desktop path: this test process holds the name and waits in the
// browser session; a scripted browser (the default for http in the private desktop) follows the
// authorisation URL and opens the fake Google's redirect with xdg-open; the desktop starts the built
// Pondrel with it, which hands it over the bus to this process.
class BrowserSignInRoundTrip : public AccountFixture {
protected:
    void SetUp() override {
        if (!desktop::enterTestDisplay())
            GTEST_SKIP() << "no test display (xdg-open looks at URL handlers only with one)";
        REQUIRE_PROGRAMS(QStringLiteral("xdg-open"), QStringLiteral("gio"), QStringLiteral("python3"));
        REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
        ASSERT_TRUE(desk.bus.isRunning()) << "the private session bus did not start";
    }

    // What this process starts (xdg-open for the authorisation page) runs in the private desktop.
    // The registration below writes where this process's folders point (the fixture's temporary root).
    void enterPrivateDesktop() {
        QProcessEnvironment env = desk.environment();
        env.insert("XDG_CONFIG_HOME", Paths::configDirectory());
        env.insert("XDG_DATA_HOME", QFileInfo(Paths::applicationsDirectory()).absolutePath());
        for (const QString& name : env.keys())
            qputenv(name.toUtf8().constData(), env.value(name).toUtf8());
        for (const char* name : {"DESKTOP_SESSION", "BROWSER"})
            qunsetenv(name);
        qputenv("XDG_CURRENT_DESKTOP", gnome);
    }

    QString writeScriptedBrowser() {
        const QString script = browserRoot.path() + "/browser.py";
        writeText(script, R"(import subprocess, sys, urllib.error, urllib.request
class Stay(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), Stay)
target = None
try:
    opener.open(sys.argv[1], timeout=20)
except urllib.error.HTTPError as error:
    target = error.headers.get("Location")
with open(sys.argv[0] + ".log", "a") as log:
    log.write("fetched redirect=%s\n" % (target is not None))
    if target:
        log.write("opened %d\n" % subprocess.call(["xdg-open", target]))
)");
        writeText(Paths::applicationsDirectory() + "/scripted-browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Scripted browser\nExec=python3 " + script +
                      " %u\nMimeType=x-scheme-handler/http;\n");
        writeText(Paths::configDirectory() + "/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/http=scripted-browser.desktop;\n");
        return script + ".log";
    }

    QTemporaryDir desktopRoot;
    QTemporaryDir browserRoot;
    PrivateDesktop desk{desktopRoot.path()};
    FakeGoogle google;
};

// The same road started from the account screen's Google button, as a user starts it.
TEST_F(BrowserSignInRoundTrip, TheAccountScreensGoogleButtonSignsInThroughTheBrowser) {
    const QString browserLog = writeScriptedBrowser();
    enterPrivateDesktop();

    auto instance = makeSessionBusSingleInstance(desk.bus.address());
    FakeUserNotifications notifications;
    std::unique_ptr<AuthManager> account;
    DesktopIntegration::Dependencies d;
    d.instance = instance.get();
    d.notifications = &notifications;
    d.busName = busName;
    d.program = pondrelProgram();
    d.registerSchemes = false;
    d.urls.captureAttribution = [](const QUrl&) {};
    d.urls.syncGoogleConsent = [] {};
    d.urls.handleCallback = [&account](const QUrl& url) { account->handleExternalCallbackURL(url); };
    DesktopIntegration integration(std::move(d));
    ASSERT_EQ(integration.start({"desktop_tests"}), std::nullopt);

    AuthManager::Dependencies deps = dependencies();
    deps.webAuthSession = std::make_shared<SystemBrowserAuthSession>();
    deps.googleAuthorizationEndpoint = google.authorizationEndpoint();
    deps.googleTokenEndpoint = google.tokenEndpoint();
    account = std::make_unique<AuthManager>(deps);

    QWidget window;
    BrandButton primary;
    int finished = 0;
    OnboardingLoginScreen::Frame frame;
    frame.window = &window;
    frame.primaryButton = &primary;
    frame.configurePrimaryButton = [] {};
    frame.renderLogin = [] {};
    frame.finishAfterAuth = [&finished] { ++finished; };
    OnboardingSignInScreen::Services services;
    services.account = account.get();
    services.analytics = &analytics;
    services.restoreHistory = [] {};
    services.legalIsCurrent = [] { return true; };
    services.recordLegal = [] {};
    OnboardingSignInScreen screen(frame, std::move(services));
    std::unique_ptr<QWidget> view(screen.build());
    view->show();
    QTest::mouseClick(screen.googleButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.inFlight());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.inFlight(); }, 90'000))
        << "browser: " << readText(browserLog).toStdString()
        << "\npondrel: " << readText(desk.pondrelLog()).toStdString();

    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(screen.statusLine()->displayedText(), "Signed in as " + account->user()->email);
    EXPECT_EQ(google.exchanges(), 1u);
    EXPECT_EQ(service.calls("POST", FakePondrelService::api("/auth/oauth")).size(), 1u);
    EXPECT_FALSE(capturedEvents().contains("sign_in_failed"));
    for (const QString& text : {readText(desk.pondrelLog()), logText()})
        EXPECT_FALSE(
            text.contains(QRegularExpression("4/code|state=|google-id-token|access-\\d|refresh-\\d")))
            << text.toStdString();
    view.reset();
    integration.release();
}

TEST_F(BrowserSignInRoundTrip, TheCallbackComesBackThroughTheDesktopAndPondrelToTheWaitingSignIn) {
    const QString browserLog = writeScriptedBrowser();
    enterPrivateDesktop();

    auto instance = makeSessionBusSingleInstance(desk.bus.address());
    FakeUserNotifications notifications;
    std::unique_ptr<AuthManager> account;
    DesktopIntegration::Dependencies d;
    d.instance = instance.get();
    d.notifications = &notifications;
    d.busName = busName;
    d.program = pondrelProgram();
    d.registerSchemes = false; // the sign-in's own check registers them
    d.urls.captureAttribution = [](const QUrl&) {};
    d.urls.syncGoogleConsent = [] {};
    d.urls.handleCallback = [&account](const QUrl& url) { account->handleExternalCallbackURL(url); };
    DesktopIntegration integration(std::move(d));
    ASSERT_EQ(integration.start({"desktop_tests"}), std::nullopt);

    AuthManager::Dependencies deps = dependencies();
    deps.webAuthSession =
        std::make_shared<SystemBrowserAuthSession>(); // the real one: xdg-open, the shell's check
    deps.googleAuthorizationEndpoint = google.authorizationEndpoint();
    deps.googleTokenEndpoint = google.tokenEndpoint();
    account = std::make_unique<AuthManager>(deps);

    auto result = std::async(std::launch::async, [&] { return account->signInWithGoogle(); });
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(90)))
        << "browser: " << readText(browserLog).toStdString()
        << "\npondrel: " << readText(desk.pondrelLog()).toStdString();
    const AuthUser user = result.get();

    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(account->user()->id, user.id);
    EXPECT_EQ(google.exchanges(), 1u);
    EXPECT_EQ(service.calls("POST", FakePondrelService::api("/auth/oauth")).size(), 1u);
    EXPECT_EQ(readText(browserLog), "fetched redirect=True\nopened 0\n");

    // Pondrel handed the callback over and wrote none of it down; neither did this side.
    const QString pondrel = readText(desk.pondrelLog());
    EXPECT_TRUE(pondrel.contains("single-instance: handed 1 URL(s) to the running instance"))
        << pondrel.toStdString();
    const QString here = logText();
    EXPECT_TRUE(here.contains("url event: host=\n")) << here.toStdString();
    for (const QString& text : {pondrel, here})
        EXPECT_FALSE(text.contains("4/code-1") || text.contains("state=") ||
                     text.contains("oauth2redirect") || text.contains("google-id-token"))
            << text.toStdString();
    integration.release();
}

} // namespace
