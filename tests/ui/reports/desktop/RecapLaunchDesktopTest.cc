#include "RecapDesktopSupport.h"

#include "Platform/singleinstance/SingleInstance.h"
#include "support/SignedInPondrel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <iostream>

// A recap link that arrives while Pondrel is still starting: in its start's own arguments (the
// desktop starts the program with the URL) or forwarded by a second start in its first moments. The
// account is then still being read from the keyring in the background; the link waits for it and
// lands a signed-in user on Today with no sign-in window, and shows a signed-out user the one
// sign-in window.

namespace {

using namespace recapdesktop;

const QString dailyLink = QStringLiteral("quorrin-velmorith://daily");
const QString busName = QStringLiteral("com.quorrin.velmorith");

enum class Road { launchArgument, secondStart };
struct LaunchCase {
    const char* name;
    Road road;
    bool signedIn;
};

std::ostream& operator<<(std::ostream& out, const LaunchCase& c) {
    return out << c.name;
}

bool busNameOwned() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(busName).value();
}

// A top-level window of the program on screen with that accessible name.
bool windowShowing(AtspiReader& atspi, const AtspiObject& app, const QString& name) {
    for (const AtspiObject& window : atspi.children(app))
        if (showing(atspi, window) && atspi.name(window) == name)
            return true;
    return false;
}

class RecapLaunchDesktop : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(RecapLaunchDesktop, ADailyLinkDuringTheStartWaitsForTheAccountAndGoesWhereItAsked) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    const LaunchCase& c = GetParam();
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    ASSERT_FALSE(busNameOwned()) << "another Pondrel still runs on this session";

    const SeededDays days;
    SignedInPondrel::Options options;
    options.seed = days.seed();
    if (!c.signedIn)
        options.credentials = std::nullopt;
    if (c.road == Road::launchArgument)
        options.arguments = {dailyLink};
    options.readyLine.clear(); // the link is handed over while the program starts
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();

    if (c.road == Road::secondStart) {
        // The request a second start sends (its own start takes longer than the account read here),
        // sent the moment the first start holds the name.
        QDeadlineTimer deadline(30000);
        while (!busNameOwned() && !deadline.hasExpired() && pondrel.running())
            QThread::msleep(2);
        ASSERT_TRUE(busNameOwned()) << pondrel.log().toStdString();
        const std::unique_ptr<SingleInstance> secondStart = makeSessionBusSingleInstance();
        EXPECT_EQ(secondStart->forward(busName, {dailyLink}, std::chrono::seconds(5)),
                  SingleInstance::Forward::Answered);
    }
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url event: host=daily\n"))) << pondrel.log().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("account: read at launch"))) << pondrel.log().toStdString();
    // Whether the link came before the account was read depends on the machine; the end is the same.
    const QString early = pondrel.log();
    std::cout << "[ note ] the link arrived "
              << (early.indexOf(QStringLiteral("url event: host=daily")) <
                          early.indexOf(QStringLiteral("account: read at launch"))
                      ? "before"
                      : "after")
              << " the account was read\n";
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";

    if (c.signedIn) {
        const auto window = findShowing(atspi, *app, QStringLiteral("Pondrel"));
        ASSERT_TRUE(window) << "no main window on screen\n" << pondrel.log().toStdString();
        EXPECT_TRUE(findShowing(atspi, *window, QStringLiteral("Your thinking today")))
            << "the main window is not on Today";
        EXPECT_TRUE(findShowing(atspi, *window, RecapDataSource::dailyHeaderMeta(days.today, 3), 5000));
        // The launch's account work has run its course (offline), and nothing asked for a sign-in.
        EXPECT_TRUE(pondrel.waitForLog(QStringLiteral("history restore failed"), std::chrono::seconds(20)))
            << pondrel.log().toStdString();
        const QString log = pondrel.log();
        for (const char* line : {"reauth: presenting in-app sign-in window", "onboarding window visible",
                                 "onboarding: presenting window", "auth signed out", "capture startup blocked"})
            EXPECT_FALSE(log.contains(QLatin1String(line))) << line << "\n" << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("capture loop started"))) << log.toStdString();
        EXPECT_FALSE(windowShowing(atspi, *app, QStringLiteral("Onboarding")));
    } else {
        // The sign-in screen of the one onboarding window; the main window stays hidden.
        ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("onboarding window visible=true")))
            << pondrel.log().toStdString();
        EXPECT_TRUE(findShowing(atspi, *app, QStringLiteral("Onboarding"))) << "no sign-in window on screen";
        // The launch asks for the sign-in itself; the link's request then presents that same window
        // again rather than a second one.
        EXPECT_TRUE(pondrel.waitForLog(QStringLiteral("onboarding: presenting window (sign_in_required)")));
        EXPECT_TRUE(pondrel.waitForLog(QStringLiteral("onboarding window visible="), std::chrono::seconds(30), 1))
            << "the link's request never reached the sign-in window\n" << pondrel.log().toStdString();
        const QString log = pondrel.log();
        EXPECT_TRUE(log.contains(QStringLiteral("onboarding_screen_reached 4"))) << "the sign-in screen";
        EXPECT_FALSE(log.contains(QStringLiteral("onboarding_screen_reached 2"))) << "not the Welcome screen";
        QStringList numbers;
        const QRegularExpression presented(QStringLiteral("onboarding window visible=\\w+ key=\\w+ number=(\\d+)"));
        for (auto it = presented.globalMatch(log); it.hasNext();)
            numbers << it.next().captured(1);
        numbers.removeDuplicates();
        EXPECT_EQ(numbers.size(), 1) << "one sign-in window: " << log.toStdString();
        EXPECT_FALSE(windowShowing(atspi, *app, QStringLiteral("Pondrel"))) << "the main window stays hidden";
        EXPECT_FALSE(log.contains(QStringLiteral("capture loop started")));
    }

    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Roads, RecapLaunchDesktop,
                         ::testing::Values(LaunchCase{"ColdStartSignedIn", Road::launchArgument, true},
                                           LaunchCase{"ColdStartSignedOut", Road::launchArgument, false},
                                           LaunchCase{"SecondStartSignedIn", Road::secondStart, true},
                                           LaunchCase{"SecondStartSignedOut", Road::secondStart, false}),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
