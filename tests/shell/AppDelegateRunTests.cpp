// The launch, the session decision and the capture runtime, on fakes of every collaborator.
#include "AppDelegateHarness.h"
#include "Platform/keychain/KeychainItems.h"
#include "Platform/notifications/testing/FakeUserNotifications.h"
#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "core/DesktopReauthRequested.h"
#include "shell/BackgroundWork.h"
#include "shell/DesktopIntegration.h"
#include "shell/ShellRoutes.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using harness::FakeRestorer;
using harness::Harness;
using harness::logText;
using harness::pump;

class AppDelegateRun : public ::testing::Test {
protected:
    QString newLog() const { return logText().mid(logStart_); }

    TempRoot root_;
    qsizetype logStart_ = logText().size();
    Harness h_{root_.path()};
};

const QStringList runtimeStart{
    "ax.prompt",    "funnel.captureEnabled", "capture.start", "popover",     "main.handlers",
    "widget",       "scheduler(7)",          "backfill",      "recap(9,18)", "mentor",
    "milestones(0)"};

// Which branch the launch takes, told by the windows it shows and whether the runtime starts.
TEST_F(AppDelegateRun, LaunchBranches) {
    struct Case {
        const char* name;
        bool legalCurrent;
        bool onboarded;
        bool signedIn;
        const char* bundle;
        bool runtime;        // the capture runtime starts at once
        const char* window;  // the window presented, or ""
        const char* logLine; // a line the branch logs, or ""
        bool refreshed;      // the token refresh (then the history restore) ran
    };
    const Case cases[] = {
        {"signed in, onboarded, legal current", true, true, true, "com.quorrin.velmorith", true, "", "",
         true},
        {"legal outdated, onboarded: waits for the acceptance", false, true, true, "com.quorrin.velmorith",
         false, "legal.present",
         "legal-accept: version mismatch — standalone acceptance window (onboarded user)", false},
        {"legal outdated, new user: straight on to onboarding", false, false, false, "com.quorrin.velmorith",
         false, "onboarding.present",
         "legal-accept: deferring to onboarding's inline login-screen acceptance (new user)", false},
        {"new user, legal current", true, false, false, "com.quorrin.velmorith", false, "onboarding.present",
         "onboarding: presenting window (fresh_install)", false},
        {"signed in, not onboarded: the decision restores", true, false, true, "com.quorrin.velmorith", true,
         "", "session restore: prior session verified — skipping onboarding", true},
        {"development build, nobody signed in", true, false, false, "com.quorrin.velmorith.dev", true, "", "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        const qsizetype start = logText().size();
        Harness h(root.path());
        h.legalCurrent = c.legalCurrent;
        h.defaults.set("onboarding.completed", c.onboarded);
        h.signedIn = c.signedIn;
        h.bundleIdentifier = QString::fromLatin1(c.bundle);
        FakeRestorer restorer;
        restorer.session = c.signedIn;
        restorer.valid = c.signedIn;
        restorer.days = 3;
        h.restorer = restorer.make();
        h.launch();

        EXPECT_EQ(h.delegate->isCaptureRunning(), c.runtime);
        EXPECT_EQ(h.trace.count("capture.start"), c.runtime ? 1 : 0);
        if (*c.window) {
            EXPECT_EQ(h.trace.count(c.window), 1) << h.trace.steps.join(", ").toStdString();
        } else {
            EXPECT_EQ(h.onboarding, nullptr);
        }
        if (*c.logLine) {
            EXPECT_TRUE(logText().mid(start).contains(c.logLine)) << logText().mid(start).toStdString();
        }
        EXPECT_EQ(h.trace.count("account.refresh"), c.refreshed ? 1 : 0)
            << h.trace.steps.join(", ").toStdString();
        // The session decision is asked only while onboarding would be shown, never in a development build.
        const bool decided = !restorer.calls.isEmpty();
        EXPECT_EQ(decided, !(c.onboarded && c.signedIn) && QString(c.bundle) != "com.quorrin.velmorith.dev" &&
                               !(c.onboarded && !c.legalCurrent));
        EXPECT_FALSE(logText().mid(start).contains("database recovery attempt"));
    }
}

TEST_F(AppDelegateRun, SignedInLaunchRunsTheWholeOrderAndRestoresHistoryAfterTheRefresh) {
    h_.launch();
    QStringList started = h_.trace.steps;
    started.removeAll("account.load");
    started.removeAll("account.refresh");
    EXPECT_EQ(started, runtimeStart);
    const QString log = newLog();
    const QStringList lines{"applicationDidFinishLaunching",
                            "database opened at ",
                            "AX trusted at launch: true",
                            "capture loop started (pollInterval=0.2s)",
                            "popover controller installed",
                            "rewrite hint controller installed",
                            "scheduler started (hour=7)",
                            "backfill scheduler started (every 15 min)",
                            "recap scheduler started (cadence=both)",
                            "MentorCoordinator: started (Ctrl+Shift+M registered)",
                            "mentor coordinator started (Ctrl+Shift+M live)"};
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = log.indexOf(line, at);
        EXPECT_GE(found, at) << "missing or out of order: " << line.toStdString() << "\n"
                             << log.toStdString();
        at = std::max(at, found);
    }
}

