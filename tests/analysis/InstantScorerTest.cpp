#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "analysis/BackfillScheduler.h"
#include "analysis/InstantScorer.h"
#include "Platform/foundation/WakeNotice.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/ScoringServiceFixture.h"

#include <condition_variable>
#include <gtest/gtest.h>

namespace {

using Reply = FakePondrelService::Reply;
using Request = FakePondrelService::Request;
using InstantScorer::WinReason;

// Instant scoring against the fake service and a real store whose day is 2025-03-14 in New York.
class InstantScoring : public ScoringServiceFixture {
protected:
    InstantScoring() {
        store.setClockForTesting(
            [] { return QDateTime::fromString("2025-03-14T17:00:00.000Z", Qt::ISODateWithMs); });
        InstantScorer::resetStateForTesting();
        InstantScorer::setServicesForTesting(services_());
        scored_ = NotificationCenter::shared().addObserver(
            InstantScorer::promptScoredNotification,
            [this](const Notification& note) { announced.append(note.userInfo); });
        landed_ = NotificationCenter::shared().addObserver(InstantScorer::scoringDidLandNotification,
                                                           [this](const Notification&) { ++didLand; });
    }
    ~InstantScoring() override {
        EXPECT_TRUE(eventually([] { return !InstantScorer::isDrainingForTesting(); }));
        deliverMainThreadWork();
        NotificationCenter::shared().removeObserver(scored_);
        NotificationCenter::shared().removeObserver(landed_);
        InstantScorer::setServicesForTesting({});
        InstantScorer::resetStateForTesting();
    }

    InstantScorer::Services services_() {
        InstantScorer::Services s;
        s.promptWidgetEnabled = [this] { return widgetEnabled; };
        s.scoreBatch = [this](const QList<Database::PromptRow>& rows) {
            if (scoreOverride)
                return scoreOverride(rows);
            return Analyzer::scoreBatch(rows, services());
        };
        s.store = &store;
        s.now = [this] { return now; };
        s.todayISODate = [] { return QStringLiteral("2025-03-14"); };
        s.defaults = &defaults;
        s.postScoringChecks = [this](int count) { postChecks.push_back(count); };
        return s;
    }

    Database::PromptRow newPrompt(const QString& local = QStringLiteral("2025-03-14 09:00")) {
        return rowOf(prompt(local));
    }
    void pulse(const Database::PromptRow& row, bool verified = false) {
        InstantScorer::scoreAndPulse(row, verified);
    }
    bool settled(int announcements) {
        return eventually(
            [&] { return !InstantScorer::isDrainingForTesting() && announced.size() >= announcements; });
    }
    void waitForDrain() {
        ASSERT_TRUE(eventually([] { return !InstantScorer::isDrainingForTesting(); }));
        deliverMainThreadWork();
    }

    bool widgetEnabled = true;
    std::function<int(const QList<Database::PromptRow>&)> scoreOverride;
    QDateTime now = QDateTime::fromString("2025-03-14T17:00:00Z", Qt::ISODate);
    UserDefaults defaults;
    QList<QVariantMap> announced;
    std::vector<int> postChecks;
    int didLand = 0;

private:
    NotificationCenter::Token scored_ = 0;
    NotificationCenter::Token landed_ = 0;
};

TEST_F(InstantScoring, PromptsArrivingDuringABatchGoOutTogetherAndOnlyTheNewestIsAnnounced) {
    // The first request is held until the three later prompts have been queued.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    service.script("POST", scorePath, [&](const Request& request) {
        if (service.callCount("POST", scorePath) == 1) {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }
        return answerEveryPrompt(request);
    });
    const qsizetype logStart = StoreFixtures::logSize();
    const Database::PromptRow held = newPrompt("2025-03-14 08:00");
    pulse(held);
    ASSERT_TRUE(eventually([&] { return service.callCount("POST", scorePath) == 1; }));
    const QList<Database::PromptRow> burst{newPrompt("2025-03-14 08:01"), newPrompt("2025-03-14 08:02"),
                                           newPrompt("2025-03-14 08:03")};
    for (const auto& row : burst)
        pulse(row, row.id == burst.last().id);
    for (const auto& row : burst)
        EXPECT_TRUE(InstantScorer::isInFlight(row.id));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(settled(2));

    EXPECT_EQ(requestSizes(), (std::vector<qsizetype>{1, 3}));
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[0].value("promptId").toLongLong(), held.id);
    EXPECT_EQ(announced[1].value("promptId").toLongLong(), burst.last().id);
    EXPECT_TRUE(announced[1].value("verifiedSubmission").toBool());
    EXPECT_EQ(postChecks, (std::vector<int>{1, 3}));
    for (const auto& row : burst + QList<Database::PromptRow>{held})
        EXPECT_FALSE(InstantScorer::isInFlight(row.id));
    EXPECT_EQ(scoredCount(), 4);

    const QString log = StoreFixtures::logSince(logStart);
    EXPECT_TRUE(log.contains(
        QStringLiteral("instant-score: prompt %1 -> task_management (win: first_ever) [batch of 1]")
            .arg(held.id)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("instant-score: prompt %1 -> task_management [batch of 3]").arg(burst.last().id)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("instant-score: prompt %1 scores info=2 task=4 brea=1 quan=3").arg(burst.last().id)));
    EXPECT_FALSE(log.contains("redacted")) << "prompt text reached the log";
}

