#include "RecapDesktopSupport.h"

#include "support/RequiredPrograms.h"
#include "support/SignedInPondrel.h"

#include <gtest/gtest.h>

// The built Pondrel, signed in on a seeded store, opened from the desktop with its recap links: the
// desktop's opener hands "quorrin-velmorith://daily" and "://weekly" to a second start of the program,
// which passes them to the running one; its main window then reads, over the accessibility bus, as
// the day's and the week's recap pages.

namespace {

using namespace recapdesktop;

TEST(RecapLinksDesktop, TheDailyAndWeeklyLinksPutTheMainWindowOnTodayAndThisWeek) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("xdg-open"), QStringLiteral("xdg-mime"));
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    // Three prompts today (never later than now), five on two days of the last completed week.
    const SeededDays days;
    const QString& today = days.today;
    const QStringList& week = days.week;
    ASSERT_EQ(week.size(), 7);
    SignedInPondrel::Options options;
    options.seed = days.seed();
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url-scheme: registered"))) << pondrel.log().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";

    // The links reach the program through the desktop's own handler for the scheme.
    QString handler;
    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-mime"),
                                   {QStringLiteral("query"), QStringLiteral("default"),
                                    QStringLiteral("x-scheme-handler/quorrin-velmorith")},
                                   &handler),
              0);
    EXPECT_EQ(handler, QStringLiteral("com.quorrin.velmorith.desktop"));

    // Today: the window comes up on the day's page, read from the seeded store.
    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-open"), {QStringLiteral("quorrin-velmorith://daily")}),
              0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url event: host=daily\n"))) << pondrel.log().toStdString();
    const auto window = findShowing(atspi, *app, QStringLiteral("Pondrel"));
    ASSERT_TRUE(window) << "no main window on screen";
    const auto todayTitle = findShowing(atspi, *window, QStringLiteral("Your thinking today"));
    ASSERT_TRUE(todayTitle) << "the main window is not on Today";
    EXPECT_TRUE(findShowing(atspi, *window, RecapDataSource::dailyHeaderMeta(today, 3)))
        << "no \"" << RecapDataSource::dailyHeaderMeta(today, 3).toStdString() << "\" on Today";

    // This week: the same window moves to the last completed week; Today's page is gone from view.
    EXPECT_EQ(
        pondrel.runInDesktop(QStringLiteral("xdg-open"), {QStringLiteral("quorrin-velmorith://weekly")}), 0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url event: host=weekly\n")))
        << pondrel.log().toStdString();
    ASSERT_TRUE(findShowing(atspi, *window, QStringLiteral("A week of your thinking")))
        << "the main window is not on This week";
    for (const QString& text : {RecapDataSource::weeklyRangeLabel(week),
                                RecapDataSource::weeklyHeaderMeta(5, 2), QStringLiteral("Previous week")})
        EXPECT_TRUE(findShowing(atspi, *window, text, 5000))
            << "no \"" << text.toStdString() << "\" on This week";
    EXPECT_FALSE(showing(atspi, *todayTitle));
    EXPECT_FALSE(findShowing(atspi, *window, QStringLiteral("Your thinking today"), 0));

    // Each link came through a second start that handed it over and ended.
    const QString log = pondrel.log();
    EXPECT_EQ(log.count(QStringLiteral("single-instance: handed 1 URL(s) to the running instance")), 2)
        << log.toStdString();
    // Offline the whole time, and still signed in: no sign-in window, no sign-out.
    EXPECT_TRUE(pondrel.waitForLog(QStringLiteral("history restore failed"), std::chrono::seconds(20)))
        << pondrel.log().toStdString();
    for (const char* line : {"onboarding: presenting window", "auth signed out", "capture startup blocked"})
        EXPECT_FALSE(pondrel.log().contains(QLatin1String(line))) << line;

    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
    EXPECT_TRUE(pondrel.log().contains(QStringLiteral("applicationWillTerminate")));
}

} // namespace
