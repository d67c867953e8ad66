#include "Platform/foundation/WakeNotice.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "analysis/Scheduler.h"
#include "store/StoreFixtures.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"

#include <QTimeZone>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>

namespace {

using StoreFixtures::localTs;

QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

TEST(SchedulerNextFire, FiresAtTheNextLocalHourAcrossDaylightSavingChanges) {
    const QTimeZone newYork("America/New_York");
    struct Case {
        const char* name;
        int hour;
        const char* now;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"03:00, later today", 7, "2025-03-14T07:00:00Z", "2025-03-14T11:00:00Z"},
        {"07:00:00 exactly: tomorrow", 7, "2025-03-14T11:00:00Z", "2025-03-15T11:00:00Z"},
        {"09:00: tomorrow", 7, "2025-03-14T13:00:00Z", "2025-03-15T11:00:00Z"},
        {"a second before the hour", 7, "2025-03-14T10:59:59Z", "2025-03-14T11:00:00Z"},
        {"midnight hour from late evening", 0, "2025-03-14T23:30:00Z", "2025-03-15T04:00:00Z"},
        {"the skipped 02:00 fires where the clock resumes", 2, "2025-03-09T06:30:00Z",
         "2025-03-09T07:00:00Z"},
        {"the day before the gap", 2, "2025-03-08T08:00:00Z", "2025-03-09T07:00:00Z"},
        {"the repeated 01:00: its first occurrence", 1, "2025-11-02T04:30:00Z", "2025-11-02T05:00:00Z"},
        {"after the first 01:00: not again an hour later", 1, "2025-11-02T05:00:00Z", "2025-11-03T06:00:00Z"},
        {"inside the repeated hour", 1, "2025-11-02T06:30:00Z", "2025-11-03T06:00:00Z"},
        {"the long day: 07:00 is 25 hours after the last", 7, "2025-11-01T11:00:00Z", "2025-11-02T12:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scheduler::nextFireDate(c.hour, utc(c.now), newYork).toUTC().toString(Qt::ISODate),
                  utc(c.expected).toString(Qt::ISODate));
    }
}

// A gate a worker waits at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// The scheduler on a manual clock over a real store in New York; the analysis stores a day with a tip,
// as the daily analysis does.
class DailyScheduler : public ::testing::Test {
protected:
    DailyScheduler() {
        store.setClockForTesting([this] { return clock->now(); });
        store.open();
    }
    ~DailyScheduler() override {
        scheduler.reset();
        EXPECT_TRUE(eventually([this] { return running == 0; }));
    }

    void make(int hour = 7) {
        Scheduler::Dependencies d;
        d.clock = clock;
        d.wake = &wake;
        d.store = &store;
        d.analyze = [this](const QString& date, GreetingHeadline::Mode mode) {
            ++running;
            const std::shared_ptr<void> done(nullptr, [this](void*) { --running; });
            {
                std::lock_guard lock(mutex);
                analysed << date;
                modes.push_back(mode);
            }
            if (hold)
                hold->wait();
            if (failAnalysis)
                throw std::runtime_error("scoring service unavailable");
            store.upsertDailyAnalysis(date, "v0.2", "{}", std::nullopt, QStringLiteral("a tip"), std::nullopt,
                                      5, std::nullopt, std::nullopt);
        };
        scheduler = std::make_unique<Scheduler>(hour, d);
    }
    QStringList analysedDays() {
        std::lock_guard lock(mutex);
        return analysed;
    }
    // Lets the analysis finish and the scheduler clear its flag.
    void settle() {
        ASSERT_TRUE(
            eventually([this] { return running == 0 && (!scheduler || !scheduler->isAnalysisInFlight()); }));
    }
    void at(const QString& wall) { clock->jumpTo(QDateTime::fromString(localTs(wall), Qt::ISODateWithMs)); }
    void storeAnalysis(const QString& day, const QString& createdAtWall, const QString& rubric = "v0.2",
                       const std::optional<QString>& tip = QStringLiteral("a tip")) {
        const QDateTime saved = clock->now();
        at(createdAtWall);
        store.upsertDailyAnalysis(day, rubric, "{}", std::nullopt, tip, std::nullopt, 5, std::nullopt,
                                  std::nullopt);
        clock->jumpTo(saved);
    }
    QString log() const { return StoreFixtures::logSince(logStart); }