// An account read before the store's key has come from the keyring: the restore waits for the
// launch's open and then finds the store, rather than skipping it as unavailable.
TEST_F(AppDelegateRun, TheSignedInRestoreWaitsForTheLaunchesStoreOpen) {
    HistoryClient::Dependencies deps;
    deps.database = &h_.database;
    deps.defaults = &h_.defaults;
    deps.environment = [] { return QStringLiteral("https://127.0.0.1:9"); };
    deps.accessToken = [] { return std::optional<QString>(QStringLiteral("token")); };
    deps.accountID = [] { return std::optional<QString>(QStringLiteral("account-1")); };
    deps.send = [](const HttpRequest&) { return HttpResponse{}; };
    deps.analytics = &h_.analytics;
    deps.scheduler = std::make_shared<harness::HeldScheduler>();
    deps.now = [this] { return h_.clock->now(); };
    HistoryClient history(deps);
    h_.history = &history;
    AppDelegate::Dependencies d = h_.dependencies();
    std::function<void()> storeOpen; // the launch's first background job, held back
    d.runInBackground = [&storeOpen](std::function<void()> work) {
        if (!storeOpen)
            storeOpen = std::move(work);
        else
            work();
    };
    h_.delegate = std::make_unique<AppDelegate>(std::move(d));
    h_.delegate->applicationDidFinishLaunching();
    pump();
    EXPECT_TRUE(h_.trace.steps.contains("account.refresh")) << "the account was read";
    EXPECT_FALSE(newLog().contains("stage=restore_down")) << newLog().toStdString();

    ASSERT_TRUE(storeOpen);
    storeOpen();
    // It reached the service (which did not answer), so the store was there.
    const QRegularExpression reached(
        QStringLiteral("outcome=failed reason_code=non_http stage=restore_down"));
    EXPECT_TRUE(eventually([&] { return newLog().contains(reached); })) << newLog().toStdString();
    EXPECT_FALSE(newLog().contains("database_unavailable")) << newLog().toStdString();
    h_.delegate.reset();
}

TEST_F(AppDelegateRun, AcceptingChangedTermsContinuesTheLaunch) {
    h_.legalCurrent = false;
    h_.launch();
    ASSERT_NE(h_.legal, nullptr);
    EXPECT_FALSE(h_.delegate->isCaptureRunning());
    EXPECT_EQ(h_.trace.count("account.refresh"), 0)
        << "nothing of the post-legal work runs before the acceptance";
    h_.legal->done();
    pump();
    EXPECT_TRUE(h_.delegate->isCaptureRunning());
    EXPECT_EQ(h_.trace.count("account.refresh"), 1);
}

// The menu's Help → Acknowledgements reaches the window the wiring names.
TEST_F(AppDelegateRun, TheRoutesOpenTheAcknowledgementsWindow) {
    int opened = 0;
    ShellRoutes routes;
    FakeSingleInstance instance(SingleInstance::Claim::Claimed);
    AppDelegate::Dependencies d = h_.dependencies();
    d.openAcknowledgements = [&] { ++opened; };
    d.makeDesktopIntegration = [&](const ShellRoutes& given, std::function<void()>) {
        routes = given;
        DesktopIntegration::Dependencies desktop;
        desktop.routes = given;
        desktop.instance = &instance;
        desktop.registerSchemes = false;
        return std::make_unique<DesktopIntegration>(std::move(desktop));
    };
    h_.delegate = std::make_unique<AppDelegate>(std::move(d));
    h_.delegate->applicationDidFinishLaunching();
    pump();
    ASSERT_TRUE(routes.openAcknowledgements);
    routes.openAcknowledgements();
    EXPECT_EQ(opened, 1);
}

