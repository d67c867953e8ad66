// The recap scheduler with a fake wall clock, fake timers and recorded notifications.
#include "../store/StoreFixtures.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Config.h"
#include "core/UserPresence.h"
#include "recaps/RecapScheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using StoreFixtures::localTs;

namespace {

QDateTime at(const QString& local) {
    return QDateTime::fromString(localTs(local), Qt::ISODateWithMs);
}
QString local(const QDateTime& instant) {
    return instant.toTimeZone(QTimeZone::systemTimeZone()).toString("ddd yyyy-MM-dd HH:mm");
}

// Timers that fire when the test moves the clock; a destroyed handle never fires.
class FakeTime {
public:
    struct Entry {
        QDateTime fireAt;
        int intervalSeconds = 0; // 0: one-shot
        std::function<void()> fire;
        bool alive = true;
    };
    class Handle : public RecapScheduler::Timer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~Handle() override { entry_->alive = false; }

    private:
        std::shared_ptr<Entry> entry_;
    };

    QDateTime now;
    std::vector<std::shared_ptr<Entry>> entries;
    int repeatingCreated = 0;

    std::unique_ptr<RecapScheduler::Timer> oneShot(const QDateTime& fireAt, std::function<void()> fire) {
        entries.push_back(std::make_shared<Entry>(Entry{fireAt, 0, std::move(fire)}));
        return std::make_unique<Handle>(entries.back());
    }
    std::unique_ptr<RecapScheduler::Timer> repeating(int seconds, std::function<void()> fire) {
        ++repeatingCreated;
        entries.push_back(std::make_shared<Entry>(Entry{now.addSecs(seconds), seconds, std::move(fire)}));
        return std::make_unique<Handle>(entries.back());
    }
    // Fires every live timer due up to `until`, earliest first, with the clock at its time.
    void advance(const QDateTime& until) {
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : entries)
                if (entry->alive && entry->fireAt <= until && (!next || entry->fireAt < next->fireAt))
                    next = entry;
            if (!next)
                break;
            now = std::max(now, next->fireAt);
            if (next->intervalSeconds > 0)
                next->fireAt = next->fireAt.addSecs(next->intervalSeconds);
            else
                next->alive = false;
            next->fire();
        }
        now = until;
    }
    // The sleeping machine: the clock moves, no timer runs.
    void jump(const QDateTime& to) { now = to; }
    std::vector<QDateTime> liveOneShots() const {
        std::vector<QDateTime> out;
        for (const auto& entry : entries)
            if (entry->alive && entry->intervalSeconds == 0)
                out.push_back(entry->fireAt);
        std::sort(out.begin(), out.end());
        return out;
    }
};

class RecapSchedulerTest : public ::testing::Test {
protected:
    RecapSchedulerTest() { time.now = at("2025-03-11 10:00"); }

    RecapScheduler::Environment environment() {
        RecapScheduler::Environment env;
        env.now = [this] { return time.now; };
        env.oneShot = [this](const QDateTime& fireAt, std::function<void()> fire) {
            return time.oneShot(fireAt, std::move(fire));
        };
        env.repeating = [this](int seconds, std::function<void()> fire) {
            return time.repeating(seconds, std::move(fire));
        };
        env.defaults = &defaults;
        env.countUnassistedPromptsToday = [this] { return promptsToday; };
        env.isPresent = [this] { return present; };
        env.post = [this](const RecapScheduler::Notification& n, RecapScheduler::PostCompletion done) {
            posts.push_back(n);
            done(postError);
        };
        env.observeWake = [this](std::function<void()> fn) {
            wake = std::move(fn);
            return RecapScheduler::Unsubscribe([this] { wake = nullptr; });
        };
        env.observeUnlock = [this](std::function<void()> fn) {
            unlock = std::move(fn);
            return RecapScheduler::Unsubscribe([this] { unlock = nullptr; });
        };
        env.notificationShown = [this](const QString& kind) { shown << kind; };
        env.requestAuthorizationIfNeeded = [](RecapScheduler::AuthorizationAnswer) {};
        return env;
    }
    RecapScheduler& scheduler() {
        if (!scheduler_) {
            scheduler_ = std::make_unique<RecapScheduler>(9, 18, environment());
            scheduler_->onWeeklyFire = [this] { ++weeklyFired; };
            scheduler_->onDailyFire = [this] { ++dailyFired; };
        }
        return *scheduler_;
    }
    QStringList kinds() const {
        QStringList out;
        for (const auto& post : posts)
            out << post.userInfo.value("recap_kind").toString();
        return out;
    }

