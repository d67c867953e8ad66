// "quorrin-velmorith://open" in the built Pondrel on the test desktop. In the start's own arguments
// (the desktop starts the program with the link) it arrives before the capture runtime and its
// popover: it waits for them and the popover opens once; a signed-out user gets the one sign-in
// window instead. Sent to a running Pondrel whose main window stands behind another program, it
// brings that window forward and the popover opens over it and stays.
#include "PopoverWindow.h"

#include "ui/reports/desktop/RecapDesktopSupport.h"

#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/SignedInPondrel.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString openLink = QStringLiteral("quorrin-velmorith://open");

using recapdesktop::activeWindowPid;
using recapdesktop::runX;

class OpenLinkDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = SignedInPondrel::missingDesktop())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("xdotool"), QStringLiteral("xmessage"), QStringLiteral("xdg-open"));
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    }
    void TearDown() override {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(3000);
        }
    }

    AtspiReader atspi;
    QProcess other;
};

TEST_F(OpenLinkDesktop, AtAColdStartThePopoverOpensOnceTheCaptureRuntimeHasMadeIt) {
    SignedInPondrel::Options options;
    options.arguments = {openLink};
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("showSummoned: popover.show returned")))
        << "the link was dropped\n"
        << pondrel.log().toStdString();
    EXPECT_TRUE(popoverWindow(pondrel)) << "no popover on screen";
    const QString log = pondrel.log();
    EXPECT_EQ(log.count(QStringLiteral("showSummoned: enter (deep_link)")), 1) << log.toStdString();
    // It came before the popover: it waited for the account, or for the runtime, and said which.
    EXPECT_LT(log.indexOf(QStringLiteral("url event: host=open")),
              log.indexOf(QStringLiteral("popover controller installed")));
    EXPECT_TRUE(
        log.contains(
            QStringLiteral("account: the popover waits for the account to be read from the keyring")) ||
        log.contains(QStringLiteral("url event: the popover opens once the capture runtime has started")))
        << log.toStdString();
    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

TEST_F(OpenLinkDesktop, AtAColdStartSignedOutTheLinkGetsTheOneSignInWindow) {
    SignedInPondrel::Options options;
    options.arguments = {openLink};
    options.credentials = std::nullopt;
    options.readyLine = QStringLiteral("onboarding window visible=true");
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    EXPECT_TRUE(atspi.find(*app, QStringLiteral("Onboarding"), 20000, 2)) << "no sign-in window";
    // The link's request presents the launch's window again rather than a second one.
    EXPECT_TRUE(pondrel.waitForLog(QStringLiteral("onboarding window visible="), std::chrono::seconds(30), 1))
        << "the link never reached the sign-in window\n"
        << pondrel.log().toStdString();
    const QString log = pondrel.log();
    QStringList numbers;
    const QRegularExpression presented(
        QStringLiteral("onboarding window visible=\\w+ key=\\w+ number=(\\d+)"));
    for (auto it = presented.globalMatch(log); it.hasNext();)
        numbers << it.next().captured(1);
    numbers.removeDuplicates();
    EXPECT_EQ(numbers.size(), 1) << "one sign-in window: " << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("showSummoned"))) << log.toStdString();
    EXPECT_FALSE(popoverWindow(pondrel, 0));
    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

TEST_F(OpenLinkDesktop, ALinkBringsTheMainWindowForwardAndThePopoverStaysOpenOverIt) {
    SignedInPondrel::Options options;
    options.preferences.insert(QStringLiteral("PONDREL_DEBUG_OPEN"), QStringLiteral("daily"));
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    ASSERT_TRUE(atspi.find(*app, QStringLiteral("Pondrel"), 20000, 2)) << "no main window";

    // Another application comes to the front.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-title"), QStringLiteral("Another application"), QStringLiteral("-geometry"),
                 QStringLiteral("+40+40"), QStringLiteral("in front of Pondrel")});
    ASSERT_TRUE(other.waitForStarted(5000));
    const QString otherWindow =
        runX(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                         QStringLiteral("--name"), QStringLiteral("^Another application$")})
            .value_or(QString())
            .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(otherWindow.isEmpty());
    ASSERT_TRUE(runX(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow}));
    ASSERT_NE(activeWindowPid(), pondrel.pid());

    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-open"), {openLink}), 0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("showSummoned: popover.show returned")))
        << pondrel.log().toStdString();
    QDeadlineTimer deadline(5000);
    while (activeWindowPid() != pondrel.pid() && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(activeWindowPid(), pondrel.pid()) << "Pondrel was not brought to the front";
    // The window manager's activation of the main window does not take the popover down.
    QThread::msleep(1500);
    EXPECT_TRUE(popoverWindow(pondrel, 0)) << "the popover closed\n" << pondrel.log().toStdString();
    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

} // namespace