// The seven operations, in their order, and the four reported properties.
TEST(SessionRestorerDecision, EachCaseDecidesReportsAndMarksSetup) {
    struct Case {
        const char* name;
        bool session, valid;
        std::optional<int> days;
        bool local;
        SessionRestorer::Decision decision;
        bool marked;
        bool tokenValid;
        int serverDays;
        QStringList calls;
    };
    using D = SessionRestorer::Decision;
    const QStringList all{"recover", "session", "validate", "days", "local"};
    const Case cases[] = {
        {"nothing at all",
         false,
         false,
         std::nullopt,
         false,
         D::freshInstall,
         false,
         false,
         -1,
         {"recover", "session", "local"}},
        {"terms accepted before, no session",
         false,
         false,
         std::nullopt,
         true,
         D::signInRequired,
         true,
         false,
         -1,
         {"recover", "session", "local"}},
        {"valid session, server empty, machine empty", true, true, 0, false, D::freshInstall, false, true, 0,
         all},
        {"valid session, restore failed, prompts here", true, true, std::nullopt, true, D::restored, true,
         true, -1, all},
        {"valid session, 12 days on the server", true, true, 12, false, D::restored, true, true, 12, all},
        {"session no longer valid, traces here",
         true,
         false,
         std::nullopt,
         true,
         D::signInRequired,
         true,
         false,
         -1,
         {"recover", "session", "validate", "local"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRestorer fake;
        fake.recovered = true;
        fake.session = c.session;
        fake.valid = c.valid;
        fake.days = c.days;
        fake.local = c.local;
        QObject context;
        std::optional<D> decision;
        fake.make().evaluate(&context, [&](D d) { decision = d; });
        pump();
        ASSERT_TRUE(decision.has_value());
        EXPECT_EQ(*decision, c.decision);
        EXPECT_EQ(fake.marked, c.marked);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(fake.outcome, SessionRestorer::toString(c.decision));
        EXPECT_EQ(fake.properties.value("credentials_recovered").toBool(), true);
        EXPECT_EQ(fake.properties.value("token_valid").toBool(), c.tokenValid);
        EXPECT_EQ(fake.properties.value("server_days").toInt(), c.serverDays);
        EXPECT_EQ(fake.properties.value("local_traces").toBool(), c.local);
        EXPECT_EQ(fake.properties.size(), 4);
    }
}

TEST(SessionRestorerDecision, LocalTracesAreHistoryTheLegalStampOrAnySyncTimeKey) {
    TempRoot root;
    Database database(root.path() + "/traces.db");
    database.open();
    UserDefaults defaults;
    EXPECT_FALSE(SessionRestorer::liveHasLocalTraces(database, defaults));
    defaults.set("pondrel.history.lastSyncAt.v1.old", "2025-01-01T00:00:00.000Z");
    EXPECT_TRUE(SessionRestorer::liveHasLocalTraces(database, defaults));
    defaults.remove("pondrel.history.lastSyncAt.v1.old");
    defaults.set("legal.accepted_at", "2026-06-18T00:00:00.000Z");
    EXPECT_TRUE(SessionRestorer::liveHasLocalTraces(database, defaults));
    defaults.remove("legal.accepted_at");
    database.insertPrompt("2026-03-02T10:00:00.000Z", "com.openai.chat", "p", "p", "none");
    EXPECT_TRUE(SessionRestorer::liveHasLocalTraces(database, defaults));
}

TEST_F(AppDelegateRun, EachDecisionActsOnTheLaunch) {
    struct Case {
        const char* name;
        bool session, valid, local;
        const char* line;
        bool runtime;
    };
    const Case cases[] = {
        {"restored", true, true, true, "session restore: prior session verified — skipping onboarding", true},
        {"sign in required", false, false, true, "onboarding: presenting window (sign_in_required)", false},
        {"fresh install", false, false, false, "onboarding: presenting window (fresh_install)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        const qsizetype start = logText().size();
        Harness h(root.path());
        h.defaults.set("onboarding.completed", false);
        h.signedIn = c.session;
        FakeRestorer restorer;
        restorer.session = c.session;
        restorer.valid = c.valid;
        restorer.local = c.local;
        h.restorer = restorer.make();
        h.launch();
        EXPECT_TRUE(logText().mid(start).contains(c.line)) << logText().mid(start).toStdString();
        EXPECT_EQ(h.delegate->isCaptureRunning(), c.runtime);
        if (!c.runtime) {
            ASSERT_NE(h.onboarding, nullptr);
            // The window's finish starts the runtime once the user is signed in.
            h.signedIn = true;
            h.onboarding->done();
            pump();
            EXPECT_TRUE(h.delegate->isCaptureRunning());
        }
    }
}

// The store is retried when the launch could not open it: five attempts in all, 0.4 s times the
// failed attempt's number apart.
TEST_F(AppDelegateRun, StoreRetriesWaitLongerEachTimeAndStopWhenItOpens) {
    struct Case {
        const char* name;
        int failingOpens;          // opens that fail, the launch's own included
        QList<double> attemptAt;   // seconds after the launch's open
        QList<int> failedAttempts; // numbers logged as failed
        bool exhausted;
    };
    const Case cases[] = {
        {"never opens", 99, {0, 0.4, 1.2, 2.4, 4.0}, {1, 2, 3, 4, 5}, true},
        {"opens at the third attempt", 3, {0, 0.4, 1.2}, {1, 2}, false},
        {"opens at launch", 0, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        const qsizetype start = logText().size();
        Harness h(root.path());
        h.failingOpens = c.failingOpens;
        h.launch();
        for (int step = 0; step < 60; ++step) {
            h.clock->advance(0.1);
            pump();
        }
        const QDateTime launchedAt = h.openTimes.value(0);
        QList<double> attempts;
        for (qsizetype i = 1; i < h.openTimes.size(); ++i)
            attempts << launchedAt.msecsTo(h.openTimes[i]) / 1000.0;
        // The session decision's reopen is one more open after an exhausted series.
        if (c.exhausted && attempts.size() > c.attemptAt.size())
            attempts = attempts.mid(0, c.attemptAt.size());
        EXPECT_EQ(attempts, c.attemptAt);
        const QString log = logText().mid(start);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(
                log.contains(
                    QStringLiteral("database recovery attempt %1 failed: database key unavailable").arg(n)),
                c.failedAttempts.contains(n))
                << n;
        EXPECT_EQ(log.count("database recovery exhausted — storage remains unavailable"),
                  c.exhausted ? 1 : 0);
        // Onboarded and signed in: the runtime starts whatever the store did.
        EXPECT_TRUE(h.delegate->isCaptureRunning());
        EXPECT_EQ(h.database.isOpen(), !c.exhausted);
    }
}

TEST_F(AppDelegateRun, LegacyPreferencesAreCopiedOnceWithoutOverwriting) {
    UserDefaults& legacy = UserDefaults::domain("dev.velmor.coach");
    legacy.set("recapCadence", "weekly");
    legacy.set("coachingVoice", "warm");
    legacy.set("hotkey.keyCode", 46);
    UserDefaults defaults;
    defaults.set("coachingVoice", "direct");
    AppDelegate::migrateUserDefaultsFromLegacyDomainIfNeeded(defaults);
    AppDelegate::migrateUserDefaultsFromLegacyDomainIfNeeded(defaults);
    EXPECT_EQ(newLog().count("migrated 2 UserDefaults keys from dev.velmor.coach"), 1);
    EXPECT_EQ(newLog().count("migrated "), 1);
    EXPECT_EQ(defaults.stringForKey("coachingVoice"), "direct");
    EXPECT_EQ(defaults.stringForKey("recapCadence"), "weekly");
    EXPECT_TRUE(defaults.boolForKey("migration.fromLegacyDomain.completed"));
    EXPECT_EQ(legacy.dictionaryRepresentation().size(), 3) << "the legacy domain stays as it was";

    UserDefaults fresh;
    legacy.removePersistentDomain();
    AppDelegate::migrateUserDefaultsFromLegacyDomainIfNeeded(fresh);
    EXPECT_TRUE(fresh.boolForKey("migration.fromLegacyDomain.completed"));
    EXPECT_EQ(newLog().count("migrated "), 1) << "an empty legacy domain logs nothing";
}

TEST_F(AppDelegateRun, CaptureStalledIsPostedOncePerLossOfTrust) {
    h_.launch();
    NotificationCenter& center = NotificationCenter::shared();
    const auto stalled = [&] {
        int n = 0;
        for (const auto& request : h_.posted)
            n += request.identifier.startsWith("pondrel.capturestalled.") ? 1 : 0;
        return n;
    };
    center.post(CaptureWatchdog::trustChangedNotification, {{"trusted", false}});
    center.post(CaptureWatchdog::trustChangedNotification, {{"trusted", false}});
    pump();
    EXPECT_EQ(stalled(), 1);
    center.post(CaptureWatchdog::trustChangedNotification, {{"trusted", "no"}}); // not a Boolean: resets
    center.post(CaptureWatchdog::trustChangedNotification, {{"trusted", false}});
    pump();
    EXPECT_EQ(stalled(), 2);
    ASSERT_FALSE(h_.posted.isEmpty());
    const UserNotifications::Request& last = h_.posted.last();
    EXPECT_EQ(last.title, "Pondrel stopped seeing your prompts.");
    EXPECT_EQ(last.body, "Re-enable Accessibility to pick your thinking back up.");
    EXPECT_EQ(last.userInfo.value("action"), "open_accessibility");
    EXPECT_EQ(last.userInfo.value("notif_kind"), "capture_stalled");
    EXPECT_EQ(h_.trace.count("funnel.shown:capture_stalled"), 2);
}

TEST_F(AppDelegateRun, FirstTenAndFirstReadNotificationsCarryTheirCopyAndKinds) {
    h_.launch();
    NotificationCenter::shared().post("pondrelFirstTenPromptsReached", {{"leading", "task_management"}});
    NotificationCenter::shared().post("pondrelFirstTenPromptsReached", {{"leading", 7}});
    NotificationCenter::shared().post("pondrelFirstAnalysisLanded");
    pump();
    ASSERT_EQ(h_.posted.size(), 3);
    EXPECT_EQ(h_.posted[0].title, "You think in moves.");
    EXPECT_TRUE(h_.posted[0].identifier.startsWith("pondrel.firstten."));
    EXPECT_EQ(h_.posted[0].userInfo, (QVariantMap{{"recap_kind", "first_ten"}, {"notif_kind", "first_ten"}}));
    EXPECT_EQ(h_.posted[1].title, "You think across the board.");
    EXPECT_EQ(h_.posted[2].title, "Your first read is ready.");
    EXPECT_EQ(h_.posted[2].body, "See what we noticed in your thinking.");
    EXPECT_EQ(h_.posted[2].userInfo,
              (QVariantMap{{"recap_kind", "first_read"}, {"notif_kind", "first_read"}}));
}

TEST(AppDelegateCopy, FirstTenCopyByLeadingMeasure) {
    const std::pair<const char*, const char*> cases[] = {
        {"information_management", "You think in context."},
        {"task_management", "You think in moves."},
        {"breadth_of_approach", "You think in angles."},
        {"quantitative", "You think in numbers."},
        {"", "You think across the board."},
        {"Quantitative", "You think across the board."},
    };
    for (const auto& [leading, title] : cases) {
        const AppDelegate::Copy copy = AppDelegate::firstTenCopy(leading);
        EXPECT_EQ(copy.title, title) << leading;
        EXPECT_TRUE(copy.body.startsWith("Ten prompts in, ")) << leading;
        EXPECT_TRUE(copy.body.endsWith(" Open to see your wall.")) << leading;
    }
    EXPECT_EQ(AppDelegate::firstTenCopy("breadth_of_approach").body,
              "Ten prompts in, your thinking keeps reaching for another perspective. Open to see your wall.");
}

TEST_F(AppDelegateRun, SecondStartCreatesAndLogsNothing) {
    AppDelegate& delegate = h_.launch();
    ASSERT_TRUE(delegate.isCaptureRunning());
    const QStringList before = h_.trace.steps;
    const QString log = newLog();
    delegate.startCaptureAndPopover();
    pump();
    EXPECT_EQ(h_.trace.steps, before);
    // The history restore of the launch may still be logging; the runtime itself logs nothing more.
    const QString added = newLog().mid(log.size());
    for (const char* line :
         {"AX trusted", "capture", "popover", "rewrite hint", "scheduler", "Mentor", "mentor"})
        EXPECT_FALSE(added.contains(line)) << line << "\n" << added.toStdString();
}

TEST_F(AppDelegateRun, SignOutStopsInOrderKeepsTheItemAndSignInStartsAFreshRuntime) {
    AppDelegate& delegate = h_.launch();
    h_.trace.steps.clear();
    h_.signedIn = false;
    NotificationCenter::shared().post(desktopAuthStateChanged);
    pump();
    EXPECT_EQ(h_.trace.steps,
              (QStringList{"widget.hide", "capture.stop", "scheduler.stop", "backfill.stop", "recap.stop",
                           "mentor.stop", "popover.signedOut", "main.orderOut", "onboarding.present"}));
    EXPECT_FALSE(delegate.isCaptureRunning());
    ASSERT_NE(delegate.popoverController(), nullptr) << "the menu-bar item stays, offering sign-in";
    EXPECT_TRUE(newLog().contains("auth signed out; stopping capture runtime"));
    EXPECT_TRUE(newLog().contains("reauth: presenting in-app sign-in window"));

    h_.trace.steps.clear();
    h_.signedIn = true;
    NotificationCenter::shared().post(desktopAuthStateChanged);
    pump();
    EXPECT_TRUE(newLog().contains("auth signed in; (re)starting capture runtime"));
    EXPECT_EQ(h_.trace.steps, QStringList{"popover.released"} + runtimeStart);
    EXPECT_TRUE(delegate.isCaptureRunning());
}

TEST_F(AppDelegateRun, DevelopmentBuildSignOutOpensNoSignInWindow) {
    h_.bundleIdentifier = QStringLiteral("com.quorrin.velmorith.dev");
    AppDelegate& delegate = h_.launch();
    EXPECT_EQ(h_.trace.count("ax.prompt"), 0) << "a development build never prompts";
    EXPECT_TRUE(newLog().contains("AX trusted at launch: true"));
    h_.signedIn = false;
    NotificationCenter::shared().post(desktopAuthStateChanged);
    pump();
    EXPECT_FALSE(delegate.isCaptureRunning());
    EXPECT_EQ(h_.trace.count("onboarding.present"), 0);
}

TEST_F(AppDelegateRun, WithTheWidgetOffNoWidgetExistsAndTheEngineFeedsNone) {
    h_.widgetEnabled = false;
    AppDelegate& delegate = h_.launch();
    EXPECT_EQ(delegate.promptWidgetController(), nullptr);
    EXPECT_EQ(h_.trace.count("widget"), 0);
    EXPECT_EQ(h_.trace.count("capture.clearWidgetCallbacks"), 1);
    EXPECT_TRUE(newLog().contains("rewrite hint disabled by feature flag"));
    EXPECT_FALSE(newLog().contains("rewrite hint controller installed"));
}

TEST_F(AppDelegateRun, AFactoryThatMakesNoWidgetLeavesTheRestOfTheRuntimeRunning) {
    h_.widgetMade = false;
    AppDelegate& delegate = h_.launch();
    EXPECT_EQ(delegate.promptWidgetController(), nullptr);
    EXPECT_FALSE(newLog().contains("rewrite hint controller installed"));
    EXPECT_TRUE(newLog().contains("scheduler started (hour=7)"));
    EXPECT_NE(delegate.mentorCoordinator(), nullptr);
    delegate.stopCaptureRuntime(true); // nothing to hide
    EXPECT_FALSE(delegate.isCaptureRunning());
}

TEST_F(AppDelegateRun, WidgetCallbacksReachTheMentorAndThePopover) {
    h_.launch();
    h_.onImprovePrompt();
    h_.onOpenWall();
    h_.onRecapFire();
    EXPECT_EQ(h_.trace.count("mentor.pressed:glyph"), 1);
    EXPECT_EQ(h_.trace.count("popover.show:glyph_card"), 1);
    EXPECT_EQ(h_.trace.count("popover.recapPending"), 1);
}

TEST_F(AppDelegateRun, RecapCadenceLine) {
    const std::pair<std::optional<QString>, QString> cases[] = {{std::nullopt, "both"},
                                                                {"weekly", "weekly"},
                                                                {"daily", "daily"},
                                                                {"weeklyy", "both"},
                                                                {"both", "both"}};
    for (const auto& [value, named] : cases) {
        TempRoot root;
        const qsizetype start = logText().size();
        Harness h(root.path());
        if (value)
            h.defaults.set("recapCadence", *value);
        h.launch();
        EXPECT_TRUE(logText().mid(start).contains("recap scheduler started (cadence=" + named + ")"))
            << value.value_or("<none>").toStdString();
    }
}

// The mentor's start lines name the chord in use and whether the desktop gave it, with the cause
// and status number when it did not.
TEST_F(AppDelegateRun, TheMentorsStartLinesNameItsChordAndWhetherItRegistered) {
    const struct {
        const char* chord;
        std::optional<QString> refusal;
        const char* started;
        const char* live;
    } cases[] = {
        {"Ctrl+Shift+M", std::nullopt, "MentorCoordinator: started (Ctrl+Shift+M registered)",
         "mentor coordinator started (Ctrl+Shift+M live)"},
        {"Ctrl+Alt+R", std::nullopt, "MentorCoordinator: started (Ctrl+Alt+R registered)",
         "mentor coordinator started (Ctrl+Alt+R live)"},
        {"Ctrl+Shift+M", QStringLiteral("status=3 \u2014 Wayland has no global hot keys"),
         "MentorCoordinator: started (Ctrl+Shift+M not registered: status=3 \u2014 Wayland has no global hot "
         "keys)",
         "mentor coordinator started (Ctrl+Shift+M not live)"},
        {"Ctrl+Alt+R", QStringLiteral("status=1 \u2014 likely taken by another app"),
         "MentorCoordinator: started (Ctrl+Alt+R not registered: status=1 \u2014 likely taken by another "
         "app)",
         "mentor coordinator started (Ctrl+Alt+R not live)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        TempRoot root;
        const qsizetype start = logText().size();
        Harness h(root.path());
        h.mentorHotkey = {QString::fromUtf8(c.chord), c.refusal};
        h.launch();
        const QString log = logText().mid(start);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.started) + "\n")) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.live) + "\n")) << log.toStdString();
        EXPECT_FALSE(log.contains(QString::fromUtf8("\u2318"))) << "no macOS chord";
    }
}