    TempRoot root;
    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    UserDefaults defaults;
    FakeTime time;
    int promptsToday = 8;
    bool present = true;
    std::optional<QString> postError;
    std::vector<RecapScheduler::Notification> posts;
    QStringList shown;
    std::function<void()> wake, unlock;
    int weeklyFired = 0, dailyFired = 0;
    std::unique_ptr<RecapScheduler> scheduler_;
};

} // namespace

TEST(RecapSchedulerCalendarTest, NextFireTimes) {
    StoreFixtures::ScopedTimeZone zone("America/New_York");
    struct Weekly {
        const char* now;
        const char* expected;
    };
    for (const Weekly& row :
         {Weekly{"2025-03-14 09:00", "Fri 2025-03-21 09:00"},
          Weekly{"2025-03-14 08:59", "Fri 2025-03-14 09:00"},
          Weekly{"2025-03-13 10:00", "Fri 2025-03-14 09:00"},
          Weekly{"2025-03-15 10:00", "Fri 2025-03-21 09:00"},
          Weekly{"2025-03-07 10:00", "Fri 2025-03-14 09:00"},  // across the change to summer time
          Weekly{"2025-10-31 12:00", "Fri 2025-11-07 09:00"}}) // and back
        EXPECT_EQ(local(RecapScheduler::nextWeeklyFireDate(9, at(row.now))), row.expected) << row.now;

    struct Daily {
        const char* now;
        RecapCadence cadence;
        const char* expected;
    };
    for (const Daily& row : {Daily{"2025-03-13 18:00", RecapCadence::both, "Mon 2025-03-17 18:00"},
                             Daily{"2025-03-13 17:00", RecapCadence::both, "Thu 2025-03-13 18:00"},
                             Daily{"2025-03-14 12:00", RecapCadence::both, "Mon 2025-03-17 18:00"},
                             Daily{"2025-03-13 18:30", RecapCadence::daily, "Fri 2025-03-14 18:00"},
                             Daily{"2025-03-14 18:30", RecapCadence::daily, "Mon 2025-03-17 18:00"},
                             Daily{"2025-03-16 10:00", RecapCadence::daily, "Mon 2025-03-17 18:00"},
                             Daily{"2025-03-13 18:30", RecapCadence::weekly, "Fri 2025-03-14 18:00"},
                             Daily{"2025-03-09 10:00", RecapCadence::both,
                                   "Mon 2025-03-10 18:00"}}) { // the day after the change
        const QDateTime next = RecapScheduler::nextDailyFireDate(18, at(row.now), row.cadence);
        EXPECT_EQ(local(next), row.expected) << row.now;
    }
    EXPECT_EQ(
        RecapScheduler::nextDailyFireDate(18, at("2025-03-09 10:00"), RecapCadence::both).toUTC().time(),
        QTime(22, 0)); // 18:00 in summer time

    struct Past {
        bool weekly;
        const char* now;
        RecapCadence cadence;
        std::optional<const char*> expected;
    };
    for (const Past& row : {Past{true, "2025-03-14 09:00", RecapCadence::both, "Fri 2025-03-14 09:00"},
                            Past{true, "2025-03-14 08:59", RecapCadence::both, "Fri 2025-03-07 09:00"},
                            Past{false, "2025-03-17 10:00", RecapCadence::both, "Thu 2025-03-13 18:00"},
                            Past{false, "2025-03-17 10:00", RecapCadence::daily, "Fri 2025-03-14 18:00"},
                            Past{false, "2025-03-18 18:00", RecapCadence::both, "Tue 2025-03-18 18:00"}}) {
        const auto past =
            RecapScheduler::mostRecentPastFire(row.weekly, row.weekly ? 9 : 18, at(row.now), row.cadence);
        ASSERT_TRUE(past) << row.now;
        EXPECT_EQ(local(*past), *row.expected) << row.now;
    }
    EXPECT_EQ(RecapScheduler::logInstant(at("2025-03-14 09:00")), "2025-03-14 13:00:00 +0000");
}