TEST_F(InstantScoring, TheAnnouncementCarriesWinAndRationaleOnlyWhenTheyExist) {
    struct Case {
        const char* name;
        std::optional<QString> rationale; // none: the member is left out of the answer
        bool priorSameMeasure;            // an earlier scored prompt already topped by this measure
        bool isWin;
        QString winReason;
        bool hasRationale;
    };
    const std::vector<Case> cases{
        {"first ever, with a rationale", QStringLiteral("because"), false, true, "first_ever", true},
        {"dominant measure again, rationale missing", std::nullopt, true, false, "", false},
        {"empty rationale", QStringLiteral(""), true, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.forgetEverything();
        announced.clear();
        if (c.priorSameMeasure) {
            const Database::PromptRow earlier = newPrompt("2025-03-14 07:00");
            ASSERT_TRUE(store.setTopDimension(earlier.id, "quantitative", std::nullopt, std::nullopt));
        }
        service.script("POST", scorePath, [&](const Request& request) {
            QJsonArray items;
            for (const QJsonValue& p : request.json().object().value("prompts").toArray()) {
                QJsonObject item{{"localId", p.toObject().value("localId")},
                                 {"dimension", "quantitative"},
                                 {"scores", QJsonObject{{"quantitative", 4}}}};
                if (c.rationale)
                    item.insert("rationale", *c.rationale);
                items.append(item);
            }
            return FakePondrelService::data(QJsonObject{{"content", QJsonObject{{"prompts", items}}}});
        });
        const Database::PromptRow row = newPrompt();
        pulse(row);
        ASSERT_TRUE(settled(1));
        ASSERT_EQ(announced.size(), 1);
        const QVariantMap& info = announced.first();
        EXPECT_EQ(info.value("measure").toString(), "quantitative");
        EXPECT_EQ(info.value("promptId").toLongLong(), row.id);
        EXPECT_EQ(info.value("isWin").toBool(), c.isWin);
        EXPECT_FALSE(info.value("verifiedSubmission").toBool());
        EXPECT_EQ(info.contains("winReason"), c.isWin);
        EXPECT_EQ(info.value("winReason").toString(), c.winReason);
        EXPECT_EQ(info.contains("rationale"), c.hasRationale);
        if (c.hasRationale) {
            EXPECT_EQ(info.value("rationale").toString(), *c.rationale);
        }
    }
}

TEST_F(InstantScoring, AWeakAnnouncedPromptLeavesItsWeakestMeasureForTheNudge) {
    pulse(newPrompt()); // the fake scores 2/4/1/3: best 4 is not weak
    ASSERT_TRUE(settled(1));
    EXPECT_FALSE(defaults.contains("nextDraftNudge.pendingLens"));

    service.script("POST", scorePath, [](const Request& request) {
        QJsonArray items;
        for (const QJsonValue& p : request.json().object().value("prompts").toArray())
            items.append(QJsonObject{{"localId", p.toObject().value("localId")},
                                     {"dimension", "information_management"},
                                     {"scores", QJsonObject{{"information_management", 2},
                                                            {"task_management", 1},
                                                            {"breadth_of_approach", 2},
                                                            {"quantitative", 1}}}});
        return FakePondrelService::data(QJsonObject{{"content", QJsonObject{{"prompts", items}}}});
    });
    pulse(newPrompt("2025-03-14 10:00"));
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(defaults.stringForKey("nextDraftNudge.pendingLens"), QStringLiteral("task_management"));
    EXPECT_EQ(defaults.optionalDouble("nextDraftNudge.pendingAt"),
              std::optional<double>(now.toMSecsSinceEpoch() / 1000.0));
}

TEST_F(InstantScoring, AFailedOrEmptyBatchCoolsDownForTwoMinutesAndLeavesItsPromptsUnscored) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logLine;
    };
    const std::vector<Case> cases{
        {"the service fails",
         [this] { service.script("POST", scorePath, FakePondrelService::message(500, "down")); },
         "failed (upstream: "},
        {"nothing stored", [this] { scoreOverride = [](const QList<Database::PromptRow>&) { return 0; }; },
         "wrote nothing — cooling down, leaving for backfill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstantScorer::resetStateForTesting();
        scoreOverride = nullptr;
        c.arrange();
        const qsizetype logStart = StoreFixtures::logSize();
        const QDateTime t = now;
        const Database::PromptRow failing = newPrompt();
        pulse(failing);
        waitForDrain();
        EXPECT_FALSE(InstantScorer::isInFlight(failing.id));
        EXPECT_TRUE(StoreFixtures::logSince(logStart).contains(QStringLiteral("instant-score: batch of 1 ") +
                                                               QString::fromUtf8(c.logLine)))
            << StoreFixtures::logSince(logStart).toStdString();

        scoreOverride = [](const QList<Database::PromptRow>&) { return 0; };
        now = t.addSecs(119);
        const Database::PromptRow early = newPrompt("2025-03-14 09:05");
        pulse(early);
        EXPECT_FALSE(InstantScorer::isInFlight(early.id));
        EXPECT_FALSE(InstantScorer::isDrainingForTesting());
        EXPECT_TRUE(StoreFixtures::logSince(logStart).contains(
            QStringLiteral(
                "instant-score: prompt %1 skipped (cooling down after failure) — leaving for backfill")
                .arg(early.id)));

        now = t.addSecs(120);
        const Database::PromptRow onTime = newPrompt("2025-03-14 09:06");
        std::mutex mutex;
        std::condition_variable cv;
        bool go = false;
        scoreOverride = [&](const QList<Database::PromptRow>&) {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return go; });
            return 0;
        };
        pulse(onTime);
        EXPECT_TRUE(InstantScorer::isInFlight(onTime.id));
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        cv.notify_all();
        waitForDrain();
        EXPECT_FALSE(InstantScorer::isInFlight(onTime.id));
        EXPECT_TRUE(announced.isEmpty());
        EXPECT_TRUE(postChecks.empty());
        now = t.addSecs(1000);
    }
    EXPECT_EQ(scoredCount(), 0);
}