TEST_F(AppDelegateRun, DeveloperSettingOpensItsSectionOneTurnLater) {
    const std::pair<const char*, const char*> cases[] = {
        {"rewrites", "rewrites"}, {"Recap", "dailyRecap"},  {"daily", "dailyRecap"},
        {"weekly", "weekly"},     {"LAB", "thinkingLab"},   {"thinkinglab", "thinkingLab"},
        {"measures", "measures"}, {"settings", "settings"}, {"feedback", "feedback"},
        {"nonsense", "log"},
    };
    for (const auto& [value, section] : cases) {
        TempRoot root;
        Harness h(root.path());
        h.defaults.set("PONDREL_DEBUG_OPEN", QString::fromLatin1(value));
        h.make().applicationDidFinishLaunching();
        QCoreApplication::processEvents(); // the background answers
        pump();
        EXPECT_EQ(h.trace.count(QStringLiteral("main.show:") + section), 1) << value;
        EXPECT_EQ(h.trace.count("main.handlers"), 2)
            << value << ": wired at the start and again before the show";
    }
}

TEST_F(AppDelegateRun, TodayTilesArePendingLitOrNeutral) {
    Database& db = h_.database;
    db.open();
    const QString today = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const std::int64_t pending = db.insertPrompt(today, "com.openai.chat", "a", "a", "none");
    const std::int64_t lit = db.insertPrompt(today, "com.openai.chat", "b", "b", "none");
    const std::int64_t neutral = db.insertPrompt(today, "com.openai.chat", "c", "c", "none");
    ASSERT_TRUE(db.setTopDimension(lit, "quantitative", "r",
                                   QMap<QString, int>{{"information_management", 2},
                                                      {"task_management", 4},
                                                      {"breadth_of_approach", 1},
                                                      {"quantitative", 4}}));
    ASSERT_TRUE(db.setTopDimension(neutral, "quantitative", "r",
                                   QMap<QString, int>{{"information_management", 0},
                                                      {"task_management", 0},
                                                      {"breadth_of_approach", 0},
                                                      {"quantitative", 0}}));
    const QList<TileCanvas::Tile> tiles = AppDelegate::todayTilesSnapshot(db);
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].promptId, pending);
    EXPECT_TRUE(std::holds_alternative<TileRenderState::Pending>(tiles[0].state.value));
    ASSERT_TRUE(std::holds_alternative<TileRenderState::ScoredLit>(tiles[1].state.value));
    const auto& scored = std::get<TileRenderState::ScoredLit>(tiles[1].state.value);
    EXPECT_EQ(scored.score, 4);
    // A tie on score goes to the measure used least, then to the smaller key.
    EXPECT_TRUE(scored.dim == "task_management" || scored.dim == "quantitative");
    EXPECT_TRUE(std::holds_alternative<TileRenderState::ScoredNeutral>(tiles[2].state.value));
}

