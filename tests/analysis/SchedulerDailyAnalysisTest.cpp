// The scheduler with the real daily analysis against the fake scoring service.
#include "Platform/foundation/WakeNotice.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "analysis/AnalysisFixture.h"
#include "analysis/Scheduler.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

class SchedulerWithDailyAnalysis : public AnalysisFixture {
protected:
    SchedulerWithDailyAnalysis() {
        store.setClockForTesting([this] { return clock->now(); });
    }

    void at(const QString& wall) {
        clock->jumpTo(QDateTime::fromString(StoreFixtures::localTs(wall), Qt::ISODateWithMs));
    }
    std::unique_ptr<Scheduler> make() {
        Scheduler::Dependencies d;
        d.clock = clock;
        d.wake = &wake;
        d.store = &store;
        d.analyze = [this](const QString& date, GreetingHeadline::Mode mode) {
            ++running;
            const std::shared_ptr<void> done(nullptr, [this](void*) { --running; });
            Analyzer::analyze(date, mode, analysisServices());
        };
        return std::make_unique<Scheduler>(7, d);
    }
    void settle(const Scheduler& scheduler) {
        ASSERT_TRUE(eventually([&] { return running == 0 && !scheduler.isAnalysisInFlight(); }, 20000));
        deliverMainThreadWork();
    }
    QString createdAt(const QString& day) {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        const auto rows =
            raw.rows(("SELECT created_at FROM daily_analyses WHERE date = '" + day + "';").toUtf8());
        return rows && !rows->isEmpty() ? rows->first() : QString();
    }

    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime::fromString("2025-03-13T19:00:00.000Z", Qt::ISODateWithMs));
    WakeNotice wake;
    std::atomic<int> running{0};
};

TEST_F(SchedulerWithDailyAnalysis, ADayAnalysedOnDemandAtThreeIsAnalysedAgainAfterMidnightThenLeftAlone) {
    for (const char* time : {"09:00", "10:00", "11:00"})
        dayPrompt(QStringLiteral("2025-03-13 ") + time, longText(time), longText(time));
    // The popover's on-demand analysis of today at 15:00.
    at("2025-03-13 15:00");
    ASSERT_EQ(analyze("2025-03-13"), "ok");
    ASSERT_TRUE(store.hasCompletedAnalysis("2025-03-13"));
    dayPrompt("2025-03-13 20:00", longText("evening"), longText("evening"));

    at("2025-03-14 08:00");
    const qsizetype logStart = StoreFixtures::logSize();
    auto scheduler = make();
    scheduler->start();
    settle(*scheduler);
    EXPECT_EQ(createdAt("2025-03-13").left(13), StoreFixtures::localTs("2025-03-14 08:00").left(13))
        << "stored again by the morning's catch-up";
    EXPECT_EQ(store.recentAnalyses(1).at(0).promptCount, 4) << "the evening's prompt is in the day now";

    clock->advance(60);
    wake.post();
    settle(*scheduler);
    const QString log = StoreFixtures::logSince(logStart);
    EXPECT_TRUE(log.contains("scheduler: startup catch-up analysis for 2025-03-13")) << log.toStdString();
    EXPECT_TRUE(log.contains("scheduler: wake tick — 2025-03-13 already analyzed")) << log.toStdString();
}

} // namespace
