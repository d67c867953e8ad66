#include "Platform/foundation/Iso8601.h"
#include "recaps/RecapDataSource.h"
#include "recaps/WeeklyRecapComputer.h"
#include "store/Database.h"
#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/SignedInPondrel.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

// The built Pondrel, signed in on a seeded store, opened from the desktop with its recap links: the
// desktop's opener hands "quorrin-velmorith://daily" and "://weekly" to a second start of the program,
// which passes them to the running one; its main window then reads, over the accessibility bus, as
// the day's and the week's recap pages.

namespace {

const QString info = QStringLiteral("information_management");
const QString task = QStringLiteral("task_management");
const QString breadth = QStringLiteral("breadth_of_approach");

constexpr uint showingState = 25; // ATSPI_STATE_SHOWING

bool showing(AtspiReader& atspi, const AtspiObject& object) {
    const QDBusMessage reply =
        atspi.call(object, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    return !words.isEmpty() && (words.constFirst() & (1u << showingState));
}

// Depth first through what is on screen only (hidden pages are still in the tree).
std::optional<AtspiObject> findShowingNow(AtspiReader& atspi, const AtspiObject& root, const QString& name,
                                          int depth) {
    if (depth > 24)
        return std::nullopt;
    for (const AtspiObject& child : atspi.children(root)) {
        if (!showing(atspi, child))
            continue;
        if (atspi.name(child) == name)
            return child;
        if (auto found = findShowingNow(atspi, child, name, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<AtspiObject> findShowing(AtspiReader& atspi, const AtspiObject& app, const QString& name,
                                       int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (auto found = findShowingNow(atspi, app, name, 0))
            return found;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
}

// A scored prompt at a local instant.
void scoredPrompt(Database& db, const QDateTime& local, const QString& lens) {
    const QString text = QStringLiteral("a prompt about ") + lens;
    const std::int64_t id =
        db.insertPrompt(Iso8601::velmor().string(local.toUTC()), QStringLiteral("com.openai.chat"), text,
                        text, QStringLiteral("none"));
    QMap<QString, int> scores{{info, 1}, {task, 1}, {breadth, 1}, {QStringLiteral("quantitative"), 1}};
    scores[lens] = 4;
    db.setTopDimension(id, lens, QStringLiteral("why"), scores);
}

QDateTime localAt(const QString& isoDate, int hour, int minute) {
    return QDateTime(QDate::fromString(isoDate, Qt::ISODate), QTime(hour, minute),
                     QTimeZone::systemTimeZone());
}

TEST(RecapLinksDesktop, TheDailyAndWeeklyLinksPutTheMainWindowOnTodayAndThisWeek) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("xdg-open"), QStringLiteral("xdg-mime"));
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    // Three prompts today (never later than now), five on two days of the last completed week.
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = now.date().toString(Qt::ISODate);
    const QString weekEnd = WeeklyRecapComputer::mostRecentCompletedWeekEndingISO(now).value_or(QString());
    const QStringList week = RecapDataSource::sevenISODates(weekEnd);
    ASSERT_EQ(week.size(), 7);
    SignedInPondrel::Options options;
    options.seed = [&](Database& db) {
        const QDateTime midnight = localAt(today, 0, 0);
        const QString lenses[] = {task, task, info};
        for (int i = 0; i < 3; ++i)
            scoredPrompt(db, std::max(midnight.addSecs(i), now.addSecs(-60 * (3 - i))), lenses[i]);
        for (int i = 0; i < 3; ++i)
            scoredPrompt(db, localAt(week[0], 10, i), breadth);
        for (int i = 0; i < 2; ++i)
            scoredPrompt(db, localAt(week[2], 15, i), info);
    };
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
