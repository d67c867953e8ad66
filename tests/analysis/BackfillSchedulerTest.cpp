#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/WakeNotice.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "analysis/BackfillScheduler.h"
#include "analysis/InstantScorer.h"
#include "Platform/foundation/UserDefaults.h"
#include "telemetry/Funnel.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/ScoringServiceFixture.h"

#include <QThreadPool>

#include <condition_variable>
#include <gtest/gtest.h>

namespace {

QDateTime local(const QString& wall) {
    return QDateTime::fromString(StoreFixtures::localTs(wall), Qt::ISODateWithMs);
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

// The backfill on a manual clock, the fake service and a real store in New York.
class Backfill : public ScoringServiceFixture {
protected:
    Backfill() {
        store.setClockForTesting([this] { return clock->now(); });
    }
    ~Backfill() override {
        scheduler.reset();
        EXPECT_TRUE(eventually([this] { return running == 0; }));
        deliverMainThreadWork();
    }

    // The scheduler with its scoring counted; `hold` keeps a batch at the gate.
    void make() {
        BackfillScheduler::Dependencies d;
        d.clock = clock;
        d.wake = &wake;
        d.store = &store;
        d.isInFlight = [this](std::int64_t id) { return instantInFlight.contains(id); };
        d.scoreBatch = [this](const QList<Database::PromptRow>& rows) {
            ++running;
            {
                std::lock_guard lock(mutex);
                batches.append(rows);
                tickTimes.append(clock->now());
            }
            if (hold)
                hold->wait();
            const std::shared_ptr<void> done(nullptr, [this](void*) { --running; });
            return storeNothing ? 0 : Analyzer::scoreBatch(rows, services());
        };
        d.postScoringChecks = [this](int count) { postChecks.push_back(count); };
        scheduler = std::make_unique<BackfillScheduler>(d);
    }
    qsizetype batchCount() {
        std::lock_guard lock(mutex);
        return batches.size();
    }
    void settle() {
        ASSERT_TRUE(
            eventually([this] { return running == 0 && (!scheduler || !scheduler->isTickInFlight()); }));
        // The job hands its checks to the main thread after its batch: wait until it has ended.
        QThreadPool::globalInstance()->waitForDone();
        deliverMainThreadWork();
    }
    std::int64_t todayPrompt(const QString& time) { return prompt("2025-03-14 " + time); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local("2025-03-14 10:00:00.000"));
    WakeNotice wake;
    std::unique_ptr<BackfillScheduler> scheduler;
    QSet<std::int64_t> instantInFlight;
    Gate* hold = nullptr;
    bool storeNothing = false;
    std::atomic<int> running{0};
    std::mutex mutex;
    QList<QList<Database::PromptRow>> batches;
    QList<QDateTime> tickTimes;
    std::vector<int> postChecks;
};

TEST_F(Backfill, TicksThirtySecondsAfterStartThenEveryFifteenMinutesAndOnWake) {
    storeNothing = true; // the prompt stays unscored, so every tick has work
    todayPrompt("09:00");
    make();
    const qsizetype logStart = StoreFixtures::logSize();
    scheduler->start();
    EXPECT_TRUE(StoreFixtures::logSince(logStart).contains("backfill: initial tick in 30s, then every 900s"));

    const QStringList steps{"10:00:29", "10:00:30", "10:15:29", "10:15:30", "10:20:00", "10:30:30"};
    for (const QString& step : steps) {
        const QDateTime at = local("2025-03-14 " + step + ".000");
        clock->advanceTo(at);
        if (step == "10:20:00")
            wake.post();
        settle();
    }
    EXPECT_EQ(tickTimes,
              (QList<QDateTime>{local("2025-03-14 10:00:30.000"), local("2025-03-14 10:15:30.000"),
                                local("2025-03-14 10:20:00.000"), local("2025-03-14 10:30:30.000")}));
    EXPECT_TRUE(postChecks.empty()) << "a batch that stored nothing announces nothing";
    const QString log = StoreFixtures::logSince(logStart);
    EXPECT_TRUE(log.contains("backfill: system woke from sleep — running tick"));
    EXPECT_TRUE(log.contains("backfill: tick — 1 unscored prompts queued"));
}

TEST_F(Backfill, TakesTheOldestTwentyThenTheRestLeavingOutWhatInstantScoringHolds) {
    QList<std::int64_t> ids;
    for (int i = 0; i < 26; ++i)
        ids.append(todayPrompt(QStringLiteral("08:%1").arg(i, 2, 10, QLatin1Char('0'))));
    instantInFlight.insert(ids.last()); // the newest is being scored instantly right now
    make();
    scheduler->start();
    clock->advance(30);
    settle();
    clock->advance(900);
    settle();
    clock->advance(900);
    settle();

    ASSERT_EQ(batchCount(), 2) << "the third tick found nothing";
    EXPECT_EQ(batches[0].size(), 20);
    EXPECT_EQ(batches[0].first().id, ids.first());
    EXPECT_EQ(batches[1].size(), 5);
    EXPECT_EQ(requestSizes(), (std::vector<qsizetype>{20, 5}));
    for (const auto& batch : batches)
        for (const auto& row : batch)
            EXPECT_NE(row.id, ids.last());
    EXPECT_EQ(postChecks, (std::vector<int>{20, 5}));
    EXPECT_EQ(store.topDimension(ids.last()), std::nullopt);
}

TEST_F(Backfill, AWakeDuringABatchIsSkippedAndLateWorkOutlivesTheScheduler) {
    todayPrompt("09:00");
    todayPrompt("09:01");
    Gate gate;
    hold = &gate;
    make();
    scheduler->start();
    clock->advance(30);
    ASSERT_TRUE(eventually([this] { return batchCount() == 1; }));
    const qsizetype logStart = StoreFixtures::logSize();
    wake.post();
    EXPECT_TRUE(
        StoreFixtures::logSince(logStart).contains("backfill: tick skipped (previous call still in flight)"));
    EXPECT_EQ(batchCount(), 1);

    // Released while its batch is still being scored: the batch ends, stores, and touches nothing freed.
    scheduler.reset();
    EXPECT_EQ(wake.observerCount(), 0u);
    EXPECT_EQ(clock->armedCount(), 0u);
    gate.open();
    settle();
    EXPECT_EQ(scoredCount(), 2);
    EXPECT_EQ(postChecks, std::vector<int>{2});
}

TEST_F(Backfill, StopThenStartArmsOneInitialTickAndOneWakeObserver) {
    make();
    scheduler->start();
    clock->advance(10);
    scheduler->stop();
    EXPECT_EQ(clock->armedCount(), 0u);
    EXPECT_EQ(wake.observerCount(), 0u);
    scheduler->start();
    scheduler->start();
    EXPECT_EQ(clock->dueTimes(), QList<QDateTime>{local("2025-03-14 10:00:40.000")});
    EXPECT_EQ(wake.observerCount(), 1u);
}

TEST_F(Backfill, NothingToScoreAfterMidnightOrWhileTheStoreIsClosed) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"yesterday's prompt after midnight",
         [this] {
             todayPrompt("23:00");
             clock->jumpTo(local("2025-03-15 00:00:10.000"));
         }},
        {"every candidate held by instant scoring", [this] { instantInFlight.insert(todayPrompt("09:00")); }},
        {"a closed store",
         [this] {
             todayPrompt("09:00");
             store.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        make();
        scheduler->start();
        const qsizetype logStart = StoreFixtures::logSize();
        clock->advance(30);
        settle();
        EXPECT_TRUE(StoreFixtures::logSince(logStart).contains("backfill: tick — nothing to score"));
        EXPECT_EQ(batchCount(), 0);
    }
}

TEST_F(Backfill, PostScoringChecksRunOnlyWhenTheBatchStoredSomething) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<int> postChecks;
    };
    const std::vector<Case> cases{
        {"stored nothing", [this] { storeNothing = true; }, {}},
        {"stored one of two: counted as the two given",
         [this] {
             service.script("POST", scorePath, [this](const FakePondrelService::Request& request) {
                 const QJsonArray prompts = request.json().object().value("prompts").toArray();
                 return FakePondrelService::data(QJsonObject{
                     {"content",
                      QJsonObject{
                          {"prompts",
                           QJsonArray{item(prompts.first().toObject().value("localId").toString())}}}}});
             });
         },
         {2}},
        {"the service fails",
         [this] { service.script("POST", scorePath, FakePondrelService::message(503, "busy")); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.forgetEverything();
        postChecks.clear();
        storeNothing = false;
        todayPrompt("09:00");
        todayPrompt("09:01");
        c.arrange();
        make();
        scheduler->start();
        const qsizetype logStart = StoreFixtures::logSize();
        clock->advance(30);
        settle();
        EXPECT_EQ(postChecks, c.postChecks);
        if (std::string(c.name) == "the service fails") {
            EXPECT_TRUE(StoreFixtures::logSince(logStart).contains("backfill: tick failed: upstream: "));
        }
    }
}

// The post-scoring checks with recording hand-offs and practice days in a real store.
class PostScoringChecks : public StoreFixtures::OpenStoreTest {
protected:
    PostScoringChecks() {
        now = QDateTime::fromString(StoreFixtures::localTs("2025-03-14 12:00"), Qt::ISODateWithMs);
        BackfillScheduler::PostScoringHandOffs h;
        h.runMilestoneChecks = [this] { steps << "milestones"; };
        h.markFirstAnalysisIfFirst = [this](int count) {
            steps << QStringLiteral("first-analysis %1").arg(count);
        };
        h.checkFirstTenMilestone = [this] { steps << "first-ten"; };
        h.recordStreakMilestoneIfNew = [this](const QString& practice, int days) {
            steps << QStringLiteral("streak %1 %2").arg(practice).arg(days);
        };
        BackfillScheduler::installPostScoringHandOffs(h);
        BackfillScheduler::setPostScoringServicesForTesting(
            {&db, [] { return PracticeStreak::breadthFirst; }, [this] { return now; }});
        token = NotificationCenter::shared().addObserver(
            InstantScorer::scoringDidLandNotification, [this](const Notification&) { steps << "did-land"; });
    }
    ~PostScoringChecks() override {
        NotificationCenter::shared().removeObserver(token);
        BackfillScheduler::installPostScoringHandOffs({});
        BackfillScheduler::setPostScoringServicesForTesting({});
    }
    void practisedDays(int count) {
        StoreFixtures::RawDb raw(path(), QString::fromLatin1(Database::testKey));
        raw.exec("DELETE FROM practice_days;");
        for (int i = 0; i < count; ++i)
            raw.exec(
                QStringLiteral("INSERT INTO practice_days (date, practice) VALUES ('%1', 'breadthFirst');")
                    .arg(QDate(2025, 3, 14).addDays(-i).toString(Qt::ISODate))
                    .toUtf8()
                    .constData());
    }
    QStringList steps;
    NotificationCenter::Token token = 0;
};

TEST_F(PostScoringChecks, RunInOrderAndRecordOnlyTheStreakMilestoneDays) {
    struct Case {
        int practised;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {0, {"milestones", "first-analysis 3", "first-ten", "did-land"}},
        {7, {"milestones", "first-analysis 3", "first-ten", "streak breadthFirst 7", "did-land"}},
        {8, {"milestones", "first-analysis 3", "first-ten", "did-land"}},
        {14, {"milestones", "first-analysis 3", "first-ten", "streak breadthFirst 14", "did-land"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.practised);
        practisedDays(c.practised);
        steps.clear();
        BackfillScheduler::runPostScoringChecks(3);
        EXPECT_EQ(steps, c.expected);
    }
}

TEST_F(PostScoringChecks, ByDefaultTheFunnelRecordsTheFirstAnalysisAndTheStreakMilestone) {
    UserDefaults defaults;
    const Funnel::Environment previous = Funnel::setEnvironment({&defaults, nullptr});
    BackfillScheduler::installPostScoringHandOffs({});
    practisedDays(7);
    BackfillScheduler::runPostScoringChecks(4);
    BackfillScheduler::runPostScoringChecks(5);
    EXPECT_EQ(steps, (QStringList{"did-land", "did-land"}));
    EXPECT_TRUE(defaults.boolForKey(Funnel::firstAnalysisFiredKey));
    EXPECT_EQ(defaults.integerForKey(Funnel::streakMilestoneKeyPrefix + "breadthFirst"), 7);
    Funnel::setEnvironment(previous);
}

} // namespace
