// The recap assembler: one viewed event per page it builds, and a page even without consent.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/reports/RecapAssembler.h"

#include <gtest/gtest.h>

namespace {

Config::Values withAnalyticsKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

class RecapAssemblerTest : public UiTest {
protected:
    std::vector<RecordingAnalyticsClient::Call> viewed() {
        analytics.waitUntilIdle();
        std::vector<RecordingAnalyticsClient::Call> found;
        for (const auto& call : client->captures())
            if (call.name.endsWith(QStringLiteral("_recap_viewed")))
                found.push_back(call);
        return found;
    }

    TempRoot root;
    Config config{withAnalyticsKey()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
};

TEST_F(RecapAssemblerTest, EachDailyPageRecordsOneViewedEventWithoutProperties) {
    analytics.setOptedIn(true);
    RecapInsights::Daily day;
    day.headerTitle = QStringLiteral("Today");
    int shares = 0;
    for (int visit = 1; visit <= 2; ++visit) {
        std::unique_ptr<QWidget> page = RecapAssembler::dailyView(
            day, [&] { ++shares; }, analytics);
        auto* daily = dynamic_cast<DailyRecapScrollView*>(page.get());
        ASSERT_NE(daily, nullptr);
        const auto events = viewed();
        ASSERT_EQ(events.size(), std::size_t(visit));
        EXPECT_EQ(events.back().name, "daily_recap_viewed");
        EXPECT_FALSE(events.back().properties.contains(QStringLiteral("variant")))
            << "no properties of its own";
        EXPECT_TRUE(events.back().personProperties.isEmpty());
        daily->shareTapped();
    }
    EXPECT_EQ(shares, 2) << "the share action is the caller's, passed through";
}

TEST_F(RecapAssemblerTest, WithConsentWithdrawnThePageIsBuiltAndNothingIsSent) {
    analytics.setOptedIn(false);
    std::unique_ptr<QWidget> page = RecapAssembler::dailyView(RecapInsights::Daily{}, {}, analytics);
    EXPECT_NE(dynamic_cast<DailyRecapScrollView*>(page.get()), nullptr);
    EXPECT_TRUE(viewed().empty());
}

} // namespace