TEST(RecapSchedulerCalendarTest, CadencePreference) {
    UserDefaults defaults;
    const std::pair<QVariant, RecapCadence> rows[] = {
        {QVariant(), RecapCadence::both},          {QString("daily"), RecapCadence::daily},
        {QString("weekly"), RecapCadence::weekly}, {QString("both"), RecapCadence::both},
        {QString("Daily"), RecapCadence::both},    {QString(" weekly"), RecapCadence::both},
        {QString(""), RecapCadence::both},         {3, RecapCadence::both},
    };
    for (const auto& [value, cadence] : rows) {
        defaults.set("recapCadence", value);
        EXPECT_EQ(Config::recapCadence(defaults), cadence) << value.toString().toStdString();
    }
}

TEST_F(RecapSchedulerTest, TicksByCadence) {
    scheduler().start();
    EXPECT_EQ(time.liveOneShots(), (std::vector<QDateTime>{at("2025-03-11 18:00"), at("2025-03-14 09:00")}));
    time.advance(at("2025-03-14 20:00")); // Tuesday, Wednesday, Thursday daily; Friday weekly, daily skipped
    EXPECT_EQ(kinds(), (QStringList{"daily", "daily", "daily", "weekly"}));
    EXPECT_EQ(dailyFired, 3);
    EXPECT_EQ(weeklyFired, 1);
    EXPECT_EQ(defaults.dateForKey("recap.lastWeeklyFiredAt"), at("2025-03-14 09:00"));
    EXPECT_EQ(defaults.dateForKey("recap.lastDailyFiredAt"), at("2025-03-13 18:00"));

    posts.clear();
    defaults.set("recapCadence", "daily");
    time.advance(at("2025-03-21 20:00"));
    EXPECT_EQ(kinds(), (QStringList{"daily", "daily", "daily", "daily", "daily"})); // Friday too, no weekly

    posts.clear();
    defaults.set("recapCadence", "weekly");
    time.advance(at("2025-03-28 20:00"));
    EXPECT_EQ(kinds(), QStringList{"weekly"});

    posts.clear();
    defaults.set("recapCadence", "Weekly"); // unrecognised: both
    time.advance(at("2025-04-04 20:00"));
    EXPECT_EQ(kinds(), (QStringList{"daily", "daily", "daily", "daily", "weekly"}));
}

