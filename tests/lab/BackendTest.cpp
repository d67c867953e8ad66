// The lab over the real store and the file-backed standard defaults.
#include "LabFixtures.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "lab/ThinkingLabState.h"
#include "store/Database.h"
#include "support/TempRoot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace LabFixtures;
using Kind = ThinkingLabState::Page::Kind;

namespace {

Config::Values withProjectKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.example");
    return values;
}

class LabBackendTest : public ::testing::Test {
protected:
    LabBackendTest() {
        db.setClockForTesting([this] { return now; });
        db.open();
    }

    // Scored, unassisted prompts one hour apart, ending an hour before now.
    void addScoredPrompts(int count) {
        for (int i = 0; i < count; ++i) {
            const QString ts = now.addSecs(-3600 * (count - i)).toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
            const std::int64_t id = db.insertPrompt(ts, "com.openai.chat", "a prompt", "a prompt", "none");
            ASSERT_TRUE(db.setTopDimension(id, "task_management", QStringLiteral("why"),
                                           QMap<QString, int>{{"information_management", 1 + i % 4},
                                                              {"task_management", 5},
                                                              {"breadth_of_approach", 2},
                                                              {"quantitative", i % 3}}));
        }
    }

    std::vector<RecordingAnalyticsClient::Call> labEvents() {
        analytics.waitUntilIdle();
        std::vector<RecordingAnalyticsClient::Call> out;
        for (const auto& c : client->captures())
            if (c.name == QLatin1String("thinking_lab_viewed"))
                out.push_back(c);
        return out;
    }

    ThinkingLabState newState() {
        return ThinkingLabState(
            UserDefaults::standard(), [this] { return now; }, QTimeZone::systemTimeZone());
    }

    TempRoot root;
    QDateTime now = utc("2025-03-14T16:00:00.000Z");
    Database db{root.path() + "/store.db"};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Config config{withProjectKey()};
    Analytics analytics{client, config};
};

} // namespace

TEST_F(LabBackendTest, FreezesTheStoreResumesAfterRelaunchAndForgets) {
    addScoredPrompts(12);
    analytics.configureIfConsented();
    ASSERT_TRUE(QFileInfo(UserDefaults::standard().filePath()).absolutePath().startsWith(root.path()))
        << "the standard domain lives in the test's folder";

    ThinkingLabState state = newState();
    const auto page = state.reload(db, analytics);
    EXPECT_EQ(page.kind, Kind::question);
    ASSERT_TRUE(state.round());
    EXPECT_EQ(state.round()->prompts.size(), 12);
    EXPECT_EQ(state.prompts().first().tm, 5);
    const auto events = labEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties.value("prompts"), 12);
    ASSERT_TRUE(state.commit(Step::mix, Answer::makeMix({{Lens::tm, 100}})).value_or(false))
        << "every prompt leads with Task";

    // As after a relaunch: the domain is read back from its file.
    UserDefaults::reloadSharedForTesting();
    addScoredPrompts(3);
    AnalyticsConsent::setGranted(false);
    ThinkingLabState relaunched = newState();
    const auto resumed = relaunched.reload(db, analytics);
    EXPECT_EQ(resumed.viewIndex, 1);
    EXPECT_EQ(relaunched.round()->prompts.size(), 12) << "the frozen prompts, not the 15 live ones";
    EXPECT_EQ(relaunched.livePrompts().size(), 15);
    EXPECT_EQ(relaunched.round(), state.round());
    EXPECT_EQ(labEvents().size(), 1u) << "no event without consent";
    AnalyticsConsent::setGranted(true);

    // Finish the round, then forget everything: the next round has no previous snapshot.
    for (int i = 1; i < 7; ++i) {
        relaunched.show(i);
        if (relaunched.render().kind == Kind::question)
            relaunched.commit(allSteps[std::size_t(i)], Answer::makeBand(StrengthBand::solid));
        else
            relaunched.skip(allSteps[std::size_t(i)]);
    }
    ASSERT_EQ(relaunched.show(7)->kind, Kind::finish);
    ASSERT_TRUE(ThinkingLabRound::loadSnapshot(UserDefaults::standard()));

    db.forgetEverything();
    EXPECT_FALSE(UserDefaults::standard().contains("pondrel.thinkingLab.round"));
    EXPECT_FALSE(UserDefaults::standard().contains("pondrel.thinkingLab.lastSnapshot"));
    addScoredPrompts(10);
    ThinkingLabState fresh = newState();
    EXPECT_EQ(fresh.reload(db, analytics).viewIndex, 0);
    ASSERT_TRUE(fresh.round());
    EXPECT_FALSE(fresh.round()->previousSnapshot);
    EXPECT_EQ(fresh.round()->prompts.size(), 10);
    EXPECT_EQ(labEvents().back().properties.value("prompts"), 10);
}

TEST_F(LabBackendTest, AClosedStoreShowsTheGate) {
    addScoredPrompts(12);
    ThinkingLabState state = newState();
    state.reload(db, analytics);
    const QByteArray stored = UserDefaults::standard().dataForKey("pondrel.thinkingLab.round").value_or("");
    db.close();
    const auto page = state.reload(db, analytics);
    EXPECT_EQ(page.kind, Kind::gate);
    EXPECT_EQ(page.meta, "You're at 0");
    EXPECT_EQ(UserDefaults::standard().dataForKey("pondrel.thinkingLab.round").value_or("<gone>"), stored);
}
