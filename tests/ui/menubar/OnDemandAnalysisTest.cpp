#include "MenuBarTestSupport.h"

#include "Platform/foundation/Iso8601.h"
#include "store/Database.h"
#include "support/TempRoot.h"
#include "ui/menubar/OnDemandTodayAnalysis.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// A gate the analysis waits at until the test opens it.
class Latch {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class OnDemandAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override { store.open(); }
    void TearDown() override {
        pool.waitForDone();
        store.close();
    }

    OnDemandTodayAnalysis::Dependencies dependencies() {
        OnDemandTodayAnalysis::Dependencies d;
        d.clock = clock;
        d.hasCompletedAnalysis = [this](const QString& day) { return store.hasCompletedAnalysis(day); };
        d.countUnassistedPromptsToday = [this] { return store.countUnassistedPromptsToday(); };
        d.analyze = [this](const QString& day) {
            analysedDay = day;
            ++starts;
            if (body)
                body();
        };
        d.pool = &pool;
        return d;
    }

    void addPrompts(int count, const QString& source = "com.openai.chat", const QString& kind = "none") {
        for (int i = 0; i < count; ++i)
            store.insertPrompt(Iso8601::velmor().string(QDateTime::currentDateTimeUtc()), source, "a prompt",
                               "a prompt", kind);
    }
    // The analysis has returned and its reset has reached the main thread.
    void finish() {
        pool.waitForDone();
        QCoreApplication::processEvents();
    }
    qsizetype logCount(const QString& line) const { return menubarLogText().count(line); }

    TempRoot root;
    Database store{root.path() + "/store.db"};
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    QThreadPool pool;
    std::atomic<int> starts{0};
    QString analysedDay;
    std::function<void()> body;
    const QString today = PopoverController::todayLocalISO();
};

const QString kickOff = QStringLiteral("popover: kicking off on-demand today's analysis for ");
const QString inFlightLine = QStringLiteral("popover: on-demand analysis already in flight, skipping");

} // namespace

TEST_F(OnDemandAnalysisTest, OnlyRealPromptsOfTodayCountTowardsTheThree) {
    struct Case {
        const char* name;
        int real;
        bool starts;
    };
    for (const Case& c : {Case{"two real prompts", 2, false}, Case{"three real prompts", 3, true},
                          Case{"five real prompts", 5, true}}) {
        SCOPED_TRACE(c.name);
        store.close();
        QFile::remove(root.path() + "/store.db");
        store.open();
        addPrompts(c.real);
        // Beside them, rows that never count: the mentor's rewrites and days restored from the account.
        addPrompts(2, "com.openai.chat", "hotkey_rewrite");
        addPrompts(2, "synced");
        const int before = starts;
        OnDemandTodayAnalysis analysis(dependencies());
        analysis.maybeRun(today);
        finish();
        EXPECT_EQ(starts - before, c.starts ? 1 : 0);
        EXPECT_EQ(logCount(kickOff + today + QStringLiteral(" (%1 prompts)").arg(c.real)), c.starts ? 1 : 0);
    }
    EXPECT_EQ(analysedDay, today);
    EXPECT_EQ(logCount(QStringLiteral("popover: on-demand today's analysis completed for ") + today), 2);
}

TEST_F(OnDemandAnalysisTest, AnHourMustPassSinceTheLastStartWhateverItsOutcome) {
    addPrompts(4);
    body = [] { throw std::runtime_error("the scoring service answered 503"); };
    OnDemandTodayAnalysis analysis(dependencies());
    analysis.maybeRun(today);
    finish();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(logCount("popover: on-demand today's analysis failed: the scoring service answered 503"), 1);
    EXPECT_FALSE(analysis.inFlight());
    const QDateTime first = clock->now();
    EXPECT_EQ(analysis.lastStartedAt(), first);

    struct Step {
        const char* name;
        qint64 secondsAfterFirst;
        int startsAfter;
    };
    body = nullptr;
    for (const Step& step : {Step{"3599 s later", 3599, 1}, Step{"the clock set back", -120, 1},
                             Step{"3600 s later", 3600, 2}, Step{"a minute after that", 3660, 2}}) {
        SCOPED_TRACE(step.name);
        clock->jumpTo(first.addSecs(step.secondsAfterFirst));
        const qsizetype lines = menubarLogText().size();
        analysis.maybeRun(today);
        finish();
        EXPECT_EQ(starts, step.startsAfter);
        if (step.startsAfter == 1) {
            EXPECT_EQ(menubarLogText().size(), lines) << "a gate closed by the hour logs nothing";
        }
    }
}

TEST_F(OnDemandAnalysisTest, ASummonWhileItRunsSkipsWithALineAndAnAnalysedDayStopsFirst) {
    addPrompts(3);
    Latch latch;
    body = [&latch] { latch.wait(); };
    OnDemandTodayAnalysis analysis(dependencies());
    analysis.maybeRun(today);
    EXPECT_TRUE(analysis.inFlight());
    analysis.maybeRun(today);
    EXPECT_EQ(logCount(inFlightLine), 1);

    // The day's analysis landed meanwhile (the scheduler's, say): no in-flight line any more.
    store.upsertDailyAnalysis(today, "v0.2", "{}", std::nullopt, QStringLiteral("a tip"), std::nullopt, 3,
                              std::nullopt, std::nullopt);
    analysis.maybeRun(today);
    EXPECT_EQ(logCount(inFlightLine), 1);
    latch.open();
    finish();
    EXPECT_FALSE(analysis.inFlight());
    EXPECT_EQ(starts, 1);
}

TEST_F(OnDemandAnalysisTest, APlaceholderDayWithoutATipIsNotComplete) {
    addPrompts(3);
    store.upsertDailyAnalysis(today, "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 2, std::nullopt,
                              std::nullopt);
    OnDemandTodayAnalysis analysis(dependencies());
    analysis.maybeRun(today);
    finish();
    EXPECT_EQ(starts, 1);
}

TEST_F(OnDemandAnalysisTest, ReleasedWhileItRunsTheAnalysisStillFinishes) {
    addPrompts(3);
    Latch latch;
    body = [&latch] { latch.wait(); };
    auto analysis = std::make_unique<OnDemandTodayAnalysis>(dependencies());
    analysis->maybeRun(today);
    analysis.reset();
    latch.open();
    finish();
    EXPECT_EQ(logCount(QStringLiteral("popover: on-demand today's analysis completed for ") + today), 1);
}

TEST_F(OnDemandAnalysisTest, AClosedStoreReportsNothingToAnalyse) {
    addPrompts(5);
    store.close();
    OnDemandTodayAnalysis analysis(dependencies());
    analysis.maybeRun(today);
    finish();
    EXPECT_EQ(starts, 0);
}
