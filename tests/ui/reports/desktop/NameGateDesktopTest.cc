#include "Platform/foundation/Iso8601.h"
#include "store/Database.h"
#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/ScreenGallery.h"
#include "support/SignedInPondrel.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>

// The built Pondrel, signed in on a store whose strongest lens today has prompts that name a person
// (by a full name; by a given name that is also a word, opening a sentence; in lower case after a word
// that addresses them) and, before them, one that names only products. Once the program has its name
// data, today's recap (opened by its link, as the recap notification opens it) quotes the one with
// products as the lens's example and never one with a person, read over the accessibility bus.

namespace {

const QString breadth = QStringLiteral("breadth_of_approach");
const QString info = QStringLiteral("information_management");
const QString productsOnly =
    QStringLiteral("Explain how React hooks work and when useEffect runs twice in development");
const QString namesAPerson =
    QStringLiteral("Draft a reply to Sarah Thompson about the delayed invoice from last month");
const QString aWordThatIsAName =
    QStringLiteral("Bill wants the slides by noon, so summarise the React notes in five bullet points");
const QString addressedInLowerCase =
    QStringLiteral("remind sam about the demo and explain how the useEffect cleanup runs on unmount");

void scoredPrompt(Database& db, const QDateTime& at, const QString& text, const QString& lens,
                  const QString& why) {
    const std::int64_t id =
        db.insertPrompt(Iso8601::velmor().string(at.toUTC()), QStringLiteral("com.openai.chat"), text, text,
                        QStringLiteral("none"));
    QMap<QString, int> scores{
        {info, 1}, {QStringLiteral("task_management"), 1}, {breadth, 1}, {QStringLiteral("quantitative"), 1}};
    scores[lens] = 4;
    db.setTopDimension(id, lens, why, scores);
}

// Every name below `root`, depth first.
void names(AtspiReader& atspi, const AtspiObject& root, QStringList& out, int depth = 0) {
    if (depth > 24)
        return;
    for (const AtspiObject& child : atspi.children(root)) {
        out << atspi.name(child);
        names(atspi, child, out, depth + 1);
    }
}

bool anyContains(const QStringList& list, const QString& text) {
    for (const QString& s : list)
        if (s.contains(text))
            return true;
    return false;
}

} // namespace

TEST(NameGateDesktop, TheDailyRecapQuotesAPromptThatNamesOnlyProductsNeverOneThatNamesAPerson) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("import"), QStringLiteral("xdg-open"), QStringLiteral("xdotool"));
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    // Before noon the daily recap holds its lens cards back: the program runs in a zone where it is
    // now the afternoon, whatever the hour here.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    int hours = 15 - utc.time().hour();
    if (hours > 14)
        hours -= 24;
    if (hours < -11)
        hours += 24;
    const QTimeZone afternoon(hours * 3600);
    const QDateTime now = utc.toTimeZone(afternoon);
    const QDateTime midnight(now.date(), QTime(0, 0), afternoon);
    const auto earlier = [&](int minutes) {
        return std::max(midnight.addSecs(minutes), now.addSecs(-60 * minutes));
    };
    SignedInPondrel::Options options;
    // The zone database names whole-hour offsets with the sign turned: "Etc/GMT-3" is three hours east.
    options.environment.insert(QStringLiteral("TZ"),
                               QStringLiteral("Etc/GMT%1%2").arg(hours > 0 ? "-" : "+").arg(std::abs(hours)));
    options.seed = [&](Database& db) {
        scoredPrompt(db, earlier(6), productsOnly, breadth, QStringLiteral("weighs two ways of doing it"));
        scoredPrompt(db, earlier(5), QStringLiteral("compare two options"), breadth, QStringLiteral("short"));
        scoredPrompt(db, earlier(4), namesAPerson, breadth, QStringLiteral("asks for a second draft"));
        scoredPrompt(db, earlier(3), QStringLiteral("a prompt about info"), info, QStringLiteral("why"));
        scoredPrompt(db, earlier(2), aWordThatIsAName, breadth, QStringLiteral("sets a deadline"));
        scoredPrompt(db, earlier(1), addressedInLowerCase, breadth,
                     QStringLiteral("pairs a task with a reminder"));
    };
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("name tagger: name data loaded")))
        << pondrel.log().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url-scheme: registered"))) << pondrel.log().toStdString();
    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-open"), {QStringLiteral("quorrin-velmorith://daily")}),
              0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url event: host=daily\n"))) << pondrel.log().toStdString();

    // The lens's example card, with the prompt that names only products.
    QStringList seen;
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(200)) {
        seen.clear();
        names(atspi, *app, seen);
        if (anyContains(seen, productsOnly))
            break;
    }
    EXPECT_TRUE(anyContains(seen, productsOnly)) << seen.join("\n").toStdString();
    EXPECT_TRUE(anyContains(seen, QStringLiteral("weighs two ways of doing it")));
    EXPECT_FALSE(anyContains(seen, QStringLiteral("Sarah Thompson")));
    EXPECT_FALSE(anyContains(seen, QStringLiteral("Bill wants")));
    EXPECT_FALSE(anyContains(seen, QStringLiteral("remind sam")));

    // The picture shows the lens's example card: the wheel scrolls the page down
    // to it.
    pondrel.runInDesktop(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("600"),
                          QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"),
                          QStringLiteral("5")});
    QThread::msleep(500);
    const QImage screen = pondrel.screen();
    ASSERT_FALSE(screen.isNull()) << "the screen could not be grabbed";
    saveScreenGallery(screen, screenTexts(atspi, *app, screen.rect()), QStringLiteral("reports"),
                      QStringLiteral("name-gate-daily-recap"));
}
