#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "telemetry/AnalysisHealthTelemetry.h"

#include <gtest/gtest.h>

namespace {

using Failure = AnalysisHealthTelemetry::Failure;
using Operation = AnalysisHealthTelemetry::Operation;

struct Sent {
    QVariantMap properties;
    quint64 generation = 0;
};

class AnalysisHealthSummary : public ::testing::Test {
protected:
    void setConsent(bool granted) { consent = {granted, consent.generation + 1}; }
    QStringList operations() const {
        QStringList names;
        for (const Sent& s : sent)
            names << s.properties.value("operation").toString();
        return names;
    }
    QVariant value(qsizetype index, const char* key) const { return sent.at(index).properties.value(key); }
    // Checks the counters of one summary: attempts, completions, transport successes, inputs, in flight.
    void expectCounts(qsizetype index, qint64 attempts, qint64 completions, qint64 transport, qint64 inputs,
                      qint64 inFlight) const {
        EXPECT_EQ(value(index, "attempt_count").toLongLong(), attempts);
        EXPECT_EQ(value(index, "completion_count").toLongLong(), completions);
        EXPECT_EQ(value(index, "transport_success_count").toLongLong(), transport);
        EXPECT_EQ(value(index, "input_count").toLongLong(), inputs);
        EXPECT_EQ(value(index, "in_flight_count").toLongLong(), inFlight);
    }

