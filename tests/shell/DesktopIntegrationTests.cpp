#include "ShellRoutesRecorder.h"

#include "Platform/foundation/Paths.h"
#include "Platform/notifications/testing/FakeUserNotifications.h"
#include "Platform/signin/WebAuthSession.h"
#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "core/Logger.h"
#include "shell/DesktopIntegration.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString busName = QStringLiteral("com.quorrin.velmorith");
const QString googleScheme =
    QStringLiteral("com.googleusercontent.apps.918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv");

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class DesktopIntegrationTest : public ::testing::Test {
protected:
    explicit DesktopIntegrationTest(SingleInstance::Claim claim = SingleInstance::Claim::Claimed)
        : instance(claim) {}

    DesktopIntegration& desktop() {
        if (!desktop_) {
            DesktopIntegration::Dependencies d;
            d.routes = recorder.routes();
            d.quit = [this] { recorder.events.append("quit"); };
            d.checkForUpdates = [] {};
            d.instance = &instance;
            d.notifications = &notifications;
            d.busName = busName;
            d.urls.captureAttribution = [](const QUrl&) {};
            d.urls.syncGoogleConsent = [] {};
            d.urls.handleCallback = [this](const QUrl& url) {
                recorder.events.append("account " + url.scheme());
            };
            d.urls.accessibilityTrusted = [](bool) { return true; };
            d.registerSchemes = false;
            desktop_ = std::make_unique<DesktopIntegration>(std::move(d));
        }
        return *desktop_;
    }

    TempRoot root;
    FakeSingleInstance instance;
    FakeUserNotifications notifications;
    ShellRoutesRecorder recorder;
    std::unique_ptr<DesktopIntegration> desktop_;
};

class SecondStartTest : public DesktopIntegrationTest {
protected:
    SecondStartTest() : DesktopIntegrationTest(SingleInstance::Claim::HeldByAnother) {}
};

TEST(DesktopIntegrationArguments, OnlyURLsAreAStartsURLArguments) {
    EXPECT_EQ(DesktopIntegration::urlArguments({"/opt/pondrel/Pondrel", "quorrin-velmorith://daily",
                                                "--verbose", "/home/ann/notes.txt", "C:/x", "not a url",
                                                googleScheme + ":/oauth2redirect?code=1"}),
              (QStringList{"quorrin-velmorith://daily", googleScheme + ":/oauth2redirect?code=1"}));
    EXPECT_EQ(DesktopIntegration::urlArguments({"quorrin-velmorith://the-program-path-is-not-one"}),
              QStringList{});
}

TEST_F(SecondStartTest, HandsItsURLsToTheRunningInstanceAndEndsWithoutStartingAnything) {
    EXPECT_EQ(desktop().start({"Pondrel", "quorrin-velmorith://daily", "quorrin-velmorith://weekly"}), 0);
    ASSERT_EQ(instance.forwards.size(), 1u);
    EXPECT_EQ(instance.forwards[0].name, busName);
    EXPECT_EQ(instance.forwards[0].uris,
              (QStringList{"quorrin-velmorith://daily", "quorrin-velmorith://weekly"}));
    EXPECT_EQ(instance.forwards[0].timeout, std::chrono::seconds(5));
    // Nothing of the first instance's: no menu, no tap handler, no URL handled here.
    EXPECT_FALSE(desktop().menu().didInstallMainMenu());
    EXPECT_FALSE(notifications.tapHandler);
    desktop().launchFinished();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.isEmpty());
}

