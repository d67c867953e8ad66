#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QPromise>
#include <gtest/gtest.h>

namespace {

using Outcome = AppHealthTelemetry::RefreshOutcome;

struct Tracked {
    QString event;
    QVariantMap properties;
    quint64 generation = 0;
};

class AppHealthSnapshot : public ::testing::Test {
protected:
    ~AppHealthSnapshot() override { QCoreApplication::processEvents(); }

    void setConsent(bool granted) { consent = {granted, consent.generation + 1}; }
    // A provider that answers at once with `state`.
    AppHealthTelemetry::SnapshotProvider provider() {
        return [this] {
            ++providerCalls;
            return QtFuture::makeReadyFuture(state);
        };
    }
    void start(const QString& version = "1.4.0", const QString& build = "120", bool timer = false) {
        telemetry.start(version, build, true, timer, provider());
    }
    // Delivers the queued snapshots.
    void deliver() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QVariantMap last() const { return tracked.empty() ? QVariantMap() : tracked.back().properties; }

    UserDefaults defaults;
    AnalyticsConsent::Snapshot consent{true, 7};
    QVariantMap state{{"signed_in", true}, {"database_open", true}};
    int providerCalls = 0;
    std::vector<Tracked> tracked;
    std::shared_ptr<ManualClock> timers =
        std::make_shared<ManualClock>(QDateTime::fromString("2025-03-14T10:00:00Z", Qt::ISODate));
    AppHealthTelemetry telemetry{
        defaults, [this] { return consent; },
        [this](const QString& event, const QVariantMap& properties, quint64 generation) {
            tracked.push_back({event, properties, generation});
        },
        timers};
};

TEST_F(AppHealthSnapshot, TheLaunchContextComparesThisLaunchWithThePreviousOne) {
    struct Case {
        const char* name;
        std::optional<QString> previousVersion;
        std::optional<QString> previousBuild;
        QString version;
        QString build;
        QString transition;
        bool previousKnown;
        QString storedVersion;
    };
    const std::vector<Case> cases{
        {"first launch", std::nullopt, std::nullopt, "1.4.0", "120", "first_observed", false, "1.4.0"},
        {"same version and build", "1.4.0", "120", "1.4.0", "120", "same", true, "1.4.0"},
        {"a new build of the same version", "1.4.0", "119", "1.4.0", "120", "changed", true, "1.4.0"},
        {"a new version", "1.3.2", "120", "1.4.0", "120", "changed", true, "1.4.0"},
        {"a previous version without a build", "1.4.0", std::nullopt, "1.4.0", "120", "changed", true,
         "1.4.0"},
        {"a version with letters", std::nullopt, std::nullopt, "1.4.0-beta", "120", "first_observed", false,
         "unknown"},
        {"a version with spaces", std::nullopt, std::nullopt, "1 4", "120", "first_observed", false,
         "unknown"},
        {"an empty version", std::nullopt, std::nullopt, "", "120", "first_observed", false, "unknown"},
        {"41 digits", std::nullopt, std::nullopt, QString(41, '1'), "120", "first_observed", false,
         "unknown"},
        {"40 digits", std::nullopt, std::nullopt, QString(40, '1'), "120", "first_observed", false,
         QString(40, '1')},
        {"a stored unknown from last time", "unknown", "120", "1.4.0", "120", "first_observed", false,
         "1.4.0"},
        {"a trailing dot", std::nullopt, std::nullopt, "1.4.", "120", "first_observed", false, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.removePersistentDomain();
        tracked.clear();
        if (c.previousVersion)
            defaults.set("diagnostics.previousLaunchVersion", *c.previousVersion);
        if (c.previousBuild)
            defaults.set("diagnostics.previousLaunchBuild", *c.previousBuild);
        start(c.version, c.build);
        deliver();
        ASSERT_EQ(tracked.size(), 1u);
        const QVariantMap p = last();
        EXPECT_EQ(tracked.back().event, "app_health_snapshot");
        EXPECT_EQ(tracked.back().generation, consent.generation);
        EXPECT_EQ(p.value("reason").toString(), "startup");
        EXPECT_TRUE(p.value("launch_context_available").toBool());
        EXPECT_EQ(p.value("version_transition").toString(), c.transition);
        EXPECT_EQ(p.value("previous_version_known").toBool(), c.previousKnown);
        EXPECT_EQ(p.contains("previous_app_version"), c.previousKnown);
        EXPECT_TRUE(p.value("database_existed_at_launch").toBool());
        EXPECT_EQ(defaults.stringForKey("diagnostics.previousLaunchVersion"), c.storedVersion);
        EXPECT_TRUE(p.value("signed_in").toBool()) << "the provider's state is merged";
        telemetry.stop();
    }
}

TEST_F(AppHealthSnapshot, RefreshOutcomesAreCountedPerSnapshotUnderTheCurrentConsentOnly) {
    start();
    deliver();
    telemetry.recordAuthRefresh(Outcome::succeeded, std::nullopt);
    telemetry.recordAuthRefresh(Outcome::succeeded, consent);
    telemetry.recordAuthRefresh(Outcome::rejected, AnalyticsConsent::Snapshot{true, consent.generation - 1});
    telemetry.recordAuthRefresh(Outcome::timeout, AnalyticsConsent::Snapshot{false, consent.generation});
    for (int i = 0; i < 1'000'001; ++i)
        telemetry.recordAuthRefresh(Outcome::otherHTTP, std::nullopt);
    telemetry.emitSnapshot("state_change");
    telemetry.emitSnapshot("state_change");
    deliver();
    ASSERT_EQ(tracked.size(), 3u);
    const QVariantMap& first = tracked[1].properties;
    EXPECT_EQ(first.value("reason").toString(), "state_change");
    EXPECT_EQ(first.value("auth_refresh_succeeded").toLongLong(), 2);
    EXPECT_EQ(first.value("auth_refresh_rejected").toLongLong(), 0);
    EXPECT_EQ(first.value("auth_refresh_timeout").toLongLong(), 0);
    EXPECT_EQ(first.value("auth_refresh_other_http").toLongLong(), 1'000'000);
    for (const char* key :
         {"auth_refresh_succeeded", "auth_refresh_rejected", "auth_refresh_network", "auth_refresh_timeout",
          "auth_refresh_other_http", "auth_refresh_invalid_response"})
        EXPECT_EQ(tracked[2].properties.value(key).toLongLong(), 0) << key;

    setConsent(false);
    telemetry.recordAuthRefresh(Outcome::network, std::nullopt);
    setConsent(true);
    EXPECT_EQ(telemetry.authRefreshCount(Outcome::network), 0);
}

TEST_F(AppHealthSnapshot, WithConsentWithdrawnAtLaunchThereIsNoContextForTheWholeRun) {
    defaults.set("diagnostics.previousLaunchVersion", "1.3.0");
    defaults.set("diagnostics.previousLaunchBuild", "100");
    setConsent(false);
    start();
    deliver();
    EXPECT_TRUE(tracked.empty());
    EXPECT_FALSE(defaults.contains("diagnostics.previousLaunchVersion"));
    EXPECT_FALSE(defaults.contains("diagnostics.previousLaunchBuild"));

    setConsent(true);
    telemetry.emitSnapshot("state_change");
    deliver();
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_FALSE(last().value("launch_context_available").toBool());
    EXPECT_FALSE(last().contains("version_transition"));
    EXPECT_FALSE(last().contains("previous_version_known"));
}

TEST_F(AppHealthSnapshot, AConsentChangeDiscardsTheLaunchContext) {
    start();
    deliver();
    setConsent(false);
    setConsent(true);
    telemetry.emitSnapshot("state_change");
    deliver();
    ASSERT_EQ(tracked.size(), 2u);
    EXPECT_FALSE(last().value("launch_context_available").toBool());
    EXPECT_FALSE(defaults.contains("diagnostics.previousLaunchVersion"))
        << "the next launch sees no previous version";
}

TEST_F(AppHealthSnapshot, ASnapshotWaitingForItsProviderIsDroppedByStopAndByAConsentChange) {
    QPromise<QVariantMap> promise;
    telemetry.start("1.4.0", "120", true, false, [&] { return promise.future(); });
    deliver();
    telemetry.stop();
    promise.start();
    promise.addResult(state);
    promise.finish();
    deliver();
    EXPECT_TRUE(tracked.empty());
    telemetry.emitSnapshot("state_change");
    deliver();
    EXPECT_TRUE(tracked.empty()) << "emit after stop sends nothing";

    QPromise<QVariantMap> second;
    telemetry.start("1.4.0", "120", true, false, [&] { return second.future(); });
    deliver();
    setConsent(true); // a new generation before the provider answers
    second.start();
    second.addResult(state);
    second.finish();
    deliver();
    EXPECT_TRUE(tracked.empty());
}

TEST_F(AppHealthSnapshot, TheProvidersKeysWinAndStartTwiceGivesOneStartupAndOneTimer) {
    state.insert("reason", "provider says");
    telemetry.start("1.4.0", "120", true, true, provider());
    telemetry.start("1.4.0", "120", true, true, provider());
    deliver();
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(last().value("reason").toString(), "provider says");
    EXPECT_EQ(timers->armedCount(), 1u);

    state.remove("reason");
    timers->advance(300);
    deliver();
    ASSERT_EQ(tracked.size(), 2u);
    EXPECT_EQ(last().value("reason").toString(), "periodic");
    telemetry.stop();
    EXPECT_EQ(timers->armedCount(), 0u);
    timers->advance(600);
    deliver();
    EXPECT_EQ(tracked.size(), 2u);
}

TEST_F(AppHealthSnapshot, EmitBeforeStartSendsNothingButAdoptsTheConsent) {
    telemetry.emitSnapshot("state_change");
    deliver();
    EXPECT_TRUE(tracked.empty());
    EXPECT_EQ(providerCalls, 0);
    telemetry.recordAuthRefresh(Outcome::succeeded, consent);
    EXPECT_EQ(telemetry.authRefreshCount(Outcome::succeeded), 1);
}

TEST(AppHealthAnalyticsTrack, SendsTheSnapshotUnderItsGenerationOnly) {
    TempRoot root;
    Config config{[] {
        Config::Values values;
        values.analyticsProjectKey = QStringLiteral("phc_test");
        return values;
    }()};
    auto client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    analytics.configureIfConsented();
    const auto track =
        AppHealthTelemetry::analyticsTrack(analytics, [] { return AnalyticsConsent::snapshot(); });
    const quint64 generation = AnalyticsConsent::snapshot().generation;
    track("app_health_snapshot", {{"reason", "startup"}}, generation);
    track("app_health_snapshot", {{"reason", "periodic"}}, generation + 1);
    analytics.waitUntilIdle();
    ASSERT_EQ(client->capturedEvents(), QStringList{"app_health_snapshot"});
    EXPECT_EQ(client->captures().front().properties.value("reason").toString(), "startup");
}

} // namespace