TEST_F(AppDelegateRun, ClearingAWeekDeletesItsPromptsAndIgnoresBadLists) {
    Database& db = h_.database;
    db.open();
    h_.make();
    h_.delegate->clearWeekPrompts({});
    h_.delegate->clearWeekPrompts({"2026-03-02", "not-a-day"});
    EXPECT_FALSE(newLog().contains("weekly recap: cleared"));
    h_.delegate->clearWeekPrompts({"2026-03-02", "2026-03-08"});
    EXPECT_TRUE(newLog().contains("weekly recap: cleared 0 prompts across 2026-03-02...2026-03-08"));
}

} // namespace

namespace {

// A keychain that takes every call and answers none until released, then says it is not available.
class SilentKeychain final : public KeychainItems {
public:
    ReadResult read(const QString&, const QString&) override { return {wait(), {}}; }
    std::int32_t update(const QString&, const QString&, const QByteArray&) override { return wait(); }
    std::int32_t add(const QString&, const QString&, const QByteArray&) override { return wait(); }
    std::int32_t remove(const QString&, const std::optional<QString>&) override { return wait(); }

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        answered_.notify_all();
    }
    int waiting() const { return waiting_.load(); }

private:
    std::int32_t wait() {
        ++waiting_;
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [this] { return released_; });
        return KeychainStatus::notAvailable;
    }
    std::mutex mutex_;
    std::condition_variable answered_;
    bool released_ = false;
    std::atomic<int> waiting_{0};
};

