#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/CancellationError.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/ScoringActivity.h"
#include "core/UpdateIdleInstaller.h"
#include "core/UserPresence.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

const QDateTime t0 = QDateTime::fromString(QStringLiteral("2026-06-18T10:00:00Z"), Qt::ISODate);

class UpdateIdleInstallerTest : public ::testing::Test {
protected:
    UpdateIdleInstallerTest() {
        analytics.configureIfConsented();
        ScoringActivity::setUptimeSource([this] { return uptime; });
        UpdateIdleInstaller::Dependencies d;
        d.config = &config;
        d.defaults = &defaults;
        d.analytics = &analytics;
        d.currentSignals = [this] { return now; };
        d.automaticInstallEnabled = [this] { return automatic; };
        installer = std::make_unique<UpdateIdleInstaller>(d);
        installer->install = [this](const QString& reason) { installs.append(reason); };
    }
    ~UpdateIdleInstallerTest() override {
        ScoringActivity::clearInstallReservation();
        ScoringActivity::setUptimeSource({});
        analytics.waitUntilIdle();
    }

    void stage(const QDateTime& at) { UpdateIdleInstaller::noteStaged("2.0", at, defaults); }

    static Config::Values values() {
        Config::Values v = Config::Values::compiledDefaults();
        v.analyticsProjectKey = "key";
        v.analyticsHost = "https://insights.invalid";
        return v;
    }

    TempRoot root;
    Config config{values()};
    UserDefaults defaults;
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    UpdateIdleInstaller::Signals now;
    bool automatic = true;
    double uptime = 1000;
    std::unique_ptr<UpdateIdleInstaller> installer;
    QStringList installs;
};

} // namespace

TEST_F(UpdateIdleInstallerTest, TheReasonFollowsWhereAndHowLongTheUserIsAway) {
    struct Row {
        const char* name;
        UpdateIdleInstaller::Signals state;
        qint64 stagedDaysAgo;
        QString reason; // empty: no attempt
    };
    const std::vector<Row> rows{
        {"idle 300 s elsewhere", {false, false, false, 300}, 0, "idle"},
        {"idle 299 s elsewhere", {false, false, false, 299}, 0, ""},
        {"idle 300 s in front of an AI app", {false, true, false, 300}, 0, ""},
        {"idle 1800 s in front of an AI app", {false, true, false, 1800}, 0, "idle_long"},
        {"staged 7 days, idle 300 s in front of an AI app", {false, true, false, 300}, 7, "staged_stale"},
        {"locked with no idle time", {true, true, false, 0}, 0, "screen_locked"},
        {"scoring in flight", {true, false, true, 5000}, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        installs.clear();
        UpdateIdleInstaller::clearStaged(defaults);
        ScoringActivity::clearInstallReservation();
        stage(t0.addDays(-row.stagedDaysAgo));
        now = row.state;
        installer->tick(t0);
        EXPECT_EQ(installs, row.reason.isEmpty() ? QStringList() : QStringList{row.reason});
        EXPECT_EQ(defaults.contains(UpdateIdleInstaller::lastAttemptAtKey), !row.reason.isEmpty());
    }
}

TEST_F(UpdateIdleInstallerTest, AnAttemptWaitsSixHoursAndHoldsScoringBackForAMinute) {
    stage(t0);
    now = {true, false, false, 0};
    installer->tick(t0);
    ASSERT_EQ(installs, QStringList{"screen_locked"});
    EXPECT_THROW(ScoringActivity::begin(), CancellationError);
    uptime += 61;
    EXPECT_NO_THROW(ScoringActivity::Scope scope);

    installer->tick(t0.addSecs(120));
    installer->tick(t0.addSecs(21'599));
    EXPECT_EQ(installs.size(), 1);
    installer->tick(t0.addSecs(21'600));
    EXPECT_EQ(installs.size(), 2);

    analytics.waitUntilIdle();
    const auto events = client->captures();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().name, "update_idle_install");
    EXPECT_EQ(events.front().properties.value("reason").toString(), "screen_locked");
    EXPECT_EQ(events.front().properties.value("staged_age_days").toLongLong(), 0);
}

TEST_F(UpdateIdleInstallerTest, OffSwitchesAndNothingStaged) {
    now = {true, false, false, 0};
    installer->start();
    EXPECT_TRUE(installer->isWatching());
    installer->tick(t0); // nothing staged: the watch ends
    EXPECT_FALSE(installer->isWatching());
    stage(t0);
    automatic = false;
    installer->tick(t0);
    Config::Values off = values();
    off.updateIdleInstallEnabled = false;
    Config disabled(off);
    UpdateIdleInstaller::Dependencies d;
    d.config = &disabled;
    d.defaults = &defaults;
    d.analytics = &analytics;
    d.currentSignals = [this] { return now; };
    UpdateIdleInstaller other(d);
    other.install = [this](const QString& reason) { installs.append(reason); };
    other.tick(t0);
    EXPECT_TRUE(installs.isEmpty());
}

TEST_F(UpdateIdleInstallerTest, StagingKeepsTheFirstTimeOfAVersion) {
    stage(t0);
    defaults.set(UpdateIdleInstaller::lastAttemptAtKey, t0);
    stage(t0.addDays(3));
    EXPECT_EQ(defaults.dateForKey(UpdateIdleInstaller::stagedAtKey), t0);
    EXPECT_TRUE(defaults.contains(UpdateIdleInstaller::lastAttemptAtKey));
    UpdateIdleInstaller::noteStaged("3.0", t0.addDays(3), defaults);
    EXPECT_EQ(defaults.dateForKey(UpdateIdleInstaller::stagedAtKey), t0.addDays(3));
    EXPECT_FALSE(defaults.contains(UpdateIdleInstaller::lastAttemptAtKey));

    EXPECT_EQ(UpdateIdleInstaller::stagedAgeDays(t0.addDays(3).addSecs(23 * 3600), defaults), 0);
    EXPECT_EQ(UpdateIdleInstaller::stagedAgeDays(t0.addDays(4), defaults), 1);
    EXPECT_EQ(UpdateIdleInstaller::stagedAgeDays(t0, defaults), 0); // never negative
    UpdateIdleInstaller::clearIfInstalled("2.0", defaults);
    EXPECT_TRUE(defaults.contains(UpdateIdleInstaller::stagedVersionKey));
    UpdateIdleInstaller::clearIfInstalled("3.0", defaults);
    EXPECT_FALSE(UpdateIdleInstaller::stagedAgeDays(t0, defaults));
}

TEST(UserPresenceTest, LockAndIdleTimeDecidePresence) {
    struct Row {
        std::optional<bool> locked;
        std::optional<double> idle;
        bool present;
    };
    const std::vector<Row> rows{{false, 0, true},          {true, 0, false},  {false, 119.9, true},
                                {false, 120, false},       {std::nullopt, std::nullopt, true},
                                {std::nullopt, 500, false}, {false, std::nullopt, true}};
    for (const Row& row : rows) {
        UserPresence::setSources({[&] { return row.locked; }, [&] { return row.idle; }});
        EXPECT_EQ(UserPresence::isPresent(), row.present);
    }
    UserPresence::setSources({});
    EXPECT_TRUE(UserPresence::isPresent());
    EXPECT_EQ(UserPresence::idleSeconds(), 0);
}