TEST_F(RecapSchedulerTest, NotificationContent) {
    const qsizetype offset = StoreFixtures::logSize();
    scheduler().start();
    promptsToday = 7;
    time.advance(at("2025-03-14 18:00"));
    ASSERT_EQ(posts.size(), 4u);
    const auto& daily = posts[0];
    EXPECT_TRUE(daily.identifier.startsWith("velmor.recap.daily."));
    const QString uuid = daily.identifier.mid(QString("velmor.recap.daily.").size());
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_FALSE(QUuid::fromString(uuid).isNull());
    EXPECT_NE(posts[1].identifier, daily.identifier);
    EXPECT_EQ(daily.title, "A quick look at today's thinking.");
    EXPECT_EQ(daily.body, "7 prompts so far. Open Pondrel to read the day back.");
    EXPECT_EQ(daily.userInfo, (QVariantMap{{"recap_kind", "daily"}, {"notif_kind", "daily_recap"}}));
    const auto& weekly = posts[3];
    EXPECT_TRUE(weekly.identifier.startsWith("velmor.recap.weekly."));
    EXPECT_EQ(weekly.title, "Your week is ready.");
    EXPECT_EQ(weekly.body, "Open Pondrel to see what we noticed.");
    EXPECT_EQ(weekly.userInfo, (QVariantMap{{"recap_kind", "weekly"}, {"notif_kind", "weekly_recap"}}));
    EXPECT_EQ(shown, (QStringList{"daily_recap", "daily_recap", "daily_recap", "weekly_recap"}));

    const QString log = StoreFixtures::logSince(offset);
    EXPECT_TRUE(log.contains("recap-scheduler: next weekly run at 2025-03-14 13:00:00 +0000 (in 255600s)"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("recap-scheduler: daily tick firing (7 prompts today)"));
}

TEST_F(RecapSchedulerTest, CadenceReadAtTheTick) {
    // Armed for Friday under the daily cadence; by Friday evening the preference is gone.
    time.now = at("2025-03-13 19:00");
    defaults.set("recapCadence", "daily");
    scheduler().start();
    defaults.remove("recapCadence");
    const qsizetype offset = StoreFixtures::logSize();
    time.advance(at("2025-03-14 18:00"));
    EXPECT_EQ(kinds(), QStringList{"weekly"}); // Friday morning's, armed when the cadence came back
    EXPECT_EQ(dailyFired, 0);
    const QString log = StoreFixtures::logSince(offset);
    EXPECT_TRUE(log.contains(
        "recap-scheduler: daily tick on Friday skipped (cadence=both, weekly takes precedence)"));

    defaults.set("recapCadence", "weekly");
    time.advance(at("2025-03-21 18:00"));
    EXPECT_EQ(dailyFired, 0);
    EXPECT_TRUE(
        StoreFixtures::logSince(offset).contains("recap-scheduler: daily tick skipped (cadence=weekly)"));
}

TEST_F(RecapSchedulerTest, FailedPostIsLoggedNotRetried) {
    postError = QString("org.freedesktop.DBus.Error.ServiceUnknown");
    const qsizetype offset = StoreFixtures::logSize();
    scheduler().start();
    time.advance(at("2025-03-11 18:00"));
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(shown, QStringList{"daily_recap"});
    EXPECT_TRUE(StoreFixtures::logSince(offset).contains(
        "recap-scheduler: daily notif post failed: org.freedesktop.DBus.Error.ServiceUnknown"));
    EXPECT_FALSE(scheduler().hasPending());
    time.advance(at("2025-03-11 23:00"));
    EXPECT_EQ(posts.size(), 1u);
}

TEST_F(RecapSchedulerTest, FewPromptsThenCatchUpOnWake) {
    promptsToday = 4;
    defaults.set("recap.lastWeeklyFiredAt", at("2025-03-07 09:00"));
    scheduler().start();
    time.advance(at("2025-03-11 18:30"));
    EXPECT_TRUE(posts.empty());
    EXPECT_FALSE(defaults.contains("recap.lastDailyFiredAt"));
    EXPECT_EQ(dailyFired, 0);
    promptsToday = 6;
    time.jump(at("2025-03-11 21:00"));
    ASSERT_TRUE(wake);
    wake();
    EXPECT_EQ(kinds(), QStringList{"daily"});
    EXPECT_EQ(posts[0].body, "6 prompts so far. Open Pondrel to read the day back.");
    wake(); // the same scheduled time is never caught up twice
    EXPECT_EQ(posts.size(), 1u);
}

TEST_F(RecapSchedulerTest, FirstRunCatchUp) {
    time.now = at("2025-03-17 10:00"); // Monday, nothing stored
    promptsToday = 0;
    scheduler().start();
    EXPECT_TRUE(posts.empty()); // start alone catches nothing up
    wake();
    EXPECT_EQ(kinds(), QStringList{"weekly"}); // Friday's; Thursday's daily finds no prompts today
    EXPECT_EQ(weeklyFired, 1);
    EXPECT_FALSE(defaults.contains("recap.lastDailyFiredAt"));
}

TEST_F(RecapSchedulerTest, AsleepOverFridayMorningGivesOneRecap) {
    for (bool timerFirst : {true, false}) {
        SCOPED_TRACE(timerFirst ? "late timer first" : "wake first");
        scheduler_.reset();
        posts.clear();
        defaults.removePersistentDomain();
        time = FakeTime();
        time.now = at("2025-03-13 22:00");
        scheduler().start();
        defaults.set("recap.lastDailyFiredAt", at("2025-03-13 18:00"));
        time.jump(at("2025-03-14 11:00"));
        if (timerFirst) {
            time.advance(time.now);
            wake();
        } else {
            wake();
            time.advance(time.now);
        }
        EXPECT_EQ(kinds(), QStringList{"weekly"});
        const auto timers = time.liveOneShots();
        EXPECT_EQ(std::count(timers.begin(), timers.end(), at("2025-03-21 09:00")), 1);
        EXPECT_EQ(timers.size(), 2u);
    }
}

TEST_F(RecapSchedulerTest, FridayDeferralExpiresMonday) {
    for (const char* back : {"2025-03-16 20:00", "2025-03-17 00:30"}) {
        SCOPED_TRACE(back);
        scheduler_.reset();
        posts.clear();
        defaults.removePersistentDomain();
        time = FakeTime();
        time.now = at("2025-03-14 08:00");
        present = false;
        scheduler().start();
        time.advance(at("2025-03-14 09:00"));
        EXPECT_TRUE(posts.empty());
        EXPECT_EQ(weeklyFired, 1);
        weeklyFired = 0;
        EXPECT_EQ(defaults.dateForKey("recap.pendingWeekly.expiresAt"), at("2025-03-17 00:00"));
        EXPECT_TRUE(scheduler().presencePollRunning());
        time.advance(at(back).addSecs(-60));
        present = true;
        time.advance(at(back));
        const bool beforeExpiry = QString(back).startsWith("2025-03-16");
        EXPECT_EQ(kinds(), beforeExpiry ? QStringList{"weekly"} : QStringList{});
        EXPECT_FALSE(defaults.contains("recap.pendingWeekly.expiresAt"));
        EXPECT_FALSE(scheduler().presencePollRunning());
    }
}

TEST_F(RecapSchedulerTest, DeferredDailyKeepsItsCountAndExpiresAtMidnight) {
    present = false;
    promptsToday = 7;
    scheduler().start();
    time.advance(at("2025-03-11 18:00"));
    EXPECT_EQ(defaults.dateForKey("recap.pendingDaily.expiresAt"), at("2025-03-12 00:00"));
    EXPECT_EQ(defaults.integerForKey("recap.pendingDaily.count"), 7);
    EXPECT_EQ(dailyFired, 1);
    promptsToday = 12;
    present = true;
    ASSERT_TRUE(unlock);
    unlock();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "7 prompts so far. Open Pondrel to read the day back.");
    EXPECT_FALSE(defaults.contains("recap.pendingDaily.count"));

    present = false;
    time.advance(at("2025-03-12 23:59"));
    present = true;
    time.advance(at("2025-03-13 00:00")); // the poll at midnight finds it expired
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_FALSE(scheduler().hasPending());
}

