#include "telemetry/AnalysisHealthTelemetry.h"

#include <gtest/gtest.h>

namespace {

using Counts = AnalysisHealthTelemetry::Counts;
using Failure = AnalysisHealthTelemetry::Failure;
using Operation = AnalysisHealthTelemetry::Operation;

class AnalysisHealthTelemetryTest : public ::testing::Test {
protected:
    void setConsent(bool granted) { consent = {granted, consent.generation + 1}; }

    Counts counts(Operation operation) const {
        const auto state = telemetry.state();
        const auto it = state.counts.find(operation);
        return it == state.counts.end() ? Counts{} : it->second;
    }

    qint64 inFlight(Operation operation) const {
        const auto state = telemetry.state();
        const auto it = state.inFlight.find(operation);
        return it == state.inFlight.end() ? 0 : it->second;
    }

    AnalyticsConsent::Snapshot consent{true, 3};
    QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-04T10:00:00Z"), Qt::ISODate);
    AnalysisHealthTelemetry telemetry{[this] { return consent; }, [this] { return now; }};
};

TEST_F(AnalysisHealthTelemetryTest, SuccessesAndFailuresAreCountedPerOperation) {
    const auto batch = telemetry.begin(Operation::batch, 20);
    const auto coach = telemetry.begin(Operation::coach, 0);
    ASSERT_TRUE(batch && coach);
    EXPECT_EQ(batch->generation, 3u);
    EXPECT_EQ(inFlight(Operation::batch), 1);

    now = now.addSecs(5);
    telemetry.recordSuccess(batch, true);
    telemetry.recordFailure(coach, Failure::decode, true);
    const auto mentor = telemetry.begin(Operation::mentor, 1);
    telemetry.recordFailure(mentor, Failure::network, false);

    Counts expectedBatch;
    expectedBatch.attempts = 1;
    expectedBatch.inputs = 20;
    expectedBatch.completions = 1;
    expectedBatch.transportSuccesses = 1;
    EXPECT_EQ(counts(Operation::batch), expectedBatch);

    Counts expectedCoach;
    expectedCoach.attempts = 1;
    expectedCoach.transportSuccesses = 1;
    expectedCoach.failures = {{Failure::decode, 1}};
    EXPECT_EQ(counts(Operation::coach), expectedCoach);

    EXPECT_EQ(counts(Operation::mentor).failureCount(Failure::network), 1);
    EXPECT_EQ(counts(Operation::mentor).transportSuccesses, 0);
    EXPECT_EQ(counts(Operation::rollup), Counts{});

    const auto state = telemetry.state();
    EXPECT_EQ(state.lastSuccess.at(Operation::batch), now);
    EXPECT_EQ(state.lastSuccess.count(Operation::coach), 0u);
    for (Operation operation : {Operation::batch, Operation::mentor, Operation::coach})
        EXPECT_EQ(inFlight(operation), 0);
}

TEST_F(AnalysisHealthTelemetryTest, NothingIsCountedWithoutConsentAndAGrantStartsAfresh) {
    telemetry.begin(Operation::batch, 4);
    setConsent(false);
    EXPECT_FALSE(telemetry.begin(Operation::batch, 4).has_value());
    EXPECT_TRUE(telemetry.state().counts.empty());
    EXPECT_TRUE(telemetry.state().inFlight.empty());

    now = now.addSecs(600);
    setConsent(true);
    EXPECT_EQ(telemetry.state().windowStarted, now.addSecs(-600))
        << "the window starts at the first use after the grant";
    const auto attempt = telemetry.begin(Operation::batch, 2);
    ASSERT_TRUE(attempt.has_value());
    EXPECT_EQ(attempt->generation, consent.generation);
    EXPECT_EQ(counts(Operation::batch).attempts, 1);
    EXPECT_EQ(counts(Operation::batch).inputs, 2);
    EXPECT_EQ(telemetry.state().windowStarted, now);
    EXPECT_EQ(telemetry.state().generation, consent.generation);
}

TEST_F(AnalysisHealthTelemetryTest, AnAttemptOfAnEarlierGenerationChangesNothing) {
    const auto old = telemetry.begin(Operation::rollup, 3);
    setConsent(false);
    setConsent(true);
    const auto current = telemetry.begin(Operation::rollup, 1);

    telemetry.recordSuccess(old, true);
    telemetry.recordFailure(old, Failure::http, false);
    telemetry.recordSuccess(std::nullopt, true);

    Counts expected;
    expected.attempts = 1;
    expected.inputs = 1;
    EXPECT_EQ(counts(Operation::rollup), expected);
    EXPECT_EQ(inFlight(Operation::rollup), 1);

    telemetry.recordSuccess(current, false);
    EXPECT_EQ(inFlight(Operation::rollup), 0);
    EXPECT_EQ(counts(Operation::rollup).completions, 1);
}

TEST_F(AnalysisHealthTelemetryTest, CountsAreClampedAndSaturate) {
    telemetry.begin(Operation::batch, -5);
    EXPECT_EQ(counts(Operation::batch).inputs, 0);
    telemetry.begin(Operation::batch, 5'000'000'000);
    EXPECT_EQ(counts(Operation::batch).inputs, AnalysisHealthTelemetry::counterCap);
    telemetry.begin(Operation::batch, 7);
    EXPECT_EQ(counts(Operation::batch).inputs, AnalysisHealthTelemetry::counterCap);

    // Finishing one attempt more often than it began never takes the in-flight count below 0.
    const auto attempt = telemetry.begin(Operation::mentor, 1);
    telemetry.recordSuccess(attempt, true);
    telemetry.recordSuccess(attempt, true);
    EXPECT_EQ(inFlight(Operation::mentor), 0);
    EXPECT_EQ(counts(Operation::mentor).completions, 2);
}

} // namespace