    AnalyticsConsent::Snapshot consent{true, 3};
    QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-04T10:00:00Z"), Qt::ISODate);
    std::vector<Sent> sent;
    std::function<void()> duringSink;
    std::shared_ptr<ManualClock> timers = std::make_shared<ManualClock>(now);
    AnalysisHealthTelemetry telemetry{[this] { return consent; }, [this] { return now; },
                                      [this](const QVariantMap& properties, quint64 generation) {
                                          sent.push_back({properties, generation});
                                          if (duringSink)
                                              duringSink();
                                      },
                                      timers};
};

TEST_F(AnalysisHealthSummary, OneSummaryPerOperationWithEveryPropertyInOperationOrder) {
    telemetry.flush(); // the window starts here
    const auto coach = telemetry.begin(Operation::coach, 0);
    const auto batch = telemetry.begin(Operation::batch, 12);
    const auto mentor = telemetry.begin(Operation::mentor, 1);
    telemetry.recordSuccess(batch, true);
    telemetry.recordFailure(coach, Failure::decode, true);
    telemetry.recordFailure(mentor, Failure::network, false);
    now = now.addSecs(300);
    telemetry.flush();

    ASSERT_EQ(operations(), (QStringList{"batch", "mentor", "coach"}));
    const QVariantMap expectedBatch{
        {"operation", "batch"},         {"window_seconds", 300},
        {"attempt_count", 1},           {"completion_count", 1},
        {"transport_success_count", 1}, {"input_count", 12},
        {"in_flight_count", 0},         {"last_success_age_bucket", "5m_to_1h"},
        {"failure_auth_count", 0},      {"failure_network_count", 0},
        {"failure_timeout_count", 0},   {"failure_http_count", 0},
        {"failure_decode_count", 0},
    };
    EXPECT_EQ(sent[0].properties.keys(), expectedBatch.keys());
    for (auto it = expectedBatch.cbegin(); it != expectedBatch.cend(); ++it)
        EXPECT_EQ(sent[0].properties.value(it.key()).toString(), it.value().toString())
            << it.key().toStdString();
    EXPECT_EQ(sent[0].generation, 3u);
    EXPECT_EQ(value(1, "failure_network_count").toLongLong(), 1);
    EXPECT_EQ(value(1, "last_success_age_bucket").toString(), "never");
    EXPECT_EQ(value(2, "failure_decode_count").toLongLong(), 1);
    expectCounts(2, 1, 0, 1, 0, 0);

    sent.clear();
    telemetry.flush();
    EXPECT_TRUE(sent.empty()) << "a window without activity sends nothing";
}

TEST_F(AnalysisHealthSummary, CallsInFlightAreReportedUntilTheyFinish) {
    const auto call = telemetry.begin(Operation::rollup, 7);
    telemetry.flush();
    ASSERT_EQ(operations(), QStringList{"rollup"});
    expectCounts(0, 1, 0, 0, 7, 1);

    sent.clear();
    telemetry.flush();
    ASSERT_EQ(operations(), QStringList{"rollup"});
    expectCounts(0, 0, 0, 0, 0, 1);

    sent.clear();
    telemetry.recordSuccess(call, true);
    telemetry.flush();
    ASSERT_EQ(operations(), QStringList{"rollup"});
    expectCounts(0, 0, 1, 1, 0, 0);

    sent.clear();
    telemetry.flush();
    EXPECT_TRUE(sent.empty());
}

TEST_F(AnalysisHealthSummary, WindowLengthAndSuccessAgeAreBucketed) {
    struct Case {
        const char* name;
        qint64 windowSeconds; // how long after the last flush the window closes
        qint64 successAge;    // how long before the close the last success was; -1: none
        qint64 reportedWindow;
        const char* bucket;
    };
    const std::vector<Case> cases{
        {"a short window, a fresh success", 60, 10, 60, "under_5m"},
        {"just under five minutes", 300, 299, 300, "under_5m"},
        {"five minutes", 300, 300, 300, "5m_to_1h"},
        {"twenty minutes", 1200, 1200, 1200, "5m_to_1h"},
        {"an hour", 3600, 3600, 3600, "1h_to_24h"},
        {"a day", 86400, 86400, 86400, "over_24h"},
        {"a window longer than a day", 90000, 90000, 86400, "over_24h"},
        {"the clock set back", -500, -500, 0, "under_5m"},
        {"no success yet", 60, -1, 60, "never"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setConsent(true); // fresh counters and no earlier success
        const QDateTime start = now;
        telemetry.flush();
        if (c.successAge >= 0 || std::string(c.name) == "the clock set back") {
            now = start.addSecs(c.windowSeconds - c.successAge);
            telemetry.recordSuccess(telemetry.begin(Operation::batch, 1), true);
        } else {
            telemetry.begin(Operation::batch, 1);
        }
        now = start.addSecs(c.windowSeconds);
        sent.clear();
        telemetry.flush();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(value(0, "window_seconds").toLongLong(), c.reportedWindow);
        EXPECT_EQ(value(0, "last_success_age_bucket").toString(), QString::fromLatin1(c.bucket));
        now = start.addSecs(100000);
    }
}

TEST_F(AnalysisHealthSummary, TheAgeKeepsGrowingAcrossWindowsWithoutSuccess) {
    telemetry.recordSuccess(telemetry.begin(Operation::mentor, 1), true);
    telemetry.begin(Operation::mentor, 1); // stays in flight, so every window reports mentor
    QStringList buckets;
    for (int minutes : {0, 20, 80, 24 * 60 + 1}) {
        now =
            QDateTime::fromString(QStringLiteral("2025-03-04T10:00:00Z"), Qt::ISODate).addSecs(minutes * 60);
        sent.clear();
        telemetry.flush();
        buckets << value(0, "last_success_age_bucket").toString();
    }
    EXPECT_EQ(buckets, (QStringList{"under_5m", "5m_to_1h", "1h_to_24h", "over_24h"}));
}

TEST_F(AnalysisHealthSummary, ConsentNoLongerCoveringAWindowDropsItsSummaries) {
    // Withdrawn before the close: nothing at all, and the counters are gone.
    telemetry.begin(Operation::batch, 1);
    setConsent(false);
    telemetry.flush();
    EXPECT_TRUE(sent.empty());
    setConsent(true);
    telemetry.flush();
    EXPECT_TRUE(sent.empty());

    // Withdrawn while the summaries are handed over: the rest of them is dropped.
    telemetry.begin(Operation::batch, 1);
    telemetry.begin(Operation::coach, 1);
    duringSink = [this] { setConsent(true); };
    telemetry.flush();
    EXPECT_EQ(operations(), QStringList{"batch"});
}

TEST_F(AnalysisHealthSummary, TheTimerFlushesEveryFiveMinutesOffTheMainThreadAndStopFlushesOnce) {
    telemetry.start();
    telemetry.start();
    EXPECT_EQ(timers->armedCount(), 1u);
    telemetry.begin(Operation::batch, 2);
    timers->advance(299);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.empty());
    timers->advance(1);
    ASSERT_TRUE(eventually([this] { return sent.size() == 1; }));
    telemetry.begin(Operation::coach, 1);
    timers->advance(300);
    ASSERT_TRUE(eventually([this] { return sent.size() == 3; })) << "batch still in flight, coach begun";

    telemetry.stop();
    EXPECT_EQ(timers->armedCount(), 0u);
    EXPECT_EQ(sent.size(), 5u) << "stop sends the window so far";
    timers->advance(600);
    QThread::msleep(20);
    EXPECT_EQ(sent.size(), 5u);
    telemetry.start();
    EXPECT_EQ(timers->armedCount(), 1u);
}

TEST(AnalysisHealthAnalyticsSink, SendsTheSummaryWithTheWindowsGeneration) {
    TempRoot root;
    Config config{[] {
        Config::Values values;
        values.analyticsProjectKey = QStringLiteral("phc_test");
        return values;
    }()};
    auto client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    analytics.configureIfConsented();
    const auto sink =
        AnalysisHealthTelemetry::analyticsSink(analytics, [] { return AnalyticsConsent::snapshot(); });
    const quint64 generation = AnalyticsConsent::snapshot().generation;
    sink(QVariantMap{{"operation", "batch"}}, generation);
    sink(QVariantMap{{"operation", "coach"}}, generation + 1); // a window of another consent epoch
    analytics.waitUntilIdle();
    EXPECT_EQ(client->capturedEvents(), QStringList{"analysis_health_summary"});
    EXPECT_EQ(client->captures().front().properties.value("operation").toString(), "batch");
}

} // namespace