// The keyring never answers during the launch: the main thread goes on turning its event loop, and
// the store that cannot be unlocked is left where it is, never set aside as one whose key is lost.
TEST(AppDelegateSilentKeychain, MainThreadKeepsRunningAndTheStoreIsNeverSetAside) {
    TempRoot root;
    const qsizetype start = logText().size();
    {
        Database first; // a store whose key is in the keychain
        first.open();
        first.close();
    }
    const QString storePath = root.dataDirectory() + "/data.db";
    ASSERT_TRUE(QFile::exists(storePath));
    auto silent = std::make_shared<SilentKeychain>();
    KeychainItems::install(silent);

    Database store;
    Harness h(root.path());
    AppDelegate::Dependencies d = h.dependencies();
    d.database = &store;
    d.runInBackground = {}; // threads of their own, as in the application
    d.openStore = [&store] { store.open(); };
    d.loadAccount = [silent] { silent->read("com.quorrin.velmorith.desktop-auth", "pondrel.credentials"); };
    AppDelegate delegate(d);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(eventually([&] { return silent->waiting() >= 2 && ticks >= 20; }))
        << "waiting=" << silent->waiting() << " ticks=" << ticks;
    EXPECT_FALSE(delegate.storeOpenFinished());
    EXPECT_FALSE(delegate.accountLoaded());
    EXPECT_FALSE(delegate.isCaptureRunning());

    // A quit meanwhile is confirmed at once: nothing asks the history client.
    delegate.applicationShouldTerminate();
    EXPECT_EQ(h.trace.count("exit"), 1);

    silent->release();
    EXPECT_TRUE(eventually([&] { return delegate.storeOpenFinished() && delegate.accountLoaded(); }));
    const QString log = logText().mid(start);
    EXPECT_TRUE(log.contains("database open FAILED: ")) << log.toStdString();
    EXPECT_TRUE(QFile::exists(storePath));
    const QStringList aside = QDir(root.dataDirectory()).entryList({"*orphaned*"}, QDir::AllEntries);
    EXPECT_TRUE(aside.isEmpty()) << aside.join(", ").toStdString();
    EXPECT_TRUE(eventually([] { return !BackgroundWork::inFlight(); }));
}

} // namespace