TEST_F(RecapSchedulerTest, TwoDeferralsShareOnePoll) {
    // A weekly recap left waiting by an earlier run, then today's daily one.
    defaults.set("recap.pendingWeekly.expiresAt", at("2025-03-13 00:00"));
    present = false;
    scheduler().start();
    EXPECT_EQ(time.repeatingCreated, 1);
    time.advance(at("2025-03-11 18:00"));
    EXPECT_TRUE(defaults.contains("recap.pendingDaily.expiresAt"));
    EXPECT_EQ(time.repeatingCreated, 1);
    present = true;
    time.advance(at("2025-03-11 18:01"));
    EXPECT_EQ(kinds(), (QStringList{"weekly", "daily"}));
    EXPECT_FALSE(scheduler().presencePollRunning());
}

TEST_F(RecapSchedulerTest, UnknownPresenceCountsAsPresent) {
    UserPresence::setSources({[] { return std::optional<bool>(); }, [] { return std::optional<double>(); }});
    RecapScheduler::Environment env = environment();
    env.isPresent = nullptr; // the real probe
    RecapScheduler recaps(9, 18, env);
    recaps.start();
    time.advance(at("2025-03-11 18:00"));
    EXPECT_EQ(kinds(), QStringList{"daily"});
    UserPresence::setSources({});
}

TEST_F(RecapSchedulerTest, StopDisarmsAndForgetsObservers) {
    scheduler().start();
    scheduler().stop();
    EXPECT_TRUE(time.liveOneShots().empty());
    EXPECT_FALSE(wake);
    EXPECT_FALSE(unlock);
    time.advance(at("2025-03-20 00:00"));
    EXPECT_TRUE(posts.empty());
    scheduler().start();
    EXPECT_EQ(time.liveOneShots().size(), 2u);
    scheduler_.reset(); // releasing it removes the observers
    EXPECT_FALSE(wake);
}

TEST_F(RecapSchedulerTest, AsksForPermissionAtStart) {
    int refreshed = 0;
    RecapScheduler::Environment env = environment();
    env.requestAuthorizationIfNeeded = [](RecapScheduler::AuthorizationAnswer answer) {
        answer(false, QString("denied by the user"));
    };
    env.refreshNotificationAvailability = [&] { ++refreshed; };
    const qsizetype offset = StoreFixtures::logSize();
    RecapScheduler recaps(9, 18, env);
    recaps.start();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(StoreFixtures::logSince(offset).contains(
        "recap-scheduler: notification auth granted=false err=denied by the user"));
}
