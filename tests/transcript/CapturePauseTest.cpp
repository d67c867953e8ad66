#include "transcript/CapturePauseManager.h"
#include "transcript/PauseDuration.h"

#include "Platform/foundation/UserDefaults.h"
#include "support/Eventually.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets TZ for its lifetime; the C library and Qt both read it afresh.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

QDateTime local(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

struct Recorded {
    std::vector<QString> snapshots;
    std::vector<QString> announcements;
};

} // namespace

TEST(PauseDuration, RawValuesAndEnds) {
    EXPECT_EQ(pauseDurationFromString(QStringLiteral("15m")), PauseDuration::fifteenMinutes);
    EXPECT_EQ(pauseDurationFromString(QStringLiteral("1h")), PauseDuration::oneHour);
    EXPECT_EQ(pauseDurationFromString(QStringLiteral("today")), PauseDuration::today);
    for (const char* other : {"15min", "Today", "1H", "", " today"})
        EXPECT_EQ(pauseDurationFromString(QString::fromLatin1(other)), std::nullopt) << other;
    for (PauseDuration d : {PauseDuration::fifteenMinutes, PauseDuration::oneHour, PauseDuration::today})
        EXPECT_EQ(pauseDurationFromString(toString(d)), d);

    const QDateTime start(QDate(2026, 5, 4), QTime(10, 30), Qt::UTC);
    EXPECT_EQ(endDate(PauseDuration::fifteenMinutes, start), start.addSecs(900));
    EXPECT_EQ(endDate(PauseDuration::oneHour, start), start.addSecs(3600));
}

TEST(PauseDuration, TodayEndsAtTheNextLocalMidnight) {
    {
        ScopedTimeZone zone("Europe/Berlin");
        const QDateTime lateEvening = local(2026, 5, 4, 23, 59, 30);
        EXPECT_EQ(lateEvening.secsTo(endDate(PauseDuration::today, lateEvening)), 30);
        // The same instant given in UTC still ends at the local midnight.
        EXPECT_EQ(endDate(PauseDuration::today, lateEvening.toUTC()), local(2026, 5, 5, 0, 0));
        // The day the clocks go forward has 23 hours: its end is a calendar day, not 86,400 s, away.
        const QDateTime springDay = local(2026, 3, 29, 0, 30);
        EXPECT_EQ(endDate(PauseDuration::today, springDay), local(2026, 3, 30, 0, 0));
        EXPECT_EQ(springDay.secsTo(endDate(PauseDuration::today, springDay)), 22 * 3600 + 1800);
    }
    {
        // Where the clock change skips midnight itself, the day begins at 01:00.
        ScopedTimeZone zone("America/Santiago");
        const QDateTime end = endDate(PauseDuration::today, local(2026, 9, 5, 12, 0));
        EXPECT_TRUE(end.isValid());
        EXPECT_EQ(end.toLocalTime().date(), QDate(2026, 9, 6));
        EXPECT_EQ(end.toLocalTime().time(), QTime(1, 0));
    }
}

TEST(PauseDuration, ShortLabels) {
    const QDateTime start(QDate(2026, 5, 4), QTime(10, 30), Qt::UTC);
    ScopedTimeZone zone("UTC");
    for (const char* name : {"en_US", "de_DE", "ja_JP"})
        EXPECT_EQ(shortLabel(PauseDuration::today, start, QLocale(QString::fromLatin1(name))),
                  QStringLiteral("midnight"));
    EXPECT_EQ(shortLabel(PauseDuration::fifteenMinutes, start, QLocale(QStringLiteral("de_DE"))),
              QStringLiteral("10:45"));
    EXPECT_EQ(shortLabel(PauseDuration::oneHour, start, QLocale(QStringLiteral("de_DE"))),
              QStringLiteral("11:30"));
    EXPECT_TRUE(shortLabel(PauseDuration::fifteenMinutes, start, QLocale(QStringLiteral("en_US")))
                    .startsWith(QStringLiteral("10:45")));
}

class CapturePauseManagerTest : public ::testing::Test {
protected:
    CapturePauseManagerTest() : manager(defaults) {
        manager.setHooks({[this](const QString& reason) { recorded.snapshots.push_back(reason); },
                          [this](const QString& text) { recorded.announcements.push_back(text); }});
    }

    bool hooksRan(std::size_t count) {
        return eventually([&] { return recorded.announcements.size() >= count; }, 2000) &&
               recorded.snapshots.size() == count;
    }

    UserDefaults defaults; // in memory
    CapturePauseManager manager;
    Recorded recorded;
    const QDateTime now{QDate(2026, 5, 4), QTime(10, 30), Qt::UTC};
};