namespace {

TEST(AppDelegateReauth, RequestShowsTheSignInWindowOnlyWhileSignedOutAndReusesIt) {
    TempRoot root;
    Harness h(root.path());
    h.launch();
    NotificationCenter::shared().post(desktopReauthRequested);
    pump();
    EXPECT_EQ(h.trace.count("onboarding.present"), 0) << "signed in: nothing to ask";
    h.signedIn = false;
    NotificationCenter::shared().post(desktopReauthRequested);
    NotificationCenter::shared().post(desktopReauthRequested);
    pump();
    EXPECT_EQ(h.trace.count("onboarding.present"), 2);
    EXPECT_EQ(logText().count("reauth: presenting in-app sign-in window"), 1)
        << "one window, presented again";
}

// Counts the sign-in windows the delegate makes over `d`.
void countSignInWindows(AppDelegate::Dependencies& d, int& windowsMade) {
    const auto makeWindow = d.makeOnboardingWindow;
    d.makeOnboardingWindow = [&windowsMade, makeWindow](std::function<void()> onFinish) {
        ++windowsMade;
        return makeWindow(std::move(onFinish));
    };
}

// The delegate over `d`, launched; the background answers that are not held arrive.
void launchWith(Harness& h, AppDelegate::Dependencies d) {
    h.delegate = std::make_unique<AppDelegate>(std::move(d));
    h.delegate->applicationDidFinishLaunching();
    pump();
}

// The launch with a desktop integration on `instance` (and `notifications`, when given) whose
// second background job, the account read, is held in `accountRead` until the test runs it.
void holdAccountRead(AppDelegate::Dependencies& d, FakeSingleInstance& instance,
                     FakeUserNotifications* notifications, std::function<void()>& accountRead) {
    d.makeDesktopIntegration = [&instance, notifications](const ShellRoutes& routes, std::function<void()>) {
        DesktopIntegration::Dependencies desktop;
        desktop.routes = routes;
        desktop.instance = &instance;
        desktop.notifications = notifications;
        desktop.busName = QStringLiteral("com.quorrin.velmorith");
        desktop.registerSchemes = false;
        desktop.urls.captureAttribution = [](const QUrl&) {};
        desktop.urls.syncGoogleConsent = [] {};
        desktop.urls.handleCallback = [](const QUrl&) {};
        desktop.urls.accessibilityTrusted = [](bool) { return true; };
        return std::make_unique<DesktopIntegration>(std::move(desktop));
    };
    auto jobs = std::make_shared<int>(0);
    d.runInBackground = [jobs, &accountRead](std::function<void()> work) {
        if (++*jobs == 2)
            accountRead = std::move(work);
        else
            work();
    };
}

// What reaches the desktop integration while the launch still reads the account (a link forwarded
// by a second start, a recap notification's tap, a re-authentication request) waits for the read:
// a signed-in user then lands on the recap asked for, with no sign-in window; for an account that
// reads as signed out the launch's own decision comes first (its sign-in window, or the session it
// restores), and the request finds it made.
TEST(AppDelegateAccountGate, WhatArrivesBeforeTheAccountIsReadWaitsAndThenGoesWhereItAsked) {
    struct Case {
        const char* name;
        bool signedInAtRead;
        bool restoredByDecision; // the decision's re-read brings the session back
        int windowsMade;         // sign-in windows made
        QStringList shown;       // the main window's sections, in order
    };
    const Case cases[] = {
        {"signed in", true, false, 0, {"main.show:dailyRecap", "main.show:weekly"}},
        {"signed out: the launch asks for the sign-in",
         false,
         false,
         1,
         {"main.show:dailyRecap", "main.show:weekly"}},
        {"signed out at the read, the session restored",
         false,
         true,
         0,
         {"main.show:dailyRecap", "main.show:weekly"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        const qsizetype logStart = logText().size();
        Harness h(root.path());
        h.signedIn = c.signedInAtRead;
        FakeRestorer restorer;
        restorer.session = restorer.valid = c.restoredByDecision;
        restorer.local = true; // a returning user: without a session the sign-in is asked for
        SessionRestorer decision = restorer.make();
        const auto recover = decision.recoverCredentials;
        decision.recoverCredentials = [&h, &c, recover] {
            if (c.restoredByDecision)
                h.signedIn = true;
            return recover();
        };
        h.restorer = decision;

        FakeSingleInstance instance(SingleInstance::Claim::Claimed);
        FakeUserNotifications notifications;
        AppDelegate::Dependencies d = h.dependencies();
        std::function<void()> accountRead;
        holdAccountRead(d, instance, &notifications, accountRead);
        int windowsMade = 0;
        countSignInWindows(d, windowsMade);
        launchWith(h, std::move(d));
        ASSERT_TRUE(accountRead);
        ASSERT_FALSE(h.delegate->accountLoaded());

        ASSERT_TRUE(instance.requests.open);
        instance.requests.open({QStringLiteral("quorrin-velmorith://daily")});
        pump();
        notifications.tap({{QStringLiteral("recap_kind"), QStringLiteral("weekly")},
                           {QStringLiteral("notif_kind"), QStringLiteral("weekly_recap")}});
        NotificationCenter::shared().post(desktopReauthRequested);
        pump();
        EXPECT_EQ(h.trace.count("main.show:dailyRecap") + h.trace.count("main.show:weekly"), 0)
            << h.trace.steps.join(", ").toStdString();
        EXPECT_EQ(h.trace.count("onboarding.present"), 0) << "no sign-in window while the account is read";

        accountRead();
        pump();
        QStringList shown;
        for (const QString& step : h.trace.steps)
            if (step.startsWith(QLatin1String("main.show:")))
                shown << step;
        EXPECT_EQ(shown.join(", ").toStdString(), c.shown.join(", ").toStdString());
        EXPECT_EQ(windowsMade, c.windowsMade);
        const QString log = logText().mid(logStart);
        EXPECT_FALSE(log.contains("reauth: presenting in-app sign-in window")) << log.toStdString();
        EXPECT_EQ(h.delegate->isCaptureRunning(), c.signedInAtRead || c.restoredByDecision);
        if (c.windowsMade) {
            // The launch's window first; the link and the request came after the decision and found
            // it up (the request presented it again).
            const qsizetype presented = h.trace.steps.indexOf("onboarding.present");
            ASSERT_GE(presented, 0);
            EXPECT_LT(presented, h.trace.steps.indexOf("main.show:dailyRecap"));
            EXPECT_EQ(h.trace.count("onboarding.present"), 2);
        } else {
            EXPECT_EQ(h.trace.count("onboarding.present"), 0);
            // A signed-in user's recap opens once the account is read, not only once capture runs.
            if (c.signedInAtRead)
                EXPECT_TRUE(log.contains("account: read at launch (signed in)"));
        }
        h.delegate.reset();
    }
}

// Today's share from the main window goes to the status item's share with the pressed button's
// place, tray or no tray; without a status item it shares on its own.
TEST_F(AppDelegateRun, TodaysShareFromTheWindowReachesTheItemsShareWithThePressedButton) {
    h_.launch();
    ASSERT_TRUE(h_.mainWindow.onShareDaily);
    h_.mainWindow.onShareDaily(QRect(700, 860, 120, 32));
    h_.mainWindow.onShareDaily(std::nullopt);
    EXPECT_EQ(h_.trace.count("popover.shareToday at 700,860"), 1) << h_.trace.steps.join(", ").toStdString();
    EXPECT_EQ(h_.trace.count("popover.shareToday"), 1);
    EXPECT_EQ(newLog().count("daily-recap-share: direct daily invoked"), 2);
    EXPECT_FALSE(newLog().contains("cannot share"));

    h_.delegate->stopCaptureRuntime(false);
    h_.trace.steps.clear();
    h_.mainWindow.onShareDaily(QRect(700, 860, 120, 32));
    EXPECT_EQ(h_.trace.steps, QStringList{"share.today at 700,860"});
}

// Share today from the Today page before the capture runtime exists: a link landed there while
// changed terms wait for acceptance, or while the store's key is still on its way from the keyring.
// It shares at once when the store is open, else once it has opened; the log says which.
TEST(AppDelegateEarlyShare, TodaysShareBeforeTheCaptureRuntimeSharesOrWaitsForTheStore) {
    for (const bool storeHeld : {false, true}) {
        SCOPED_TRACE(storeHeld ? "the store's open still waits for the keyring" : "the store is open");
        TempRoot root;
        const qsizetype logStart = logText().size();
        Harness h(root.path());
        h.legalCurrent = false; // the runtime waits for the acceptance
        FakeSingleInstance instance(SingleInstance::Claim::Claimed);
        AppDelegate::Dependencies d = h.dependencies();
        std::function<void()> accountRead;
        holdAccountRead(d, instance, nullptr, accountRead);
        // The first background job is the store's open.
        std::function<void()> storeOpen;
        auto jobs = std::make_shared<int>(0);
        d.runInBackground = [jobs, storeHeld, &storeOpen](std::function<void()> work) {
            if (++*jobs == 1 && storeHeld)
                storeOpen = std::move(work);
            else
                work();
        };
        launchWith(h, std::move(d));
        ASSERT_TRUE(h.delegate->accountLoaded());
        ASSERT_EQ(h.delegate->storeOpenFinished(), !storeHeld);
        instance.requests.open({QStringLiteral("quorrin-velmorith://daily")});
        pump();
        ASSERT_EQ(h.trace.count("main.show:dailyRecap"), 1) << h.trace.steps.join(", ").toStdString();
        ASSERT_FALSE(h.delegate->isCaptureRunning());
        ASSERT_TRUE(h.mainWindow.onShareDaily);

        h.mainWindow.onShareDaily(QRect(700, 860, 120, 32));
        const QString log = logText().mid(logStart);
        if (storeHeld) {
            EXPECT_EQ(h.trace.count("share.today at 700,860"), 0) << "the image needs the store";
            EXPECT_TRUE(
                log.contains("daily-recap-share: before the capture runtime; waiting for the store to "
                             "open, then sharing"))
                << log.toStdString();
            storeOpen();
            pump();
        } else {
            EXPECT_TRUE(
                log.contains("daily-recap-share: before the capture runtime; sharing from the window"))
                << log.toStdString();
        }
        EXPECT_EQ(h.trace.count("share.today at 700,860"), 1) << h.trace.steps.join(", ").toStdString();
        EXPECT_EQ(h.trace.count("popover.shareToday at 700,860"), 0);
        h.delegate.reset();
    }
}

// "open" in the link that starts Pondrel: it waits for the account read and the capture runtime and
// then opens the popover once; a signed-out user gets the launch's one sign-in window instead. The
// log says once what the link waits for.
TEST(AppDelegateAccountGate, AnOpenLinkAtAColdStartOpensThePopoverOnceThereIsOne) {
    const struct {
        const char* name;
        bool signedIn;
        bool legalCurrent;
        int popovers;         // "popover.show:deep_link"
        int signInPresented;  // "onboarding.present"
        bool waitsForRuntime; // "url event: the popover opens once the capture runtime has started"
    } cases[] = {
        {"signed in", true, true, 1, 0, false},
        {"signed in, changed terms wait for acceptance", true, false, 1, 0, true},
        {"signed out", false, true, 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        const qsizetype logStart = logText().size();
        Harness h(root.path());
        h.signedIn = c.signedIn;
        h.legalCurrent = c.legalCurrent;
        FakeRestorer restorer;
        restorer.local = true; // a returning user: without a session the sign-in is asked for
        h.restorer = restorer.make();
        FakeSingleInstance instance(SingleInstance::Claim::Claimed);
        AppDelegate::Dependencies d = h.dependencies();
        std::function<void()> accountRead;
        holdAccountRead(d, instance, nullptr, accountRead);
        int windowsMade = 0;
        countSignInWindows(d, windowsMade);
        launchWith(h, std::move(d));
        ASSERT_TRUE(accountRead);
        instance.requests.open({QStringLiteral("quorrin-velmorith://open")});
        pump();
        EXPECT_EQ(h.trace.count("popover.show:deep_link"), 0);

        accountRead();
        pump();
        if (!c.legalCurrent) {
            EXPECT_EQ(h.trace.count("popover.show:deep_link"), 0) << "no popover before the runtime";
            ASSERT_NE(h.legal, nullptr);
            h.legal->done();
            pump();
        }
        EXPECT_EQ(h.trace.count("popover.show:deep_link"), c.popovers)
            << h.trace.steps.join(", ").toStdString();
        EXPECT_EQ(h.trace.count("onboarding.present"), c.signInPresented);
        EXPECT_EQ(windowsMade, c.signedIn ? 0 : 1) << "one sign-in window";
        const QString log = logText().mid(logStart);
        EXPECT_EQ(log.count("account: the popover waits for the account to be read from the keyring"), 1)
            << log.toStdString();
        EXPECT_EQ(log.count("url event: the popover opens once the capture runtime has started"),
                  c.waitsForRuntime ? 1 : 0)
            << log.toStdString();
        h.delegate.reset();
    }
}

// A quit that begins while a link waits for the account drops the link: nothing opens on the way out.
TEST(AppDelegateAccountGate, AWaitingLinkIsDroppedOnceTheQuitHasBegun) {
    TempRoot root;
    Harness h(root.path());
    FakeSingleInstance instance(SingleInstance::Claim::Claimed);
    AppDelegate::Dependencies d = h.dependencies();
    std::function<void()> accountRead;
    holdAccountRead(d, instance, nullptr, accountRead);
    h.delegate = std::make_unique<AppDelegate>(std::move(d));
    h.delegate->applicationDidFinishLaunching();
    pump();
    ASSERT_TRUE(accountRead && instance.requests.open);
    instance.requests.open({QStringLiteral("quorrin-velmorith://daily")});
    pump();
    h.delegate->applicationShouldTerminate();
    accountRead();
    pump();
    EXPECT_EQ(h.trace.count("main.show:dailyRecap"), 0) << h.trace.steps.join(", ").toStdString();
    h.delegate.reset();
}

TEST(AppDelegateReauth, AfterTerminationTheDelegateNoLongerFollowsSignInChanges) {
    TempRoot root;
    Harness h(root.path());
    h.launch();
    h.delegate->applicationShouldTerminate();
    pump();
    ASSERT_TRUE(h.delegate->terminationReplied());
    h.trace.steps.clear();
    h.signedIn = false;
    NotificationCenter::shared().post(desktopAuthStateChanged);
    NotificationCenter::shared().post(desktopReauthRequested);
    pump();
    EXPECT_TRUE(h.trace.steps.isEmpty()) << h.trace.steps.join(", ").toStdString();
}

} // namespace
