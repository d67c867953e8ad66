// The decision table names only the fields each row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "telemetry/Funnel.h"
#include "transcript/CaptureWatchdog.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct Event {
    QString name;
    QVariantMap properties;
    std::optional<QVariantMap> person;
    quint64 generation;
};

Config::Values withAnalyticsKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

class CaptureWatchdogTest : public ::testing::Test {
protected:
    CaptureWatchdogTest() {
        analytics.configureIfConsented();
        previousFunnel = Funnel::setEnvironment({&defaults, &analytics});
    }
    ~CaptureWatchdogTest() override {
        Funnel::setEnvironment(previousFunnel);
        analytics.waitUntilIdle();
    }

    CaptureWatchdog::Environment environment() {
        CaptureWatchdog::Environment env;
        env.defaults = &defaults;
        env.consent = [this] { return AnalyticsConsent::Snapshot{granted, 41}; };
        env.track = [this](const QString& name, const QVariantMap& properties,
                           const std::optional<QVariantMap>& person, quint64 generation) {
            events.push_back({name, properties, person, generation});
        };
        env.trusted = [this] { return trusted; };
        env.paused = [this](const QDateTime&) { return paused; };
        env.now = [this] { return clock; };
        env.post = [this](const CaptureWatchdog::Notice& notice) { notices.push_back(notice); };
        return env;
    }

    QDateTime days(double n) const { return start.addMSecs(qint64(n * 86'400'000)); }
    QStringList eventNames() const {
        QStringList names;
        for (const Event& e : events)
            names << e.name;
        return names;
    }
    QStringList shownKinds() {
        analytics.waitUntilIdle();
        QStringList kinds;
        for (const auto& call : client->captures())
            if (call.name == QLatin1String("notification_shown"))
                kinds << call.properties.value("kind").toString();
        return kinds;
    }
    // The enabled, trusted, unverified install whose observation started at `start`.
    void enabledInstall() {
        defaults.set(Funnel::captureEnabledFiredKey, true);
        defaults.set(CaptureWatchdog::observationStartKey, start);
    }

    TempRoot root;
    UserDefaults defaults;
    Config config{withAnalyticsKey()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    Funnel::Environment previousFunnel;

    bool granted = true;
    bool trusted = true;
    bool paused = false;
    const QDateTime start = QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    QDateTime clock = start;
    std::vector<Event> events;
    std::vector<CaptureWatchdog::Notice> notices;
};

} // namespace

