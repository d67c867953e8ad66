#include "core/ScoringActivity.h"

#include "Platform/foundation/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The activity is process-wide: each test starts idle on a clock of its own and leaves it idle.
class ScoringActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScoringActivity::setUptimeSource([this] { return uptime.load(); });
        ScoringActivity::clearInstallReservation();
        ASSERT_EQ(ScoringActivity::count(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(ScoringActivity::count(), 0);
        ScoringActivity::clearInstallReservation();
        ScoringActivity::setUptimeSource({});
    }

    std::atomic<double> uptime{1000};
};

TEST_F(ScoringActivityTest, ReservationHoldsOffScoringForSixtySecondsOfUptime) {
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 1060);

    for (double at : {1000.0, 1030.0, 1059.999}) {
        SCOPED_TRACE(at);
        uptime = at;
        EXPECT_THROW(ScoringActivity::begin(), CancellationError);
        EXPECT_EQ(ScoringActivity::count(), 0);
        EXPECT_FALSE(ScoringActivity::isScoringInFlight());
        // A second reservation inside the first neither succeeds nor extends it.
        EXPECT_FALSE(ScoringActivity::reserveInstallIfIdle());
        EXPECT_EQ(ScoringActivity::installReservedUntil(), 1060);
    }

    uptime = 1060;
    ScoringActivity::begin();
    EXPECT_TRUE(ScoringActivity::isScoringInFlight());
    ScoringActivity::end();
}

TEST_F(ScoringActivityTest, ClearingTheReservationLetsScoringStartAtOnce) {
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    uptime = 1001;
    EXPECT_THROW(ScoringActivity::begin(), CancellationError);
    ScoringActivity::clearInstallReservation();
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 0);
    EXPECT_NO_THROW(ScoringActivity::begin());
    ScoringActivity::end();
}

TEST_F(ScoringActivityTest, NoReservationWhileAnyCallIsInFlightAndNestedCallsEachCount) {
    ScoringActivity::begin(); // a daily analysis
    ScoringActivity::begin(); // one of its chunks
    EXPECT_EQ(ScoringActivity::count(), 2);
    EXPECT_FALSE(ScoringActivity::reserveInstallIfIdle());
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 0);

    ScoringActivity::end();
    EXPECT_TRUE(ScoringActivity::isScoringInFlight());
    EXPECT_FALSE(ScoringActivity::reserveInstallIfIdle());
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 0);

    ScoringActivity::end();
    EXPECT_FALSE(ScoringActivity::isScoringInFlight());
    EXPECT_TRUE(ScoringActivity::reserveInstallIfIdle());
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 1060);
}

TEST_F(ScoringActivityTest, ScopeEndsTheCallOnEveryPathAndCountsNothingWhenRefused) {
    EXPECT_THROW(
        {
            ScoringActivity::Scope call;
            EXPECT_EQ(ScoringActivity::count(), 1);
            throw std::runtime_error("request failed");
        },
        std::runtime_error);
    EXPECT_EQ(ScoringActivity::count(), 0);

    {
        ScoringActivity::Scope call;
        EXPECT_FALSE(ScoringActivity::reserveInstallIfIdle());
    }
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    // Refused during the reservation: no end() follows, and the count stays where it was.
    EXPECT_THROW(ScoringActivity::Scope refused, CancellationError);
    EXPECT_EQ(ScoringActivity::count(), 0);
}

TEST_F(ScoringActivityTest, AReservationAndAScoringCallNeverBothHold) {
    std::atomic<bool> reserved{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> refusals{0};
    std::atomic<int> workersDone{0};
    constexpr int workerCount = 6;

    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                try {
                    ScoringActivity::Scope call;
                    // Still counted in here: a reservation made by now was made over a running call.
                    if (reserved.load())
                        ++overlaps;
                } catch (const CancellationError&) {
                    ++refusals;
                }
            }
            ++workersDone;
        });
    }
    std::thread installer([&] {
        while (!ScoringActivity::reserveInstallIfIdle()) {
            if (workersDone.load() == workerCount) {
                // Every call has ended, so nothing may stand in the way any more.
                EXPECT_TRUE(ScoringActivity::reserveInstallIfIdle());
                break;
            }
        }
        reserved = true;
    });
    for (auto& t : workers)
        t.join();
    installer.join();

    EXPECT_TRUE(reserved.load());
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(ScoringActivity::count(), 0);
    EXPECT_THROW(ScoringActivity::begin(), CancellationError); // the clock stands still inside the window
}

TEST(ScoringActivitySystemClock, ReservesAgainstTheMonotonicUptime) {
    ScoringActivity::setUptimeSource({});
    ScoringActivity::clearInstallReservation();
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    EXPECT_GE(ScoringActivity::installReservedUntil(), 60);
    EXPECT_THROW(ScoringActivity::begin(), CancellationError);
    ScoringActivity::clearInstallReservation();
    EXPECT_NO_THROW(ScoringActivity::begin());
    ScoringActivity::end();
}

} // namespace