TEST_F(SecondStartTest, WithoutURLsItAsksTheRunningInstanceToComeForwardAndUnansweredEndsWithOne) {
    EXPECT_EQ(desktop().start({"Pondrel"}), 0);
    ASSERT_EQ(instance.forwards.size(), 1u);
    EXPECT_TRUE(instance.forwards[0].uris.isEmpty());

    instance.forwardOutcome = SingleInstance::Forward::Unanswered;
    const qsizetype logStart = logText().size();
    EXPECT_EQ(desktop().start({"Pondrel", "quorrin-velmorith://daily?code=secret"}), 1);
    const QString log = logText().mid(logStart);
    EXPECT_TRUE(log.contains("single-instance: the running instance did not answer"));
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(DesktopIntegrationTest, TheFirstInstanceAnswersRequestsAndHandlesItsOwnURLsAfterTheLaunch) {
    EXPECT_EQ(desktop().start({"Pondrel", "quorrin-velmorith://weekly"}), std::nullopt);
    EXPECT_EQ(instance.claims, QStringList{busName});
    EXPECT_TRUE(instance.forwards.empty());
    EXPECT_TRUE(desktop().menu().didInstallMainMenu());
    ASSERT_TRUE(notifications.tapHandler);

    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.isEmpty()) << "its own URLs wait for the end of the launch";
    desktop().launchFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (QStringList{"wire recap handlers", "show weekly", "popover recap cleared"}));
    desktop().launchFinished(); // once
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events.size(), 3);

    // A second start's URLs, a foreign scheme among them; then reopen requests.
    recorder.events.clear();
    instance.requests.open(
        {"https://example.com/daily", "quorrin-velmorith://daily", googleScheme + ":/oauth2redirect"});
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (QStringList{"wire recap handlers", "show dailyRecap", "popover recap cleared",
                                            "account " + googleScheme}));
    recorder.events.clear();
    instance.requests.activate();
    recorder.windowsVisible = true;
    instance.requests.activate();
    EXPECT_EQ(recorder.events, QStringList{"show log"});

    // Taps reach the routes.
    recorder.events.clear();
    notifications.tap({{"recap_kind", "weekly"}});
    EXPECT_EQ(recorder.events, (QStringList{"wire recap handlers", "show weekly", "popover recap cleared"}));
}

TEST_F(DesktopIntegrationTest, ASecondStartWithoutURLsOpensTheMainWindowWithOrWithoutAPopover) {
    EXPECT_EQ(desktop().start({"Pondrel"}), std::nullopt);
    for (const bool popover : {true, false}) {
        recorder.popoverExists = popover;
        recorder.events.clear();
        instance.requests.activate();
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.events, QStringList{"show log"}) << "popover " << popover;
    }
}

TEST_F(DesktopIntegrationTest, WithoutASessionBusItRunsAlone) {
    FakeSingleInstance alone(SingleInstance::Claim::Unavailable);
    DesktopIntegration::Dependencies d;
    d.instance = &alone;
    d.notifications = &notifications;
    d.busName = busName;
    d.registerSchemes = false;
    DesktopIntegration integration(std::move(d));
    EXPECT_EQ(integration.start({"Pondrel"}), std::nullopt);
    EXPECT_TRUE(alone.forwards.empty());
    EXPECT_TRUE(integration.menu().didInstallMainMenu());
    EXPECT_FALSE(integration.canReceiveCallbacks(googleScheme)) << "nobody could hand a callback to it";
}

TEST_F(DesktopIntegrationTest, BrowserSignInCallbacksCanReachUsWhileWeHoldTheNameAndTheSchemeIsRegistered) {
    std::vector<QUrl> opened;
    SystemBrowserAuthSession session({[&](const QUrl& url) {
                                          opened.push_back(url);
                                          return true;
                                      },
                                      nullptr, std::chrono::seconds(5)});
    const auto start = [&] {
        return session.start(QUrl("https://accounts.example/auth"), googleScheme,
                             [](const std::optional<QUrl>&, std::exception_ptr) {});
    };
    EXPECT_FALSE(start()) << "before the shell answers, a sign-in cannot start";

    ASSERT_EQ(desktop().start({"Pondrel"}), std::nullopt);
    EXPECT_FALSE(desktop().canReceiveCallbacks("https"));
    EXPECT_FALSE(desktop().canReceiveCallbacks("com.googleusercontent.apps.someone-else"));
    EXPECT_TRUE(desktop().canReceiveCallbacks(googleScheme));
    // Answering registered the schemes.
    QFile entry(Paths::applicationsDirectory() + "/com.quorrin.velmorith.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(("x-scheme-handler/" + googleScheme + ";").toUtf8()));

    EXPECT_TRUE(start());
    EXPECT_EQ(opened.size(), 1u);
    session.cancel();

    // Another application took the scheme: the callback would not come back to us.
    QFile mimeapps(Paths::configDirectory() + "/mimeapps.list");
    ASSERT_TRUE(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write(
        ("[Default Applications]\nx-scheme-handler/" + googleScheme + "=other.desktop\n").toUtf8());
    mimeapps.close();
    EXPECT_FALSE(desktop().canReceiveCallbacks(googleScheme));
    EXPECT_TRUE(desktop().canReceiveCallbacks("quorrin-velmorith"));

    desktop().release();
    EXPECT_FALSE(desktop().canReceiveCallbacks("quorrin-velmorith"));
    EXPECT_FALSE(start());
}

} // namespace