    TempRoot root;
    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime::fromString(localTs("2025-03-14 03:00"), Qt::ISODateWithMs));
    WakeNotice wake;
    Database store{root.path() + "/store.db"};
    std::unique_ptr<Scheduler> scheduler;
    Gate* hold = nullptr;
    bool failAnalysis = false;
    std::atomic<int> running{0};
    std::mutex mutex;
    QStringList analysed;
    std::vector<GreetingHeadline::Mode> modes;
    qsizetype logStart = StoreFixtures::logSize();
};

TEST_F(DailyScheduler, StartAtThreeAnalysesYesterdayAndArmsSevenTheSameDay) {
    make();
    scheduler->start();
    settle();
    EXPECT_EQ(analysedDays(), QStringList{"2025-03-13"});
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes.front(), GreetingHeadline::Mode::morning);
    EXPECT_TRUE(log().contains("scheduler: startup catch-up analysis for 2025-03-13")) << log().toStdString();
    EXPECT_TRUE(log().contains("scheduler: next daily run at 2025-03-14 11:00:00 +0000 (in 14400s)"));
    EXPECT_EQ(clock->dueTimes(), QList<QDateTime>{utc("2025-03-14T11:00:00Z")});

    // At 07:00 yesterday is complete: the timer only prunes and re-arms for tomorrow.
    clock->advanceTo(utc("2025-03-14T11:00:00Z"));
    EXPECT_TRUE(log().contains("scheduler: scheduled tick — 2025-03-13 already analyzed"));
    EXPECT_EQ(clock->dueTimes(), QList<QDateTime>{utc("2025-03-15T11:00:00Z")});
    EXPECT_EQ(analysedDays(), QStringList{"2025-03-13"});
}

TEST_F(DailyScheduler, AWakeTenSecondsAfterStartIsDebouncedButReArmsTheTimer) {
    at("2025-03-14 09:00");
    storeAnalysis("2025-03-13", "2025-03-14 07:00");
    make();
    scheduler->start();
    EXPECT_TRUE(log().contains("scheduler: startup tick — 2025-03-13 already analyzed"));
    EXPECT_TRUE(log().contains("scheduler: next daily run at 2025-03-15 11:00:00 +0000"));
    clock->advance(10);
    wake.post();
    EXPECT_TRUE(log().contains("scheduler: system woke from sleep"));
    EXPECT_TRUE(log().contains("scheduler: wake tick debounced (last ran 10s ago)"));
    EXPECT_EQ(log().count("scheduler: next daily run at"), 2);
    EXPECT_EQ(clock->armedCount(), 1u);
    EXPECT_TRUE(analysedDays().isEmpty());
}

TEST_F(DailyScheduler, AWakeAfterASuspendAcrossMidnightAnalysesTheDayThatEnded) {
    at("2025-03-14 22:00");
    storeAnalysis("2025-03-13", "2025-03-14 07:00");
    make();
    scheduler->start();
    // Asleep from 22:00 to 08:00: the timer for 07:00 did not run meanwhile.
    at("2025-03-15 08:00");
    wake.post();
    settle();
    EXPECT_EQ(analysedDays(), QStringList{"2025-03-14"});
    EXPECT_EQ(clock->dueTimes(), QList<QDateTime>{utc("2025-03-16T11:00:00Z")});
}