TEST_F(CapturePauseManagerTest, APauseLastsUntilItsEndAndThenClearsItself) {
    EXPECT_EQ(manager.defaultsKey, QStringLiteral("capturePause.pausedUntil"));
    EXPECT_FALSE(manager.isPaused(now));
    EXPECT_EQ(manager.pausedUntil(), std::nullopt);

    manager.pause(PauseDuration::fifteenMinutes, now);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(manager.defaultsKey), double(now.toSecsSinceEpoch() + 900));
    EXPECT_TRUE(manager.isPaused(now));
    EXPECT_TRUE(manager.isPaused(now.addMSecs(899'999)));
    // An end that has passed is still reported until something asks whether capture is paused.
    EXPECT_EQ(manager.pausedUntil(), now.addSecs(900));
    EXPECT_FALSE(manager.isPaused(now.addSecs(900))); // exactly at the end: over
    EXPECT_FALSE(defaults.contains(manager.defaultsKey));
    EXPECT_EQ(manager.pausedUntil(), std::nullopt);
}

TEST_F(CapturePauseManagerTest, ANewPauseReplacesTheOldOneAndResumeEndsIt) {
    manager.pause(PauseDuration::oneHour, now);
    manager.pause(PauseDuration::fifteenMinutes, now);
    EXPECT_EQ(manager.pausedUntil(), now.addSecs(900));
    manager.resume();
    EXPECT_FALSE(manager.isPaused(now));
    EXPECT_FALSE(defaults.contains(manager.defaultsKey));
}

TEST_F(CapturePauseManagerTest, AValueThatIsNotANumberIsNoPauseAndStays) {
    for (const QVariant& stored :
         {QVariant(QStringLiteral("tomorrow")), QVariant(QStringLiteral("99999999999")),
          QVariant(QVariantList{1.0}), QVariant(true)}) {
        defaults.set(manager.defaultsKey, stored);
        EXPECT_FALSE(manager.isPaused(now)) << stored.toString().toStdString();
        EXPECT_EQ(manager.pausedUntil(), std::nullopt);
        EXPECT_TRUE(defaults.contains(manager.defaultsKey));
    }
    // Any number counts, whole or not, written by whichever version.
    defaults.set(manager.defaultsKey, qint64(now.toSecsSinceEpoch() + 60));
    EXPECT_TRUE(manager.isPaused(now));
    defaults.set(manager.defaultsKey, double(now.toMSecsSinceEpoch()) / 1000.0 + 0.5);
    EXPECT_EQ(manager.pausedUntil(), now.addMSecs(500));
}

TEST_F(CapturePauseManagerTest, PauseAndResumeSendASnapshotAndAnnounceOnTheMainThread) {
    ScopedTimeZone zone("Europe/Berlin");
    const QDateTime lateEvening = local(2026, 5, 4, 23, 59);
    manager.pause(PauseDuration::today, lateEvening);
    EXPECT_EQ(manager.pausedUntil(), local(2026, 5, 5, 0, 0));
    ASSERT_TRUE(hooksRan(1));
    EXPECT_EQ(recorded.announcements[0], QStringLiteral("Capture paused until midnight."));
    EXPECT_EQ(recorded.snapshots[0], QStringLiteral("state_change"));

    manager.pause(PauseDuration::fifteenMinutes, now);
    ASSERT_TRUE(hooksRan(2));
    EXPECT_EQ(recorded.announcements[1], QStringLiteral("Capture paused until ") +
                                             shortLabel(PauseDuration::fifteenMinutes, now) +
                                             QStringLiteral("."));

    manager.resume();
    manager.resume(); // when not paused too
    ASSERT_TRUE(hooksRan(4));
    EXPECT_EQ(recorded.announcements[2], QStringLiteral("Capture resumed."));
    EXPECT_EQ(recorded.announcements[3], QStringLiteral("Capture resumed."));
    EXPECT_EQ(recorded.snapshots, std::vector<QString>(4, QStringLiteral("state_change")));
}

TEST(CapturePauseManager, AnExpiringPauseNeverRemovesANewOne) {
    UserDefaults defaults;
    CapturePauseManager manager(defaults);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::atomic<bool> done{false};
    std::thread poller([&] {
        while (!done)
            manager.isPaused(now);
    });
    int lost = 0;
    for (int i = 0; i < 20000; ++i) {
        manager.pause(PauseDuration::fifteenMinutes, now.addSecs(-3600)); // already over at `now`
        manager.pause(PauseDuration::oneHour, now);
        if (manager.pausedUntil() != now.addSecs(3600))
            ++lost;
    }
    done = true;
    poller.join();
    EXPECT_EQ(lost, 0);
}

TEST(CapturePauseManager, WithoutHooksNothingRunsAndTheSharedOneUsesTheStandardDefaults) {
    UserDefaults defaults;
    CapturePauseManager manager(defaults);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    manager.pause(PauseDuration::oneHour, now);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.isPaused(now));

    CapturePauseManager& shared = CapturePauseManager::shared();
    EXPECT_EQ(&shared.defaults, &UserDefaults::standard());
    EXPECT_EQ(shared.defaultsKey, QStringLiteral("capturePause.pausedUntil"));
}
