#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "support/TempRoot.h"
#include "telemetry/Funnel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

Config::Values withAnalyticsKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

class FunnelTest : public ::testing::Test {
protected:
    FunnelTest() {
        analytics.configureIfConsented();
        previous = Funnel::setEnvironment({&UserDefaults::standard(), &analytics});
    }
    ~FunnelTest() override {
        Funnel::setEnvironment(previous);
        analytics.waitUntilIdle();
    }

    std::vector<RecordingAnalyticsClient::Call> events() {
        analytics.waitUntilIdle();
        return client->captures();
    }
    QStringList eventNames() {
        analytics.waitUntilIdle();
        return client->capturedEvents();
    }

    TempRoot root;
    Config config{withAnalyticsKey()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    Funnel::Environment previous;
};

} // namespace

TEST_F(FunnelTest, OnceOnlyEventsAreSpentEvenWithoutConsent) {
    analytics.setOptedIn(false);
    Funnel::markCaptureVerifiedIfFirst();
    EXPECT_TRUE(UserDefaults::standard().boolForKey(Funnel::captureVerifiedFiredKey));
    analytics.setOptedIn(true);
    Funnel::markCaptureVerifiedIfFirst();
    EXPECT_FALSE(eventNames().contains("capture_verified"));

    Funnel::markCaptureEnabledIfFirst();
    Funnel::markCaptureEnabledIfFirst();
    EXPECT_EQ(eventNames().count("capture_enabled"), 1);
}

TEST_F(FunnelTest, TheFirstAnalysisIsAnnouncedOnceWithOrWithoutConsent) {
    std::vector<QVariantMap> posted;
    const auto token = NotificationCenter::shared().addObserver(
        Funnel::firstAnalysisLandedNotification, [&](const Notification& n) { posted.push_back(n.userInfo); });
    analytics.setOptedIn(false);
    Funnel::markFirstAnalysisIfFirst(12);
    Funnel::markFirstAnalysisIfFirst(13);
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().value("prompt_count").toLongLong(), 12);
    EXPECT_FALSE(eventNames().contains("first_analysis_landed"));

    analytics.setOptedIn(true);
    Funnel::clearActivationState();
    Funnel::markFirstAnalysisIfFirst(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted.size(), 2u);
    std::vector<RecordingAnalyticsClient::Call> sent;
    for (const auto& call : events())
        if (call.name == "first_analysis_landed")
            sent.push_back(call);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().properties.value("prompt_count").toLongLong(), 3);
    NotificationCenter::shared().removeObserver(token);
}

TEST_F(FunnelTest, EachHigherStreakMilestoneOncePerPractice) {
    for (qint64 milestone : {7, 7, 14, 7})
        Funnel::recordStreakMilestoneIfNew("verifyBeforeAct", milestone);
    Funnel::recordStreakMilestoneIfNew("breadthFirst", 7);
    QStringList sent;
    for (const auto& call : events())
        sent.append(call.properties.value("practice").toString() + "/" +
                    call.properties.value("streak_days").toString());
    EXPECT_EQ(sent, (QStringList{"verifyBeforeAct/7", "verifyBeforeAct/14", "breadthFirst/7"}));
    EXPECT_EQ(UserDefaults::standard().integerForKey("funnel.streakMilestone.verifyBeforeAct"), 14);
}

TEST_F(FunnelTest, ForgettingEverythingLetsActivationBeReportedAgain) {
    UserDefaults& defaults = UserDefaults::standard();
    Funnel::markCaptureEnabledIfFirst();
    Funnel::recordStreakMilestoneIfNew("informationGathering", 30);

    Funnel::clearActivationState();
    EXPECT_FALSE(defaults.contains("funnel.streakMilestone.informationGathering"));

    Funnel::markCaptureEnabledIfFirst();
    Funnel::recordStreakMilestoneIfNew("informationGathering", 30);
    EXPECT_EQ(eventNames(), (QStringList{"capture_enabled", "streak_milestone_reached", "capture_enabled",
                                         "streak_milestone_reached"}));
}

TEST_F(FunnelTest, TheSignInScreenIsReportedOncePerModeAndNeverToAReturningUser) {
    Funnel::LoginScreenExposureTracker tracker;
    tracker.screenShown("sign_in", false);
    tracker.screenShown("sign_in", false);
    tracker.screenShown("sign_up", false);
    Funnel::LoginScreenExposureTracker returning;
    returning.screenShown("sign_up", true);
    QStringList modes;
    for (const auto& call : events())
        modes.append(call.properties.value("mode").toString());
    EXPECT_EQ(modes, (QStringList{"sign_in", "sign_up"}));
}

TEST_F(FunnelTest, EventProperties) {
    Funnel::glyphReadoutShown("quantitative", false, std::nullopt);
    Funnel::glyphReadoutShown("task_management", true, QStringLiteral("personal_best"));
    Funnel::glyphWallOpened(std::nullopt, false, "unified_card");
    Funnel::markCaptureVerifiedIfFirst();
    const auto sent = events();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_FALSE(sent[0].properties.contains("win_reason"));
    EXPECT_EQ(sent[1].properties.value("win_reason").toString(), "personal_best");
    EXPECT_FALSE(sent[2].properties.contains("measure"));
    EXPECT_EQ(sent[3].personProperties.value("capture_state").toString(), "verified");
}

TEST(FunnelMilestonePropertiesTest, EachKindCarriesItsOwnValues) {
    struct Row {
        MilestoneKind kind;
        QVariantMap expected;
    };
    const QVariantMap common{{"milestone_id", "m-1"}, {"detected_date", "2026-03-01"}};
    const auto with = [&](QVariantMap extra) {
        QVariantMap all = common;
        all.insert(extra);
        return all;
    };
    const std::vector<Row> rows{
        {MilestoneKind::firstPatternHit("Order from chaos"),
         with({{"milestone_kind", "first_pattern_hit"}, {"pattern_label", "Order from chaos"}})},
        {MilestoneKind::personalBest(9, 7), with({{"milestone_kind", "personal_best"}, {"count", 9}, {"previous_best", 7}})},
        {MilestoneKind::anniversary(30, QDateTime::currentDateTimeUtc()),
         with({{"milestone_kind", "anniversary"}, {"days", 30}})},
        {MilestoneKind::totalPrompts(100),
         with({{"milestone_kind", "total_prompts"}, {"threshold", 100}, {"prompt_milestone", true}})},
    };
    for (const Row& row : rows) {
        const QVariantMap actual = Funnel::milestoneProperties(row.kind, "m-1", "2026-03-01");
        EXPECT_EQ(actual.keys(), row.expected.keys());
        for (auto it = row.expected.cbegin(); it != row.expected.cend(); ++it)
            EXPECT_EQ(actual.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    }
}