TEST_F(DailyScheduler, TheTimerDuringARunningAnalysisIsSkippedAndReArmed) {
    at("2025-03-14 06:59:50.000");
    Gate gate;
    hold = &gate;
    make();
    scheduler->start();
    ASSERT_TRUE(eventually([this] { return running == 1; }));
    clock->advanceTo(utc("2025-03-14T11:00:00Z"));
    EXPECT_TRUE(log().contains("scheduler: scheduled tick skipped (analysis already in flight)"))
        << log().toStdString();
    EXPECT_EQ(clock->dueTimes(), QList<QDateTime>{utc("2025-03-15T11:00:00Z")});
    gate.open();
    settle();
    EXPECT_EQ(analysedDays(), QStringList{"2025-03-13"});
}

TEST_F(DailyScheduler, EveryCatchUpThatPassesPrunesAndNoOtherDoes) {
    at("2025-03-14 09:00");
    storeAnalysis("2025-03-13", "2025-03-14 07:00");
    const auto old = [this] {
        return store.insertPrompt(localTs("2024-12-01 10:00"), "com.openai.chat", "t", "t", "none");
    };
    old();
    make();
    scheduler->start();
    EXPECT_EQ(store.countPromptsTotal(), 0) << "the start-up catch-up prunes although yesterday is done";

    old();
    clock->advance(10);
    wake.post(); // debounced
    EXPECT_EQ(store.countPromptsTotal(), 1);
    clock->advance(30);
    wake.post(); // passes
    EXPECT_EQ(store.countPromptsTotal(), 0);
    EXPECT_TRUE(log().contains("pruneOldPrompts: deleted 1 rows older than 2025-01-13"));
}

TEST_F(DailyScheduler, AFailedAnalysisLogsAndTheNextCatchUpTriesAgain) {
    failAnalysis = true;
    make();
    scheduler->start();
    settle();
    EXPECT_TRUE(log().contains("scheduler: analysis failed for 2025-03-13: scoring service unavailable"));
    failAnalysis = false;
    clock->advance(60);
    wake.post();
    settle();
    EXPECT_EQ(analysedDays(), (QStringList{"2025-03-13", "2025-03-13"}));
}

TEST_F(DailyScheduler, ReleasedDuringAnAnalysisTheRunFinishesAndNothingFiresAgain) {
    Gate gate;
    hold = &gate;
    make();
    scheduler->start();
    ASSERT_TRUE(eventually([this] { return running == 1; }));
    scheduler.reset();
    EXPECT_EQ(wake.observerCount(), 0u);
    EXPECT_EQ(clock->armedCount(), 0u);
    gate.open();
    settle();
    EXPECT_TRUE(store.hasCompletedAnalysis("2025-03-13"));
    wake.post();
    EXPECT_EQ(analysedDays().size(), 1);
}

TEST_F(DailyScheduler, ADayAnalysedBeforeItEndedIsAnalysedOnceMoreAfterMidnight) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool analysedAgain;
    };
    const std::vector<Case> cases{
        {"on demand at 15:00 the same day", [this] { storeAnalysis("2025-03-13", "2025-03-13 15:00"); },
         true},
        {"stored at 07:00 the next morning", [this] { storeAnalysis("2025-03-13", "2025-03-14 07:00"); },
         false},
        {"restored from the account", [this] { storeAnalysis("2025-03-13", "2025-03-13 15:00", "synced"); },
         false},
        {"stored without a tip after the day",
         [this] { storeAnalysis("2025-03-13", "2025-03-14 07:00", "v0.2", std::nullopt); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.forgetEverything();
        {
            std::lock_guard lock(mutex);
            analysed.clear();
        }
        at("2025-03-14 09:00");
        c.arrange();
        make();
        scheduler->start();
        settle();
        EXPECT_EQ(analysedDays().size(), c.analysedAgain ? 1 : 0);
        // Whatever happened, the day is final now: the next catch-up leaves it alone.
        clock->advance(60);
        wake.post();
        settle();
        EXPECT_EQ(analysedDays().size(), c.analysedAgain ? 1 : 0);
        scheduler.reset();
    }
    EXPECT_TRUE(store.hasCompletedAnalysis("2025-03-13"));
}

} // namespace