TEST_F(CaptureWatchdogTest, SilentCaptureDecisions) {
    struct Row {
        const char* name;
        bool paused = false;
        bool trusted = true;
        bool enabled = true;
        bool verified = false;
        std::optional<double> start = 0; // days after the reference instant
        std::optional<double> client;
        std::optional<double> composer;
        std::optional<double> draft;
        double now = 4;
        const char* silentClass = nullptr; // null: not silent
        bool stateChecked = false;
    };
    const char* surfaceBody = "Check that the AI apps you use are in Pondrel's capture list.";
    const char* setupBody = "Open Pondrel to check your capture setup.";
    const std::vector<Row> rows{
        {.name = "no client ever seen", .silentClass = "surface_gap"},
        {.name = "client an hour ago, no composer", .client = 4 - 1.0 / 24, .silentClass = "no_composer"},
        {.name = "composer seen before the start only",
         .client = 3.9,
         .composer = -1,
         .silentClass = "no_composer"},
        {.name = "composer since the start, no draft",
         .client = 3.9,
         .composer = 1,
         .silentClass = "no_text"},
        {.name = "draft older than the start",
         .client = 3.9,
         .composer = 1,
         .draft = -2,
         .silentClass = "no_text"},
        {.name = "client 15 days ago",
         .start = -20,
         .client = -11,
         .composer = -5,
         .silentClass = "surface_gap"},
        {.name = "client exactly 14 days ago",
         .start = -20,
         .client = -10,
         .composer = -5,
         .silentClass = "no_text"},
        {.name = "draft since the start", .client = 3.9, .composer = 1, .draft = 2},
        {.name = "paused", .paused = true},
        {.name = "not trusted", .trusted = false},
        {.name = "never enabled", .enabled = false},
        {.name = "already verified", .verified = true},
        {.name = "no observation start", .start = std::nullopt},
        {.name = "within three days", .now = 2.9},
        {.name = "clock behind the start", .now = -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.removePersistentDomain();
        events.clear();
        notices.clear();
        paused = row.paused;
        trusted = row.trusted;
        defaults.set(Funnel::captureEnabledFiredKey, row.enabled);
        defaults.set(Funnel::captureVerifiedFiredKey, row.verified);
        const std::pair<const std::optional<double>*, QString> dates[] = {
            {&row.start, CaptureWatchdog::observationStartKey},
            {&row.client, CaptureWatchdog::lastClientObservedKey},
            {&row.composer, CaptureWatchdog::lastComposerObservedKey},
            {&row.draft, CaptureWatchdog::lastDraftObservedKey},
        };
        for (const auto& [offset, key] : dates)
            if (*offset)
                defaults.set(key, days(**offset));

        CaptureWatchdog watchdog(environment());
        watchdog.evaluateSilentCapture(days(row.now));
        if (!row.silentClass) {
            EXPECT_TRUE(events.empty()) << eventNames().join(',').toStdString();
            EXPECT_TRUE(notices.empty());
            EXPECT_FALSE(defaults.contains(CaptureWatchdog::silentLastReportedKey));
            continue;
        }
        ASSERT_EQ(eventNames(), QStringList({"capture_state_checked", "capture_silent"}));
        EXPECT_EQ(events[0].properties.value("state").toString(), QStringLiteral("trusted_no_text"));
        EXPECT_EQ(events[0].person->value("capture_state").toString(), QStringLiteral("trusted_no_text"));
        EXPECT_EQ(events[1].properties.value("class").toString(), QString::fromLatin1(row.silentClass));
        EXPECT_EQ(events[1].properties.value("days_observed").toLongLong(), qint64(row.now - *row.start));
        EXPECT_FALSE(events[1].person.has_value());
        EXPECT_EQ(events[1].generation, 41u);
        ASSERT_EQ(notices.size(), 1u);
        const auto& notice = notices[0];
        EXPECT_TRUE(notice.identifier.startsWith("pondrel.capturesilent."))
            << notice.identifier.toStdString();
        EXPECT_EQ(notice.title, QStringLiteral("Pondrel hasn't seen any prompts yet."));
        EXPECT_EQ(notice.body,
                  QString::fromUtf8(QLatin1String(row.silentClass) == QLatin1String("surface_gap")
                                        ? surfaceBody
                                        : setupBody));
        EXPECT_EQ(notice.userInfo,
                  (QVariantMap{{"action", "open_capture_settings"}, {"notif_kind", "capture_silent"}}));
        EXPECT_EQ(defaults.dateForKey(CaptureWatchdog::silentLastReportedKey), days(row.now));
    }
}

TEST_F(CaptureWatchdogTest, SilenceIsReportedAgainOnlyAfterSevenDays) {
    enabledInstall();
    CaptureWatchdog watchdog(environment());
    const std::vector<std::pair<double, bool>> checks{
        {4, true}, {4.25, false}, {10.9, false}, {11, true}, {11.25, false},
    };
    for (const auto& [day, reported] : checks) {
        SCOPED_TRACE(day);
        events.clear();
        watchdog.evaluateSilentCapture(days(day));
        EXPECT_EQ(eventNames().contains("capture_silent"), reported);
        EXPECT_EQ(eventNames().count("capture_state_checked"), 1);
    }
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(shownKinds(), QStringList({"capture_silent", "capture_silent"}));

    // A clock set back before the last report counts as within the seven days.
    events.clear();
    watchdog.evaluateSilentCapture(days(5));
    EXPECT_FALSE(eventNames().contains("capture_silent"));
}

TEST_F(CaptureWatchdogTest, ColdStarts) {
    struct Row {
        const char* name;
        bool trusted;
        bool enabled;
        bool verified;
        bool lossReported;
        QStringList events;
        const char* state; // of the first event
        bool notified;
    };
    const std::vector<Row> rows{
        {"trusted, unverified", true, true, false, true, {"capture_state_checked"}, "unverified", false},
        {"trusted, verified", true, true, true, false, {"capture_state_checked"}, "verified", false},
        {"trusted, never enabled", true, false, false, false, {"capture_state_checked"}, "unverified", false},
        {"grant lost while closed", false, true, false, false, {"capture_grant_lost"}, "revoked", true},
        {"loss already reported", false, true, false, true, {}, nullptr, false},
        {"not trusted, never enabled", false, false, false, false, {}, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.removePersistentDomain();
        events.clear();
        notices.clear();
        trusted = row.trusted;
        defaults.set(Funnel::captureEnabledFiredKey, row.enabled);
        defaults.set(Funnel::captureVerifiedFiredKey, row.verified);
        defaults.set(CaptureWatchdog::grantLostReportedKey, row.lossReported);
        CaptureWatchdog watchdog(environment());
        watchdog.recordColdStart(row.trusted);
        EXPECT_EQ(defaults.dateForKey(CaptureWatchdog::observationStartKey), clock);
        EXPECT_EQ(eventNames(), row.events);
        if (row.state) {
            EXPECT_EQ(events[0].person->value("capture_state").toString(), QString::fromLatin1(row.state));
        }
        if (row.trusted) {
            EXPECT_FALSE(defaults.boolForKey(CaptureWatchdog::grantLostReportedKey));
        } else if (row.enabled) {
            EXPECT_TRUE(defaults.boolForKey(CaptureWatchdog::grantLostReportedKey));
        }
        ASSERT_EQ(notices.size(), row.notified ? 1u : 0u);
        if (row.notified) {
            EXPECT_EQ(events[0].properties.value("at").toString(), QStringLiteral("launch"));
            EXPECT_TRUE(notices[0].identifier.startsWith("pondrel.capturestalled."));
            EXPECT_EQ(notices[0].title, QStringLiteral("Pondrel stopped seeing your prompts."));
            EXPECT_EQ(notices[0].body,
                      QStringLiteral("Re-enable Accessibility to pick your thinking back up."));
            EXPECT_EQ(notices[0].userInfo,
                      (QVariantMap{{"action", "open_accessibility"}, {"notif_kind", "capture_stalled"}}));
            EXPECT_TRUE(defaults.boolForKey(CaptureWatchdog::stalledPostedKey));
        }
    }
}

TEST_F(CaptureWatchdogTest, ObservationStartsOnceAndTheStalledNoticeWaitsForTheShell) {
    defaults.set(Funnel::captureEnabledFiredKey, true);
    CaptureWatchdog watchdog(environment());
    watchdog.recordColdStart(false);
    const QDateTime first = clock;
    clock = clock.addDays(2);
    watchdog.recordColdStart(true); // trust is back: the loss may be reported again
    clock = clock.addDays(1);
    watchdog.recordColdStart(false);
    EXPECT_EQ(defaults.dateForKey(CaptureWatchdog::observationStartKey), first);
    EXPECT_EQ(eventNames().count("capture_grant_lost"), 2);
    // The notice stays posted until the shell sees trust return and clears its flag.
    EXPECT_EQ(notices.size(), 1u);
    defaults.set(CaptureWatchdog::stalledPostedKey, false);
    watchdog.recordColdStart(true);
    watchdog.recordColdStart(false);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(shownKinds(), QStringList({"capture_stalled", "capture_stalled"}));
}

TEST_F(CaptureWatchdogTest, TrustEdgesWhileRunning) {
    defaults.set(Funnel::captureEnabledFiredKey, true);
    CaptureWatchdog watchdog(environment());
    watchdog.start();
    auto post = [](const QVariantMap& info) {
        NotificationCenter::shared().post(CaptureWatchdog::trustChangedNotification, info);
        QCoreApplication::processEvents();
    };
    post({{"trusted", false}});
    post({{"trusted", false}}); // lost twice without trust in between: one event
    EXPECT_EQ(eventNames(), QStringList({"capture_grant_lost"}));
    EXPECT_EQ(events[0].properties.value("at").toString(), QStringLiteral("runtime"));
    EXPECT_EQ(events[0].person->value("capture_state").toString(), QStringLiteral("revoked"));
    EXPECT_TRUE(notices.empty()); // the shell posts this one

    post({{"trusted", "yes"}}); // not a flag: ignored
    post({});
    EXPECT_EQ(events.size(), 1u);

    post({{"trusted", true}});
    EXPECT_EQ(eventNames().last(), QStringLiteral("capture_state_checked"));
    EXPECT_EQ(events.back().properties.value("state").toString(), QStringLiteral("unverified"));
    post({{"trusted", false}});
    EXPECT_EQ(eventNames().count("capture_grant_lost"), 2);

    watchdog.stop();
    watchdog.stop(); // twice is harmless
    post({{"trusted", true}});
    EXPECT_EQ(eventNames().count("capture_state_checked"), 1);
}

TEST_F(CaptureWatchdogTest, EventsNeedConsentButNotificationsDoNot) {
    enabledInstall();
    granted = false;
    CaptureWatchdog watchdog(environment());
    watchdog.evaluateSilentCapture(days(4));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_TRUE(defaults.contains(CaptureWatchdog::silentLastReportedKey));
}

TEST_F(CaptureWatchdogTest, MistypedPreferencesCountAsAbsent) {
    defaults.set(Funnel::captureEnabledFiredKey, QStringLiteral("yes"));
    defaults.set(CaptureWatchdog::observationStartKey, start.toString(Qt::ISODate));
    CaptureWatchdog watchdog(environment());
    watchdog.evaluateSilentCapture(days(4));
    EXPECT_TRUE(events.empty()); // "enabled" is not a flag

    defaults.set(Funnel::captureEnabledFiredKey, true);
    watchdog.evaluateSilentCapture(days(4));
    EXPECT_TRUE(events.empty()); // the start is not a date

    defaults.set(CaptureWatchdog::observationStartKey, start);
    defaults.set(CaptureWatchdog::lastClientObservedKey, 12);
    defaults.set(CaptureWatchdog::silentLastReportedKey, QStringLiteral("2026-02-04"));
    watchdog.evaluateSilentCapture(days(4));
    ASSERT_EQ(eventNames(), QStringList({"capture_state_checked", "capture_silent"}));
    EXPECT_EQ(events[1].properties.value("class").toString(), QStringLiteral("surface_gap"));
}

TEST_F(CaptureWatchdogTest, NotesAreWrittenAtMostOnceAMinute) {
    CaptureWatchdog watchdog(environment());
    struct Row {
        const char* name;
        std::function<void(const QDateTime&)> note;
        QString key;
    };
    const std::vector<Row> rows{
        {"client", [&](const QDateTime& t) { watchdog.noteClientObserved(t); },
         CaptureWatchdog::lastClientObservedKey},
        {"composer", [&](const QDateTime& t) { watchdog.noteComposerObserved(t); },
         CaptureWatchdog::lastComposerObservedKey},
        {"draft", [&](const QDateTime& t) { watchdog.noteDraftObserved(t); },
         CaptureWatchdog::lastDraftObservedKey},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.note(start);
        EXPECT_EQ(defaults.dateForKey(row.key), start);
        row.note(start.addSecs(30));
        EXPECT_EQ(defaults.dateForKey(row.key), start);
        row.note(start.addSecs(60));
        EXPECT_EQ(defaults.dateForKey(row.key), start.addSecs(60));
        // A clock set back waits until 60 s past the instant recorded.
        row.note(start.addSecs(10));
        row.note(start.addSecs(119));
        EXPECT_EQ(defaults.dateForKey(row.key), start.addSecs(60));
        row.note(start.addSecs(120));
        EXPECT_EQ(defaults.dateForKey(row.key), start.addSecs(120));
    }
}

TEST_F(CaptureWatchdogTest, ClearStateKeepsTheStalledFlag) {
    for (const QString& key : CaptureWatchdog::stateKeys)
        defaults.set(key, start);
    defaults.set(CaptureWatchdog::stalledPostedKey, true);
    CaptureWatchdog::clearState(defaults);
    for (const QString& key : CaptureWatchdog::stateKeys)
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_TRUE(defaults.boolForKey(CaptureWatchdog::stalledPostedKey));
}

TEST_F(CaptureWatchdogTest, TheTimerChecksFirstAfterItsDelayThenEveryInterval) {
    enabledInstall();
    clock = days(4);
    CaptureWatchdog::Environment env = environment();
    env.firstCheck = std::chrono::milliseconds(30);
    env.checkInterval = std::chrono::milliseconds(60'000);
    CaptureWatchdog watchdog(env);
    watchdog.start();
    watchdog.start(); // a second start replaces the first
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
    const auto deadline = QDateTime::currentDateTimeUtc().addSecs(5);
    while (events.empty() && QDateTime::currentDateTimeUtc() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(eventNames(), QStringList({"capture_state_checked", "capture_silent"}));
    // The next check is a minute away.
    const auto later = QDateTime::currentDateTimeUtc().addMSecs(200);
    while (QDateTime::currentDateTimeUtc() < later)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(events.size(), 2u);
    watchdog.stop();
    EXPECT_FALSE(watchdog.isStarted());
}