TEST_F(InstantScoring, WithTheWidgetSwitchedOffNothingIsQueuedAndBackfillScoresThePrompt) {
    widgetEnabled = false;
    const Database::PromptRow row = newPrompt();
    pulse(row);
    EXPECT_FALSE(InstantScorer::isInFlight(row.id));
    EXPECT_FALSE(InstantScorer::isDrainingForTesting());

    auto clock = std::make_shared<ManualClock>(now);
    WakeNotice wake;
    BackfillScheduler::Dependencies d;
    d.clock = clock;
    d.wake = &wake;
    d.store = &store;
    d.scoreBatch = [this](const QList<Database::PromptRow>& rows) {
        return Analyzer::scoreBatch(rows, services());
    };
    d.postScoringChecks = [this](int count) { postChecks.push_back(count); };
    BackfillScheduler backfill(d);
    backfill.start();
    clock->advance(30);
    ASSERT_TRUE(eventually([&] { return postChecks.size() == 1; }));
    EXPECT_EQ(store.topDimension(row.id), std::optional<QString>("task_management"));
    deliverMainThreadWork();
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_FALSE(defaults.contains("nextDraftNudge.pendingLens"));
}

TEST(InstantScorerWin, EvaluateWinFollowsFirstEverDominanceAndTodaysRepeat) {
    UserDefaults defaults;
    InstantScorer::Services services;
    services.defaults = &defaults;
    InstantScorer::setServicesForTesting(services);
    using Counts = QMap<QString, int>;
    struct Case {
        const char* name;
        QString measure;
        Counts lifetime;
        Counts today;
        bool debug;
        std::optional<WinReason> expected;
    };
    const Counts tied{{"breadth_of_approach", 5}, {"task_management", 5}, {"information_management", 2}};
    const std::vector<Case> cases{
        {"no history at all", "quantitative", {}, {}, false, WinReason::firstEver},
        {"first on top, even when it leads today",
         "quantitative",
         {{"task_management", 9}, {"quantitative", 1}},
         {{"quantitative", 1}},
         false,
         WinReason::firstEver},
        {"dominant on a tie: the key that sorts first", "breadth_of_approach", tied, {}, false, std::nullopt},
        {"the other of the tie stretches",
         "task_management",
         tied,
         {{"task_management", 1}},
         false,
         WinReason::stretch},
        {"second today of a non-dominant measure",
         "information_management",
         tied,
         {{"information_management", 2}},
         false,
         std::nullopt},
        {"second today with the debug switch",
         "information_management",
         tied,
         {{"information_management", 2}},
         true,
         WinReason::stretch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set("pondrelWinDebug", c.debug);
        EXPECT_EQ(InstantScorer::evaluateWin(c.measure, c.lifetime, c.today), c.expected);
    }
    InstantScorer::setServicesForTesting({});
}

} // namespace
