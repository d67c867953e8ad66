#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/HotkeyManager.h"
#include "analysis/InstantScorer.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "shell/AppDelegate.h"
#include "shell/LiveWiring.h"
#include "shell/PromptWidgetRuntime.h"
#include "support/Eventually.h"
#include "support/TempRoot.h"
#include "transcript/CaptureWatchdog.h"
#include "ui/glyph/PromptWidgetController.h"

#include <QFile>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Capture no longer reaches into scoring itself: the production engine must get the hand-off from
// the wiring, or every prompt would wait for the backfill.
TEST(LiveWiring, TheCaptureEngineHandsItsStoredPromptsToInstantScoring) {
    TempRoot root;
    UserDefaults defaults;
    std::mutex lock;
    QList<Database::PromptRow> scored;
    InstantScorer::resetStateForTesting();
    InstantScorer::Services services;
    services.promptWidgetEnabled = [] { return true; };
    services.scoreBatch = [&](const QList<Database::PromptRow>& rows) {
        std::lock_guard guard(lock);
        scored += rows;
        return 0;
    };
    services.defaults = &defaults;
    services.postScoringChecks = [](int) {};
    InstantScorer::setServicesForTesting(services);

    const AXCapture::Environment environment = LiveWiring::captureEnvironment();
    ASSERT_TRUE(environment.persistence.scoreAndPulse);
    const Database::PromptRow row{7, QStringLiteral("2026-06-18T12:00:00.000Z"),
                                  QStringLiteral("org.chromium.Chromium"),
                                  QStringLiteral("a [REDACTED_EMAIL] prompt")};
    environment.persistence.scoreAndPulse(row, true);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard guard(lock);
        return !scored.isEmpty();
    }));
    EXPECT_TRUE(eventually([] { return !InstantScorer::isDrainingForTesting(); }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(scored, QList<Database::PromptRow>{row});
    }
    InstantScorer::setServicesForTesting({});
    InstantScorer::resetStateForTesting();
}

// The production set keeps every step the launch, the capture runtime and the quit use in this build.
TEST(LiveWiring, FillsEveryStepThisBuildServes) {
    const AppDelegate::Dependencies d = AppDelegate::Dependencies::live();
    const struct {
        const char* name;
        bool filled;
    } steps[] = {
        {"loadAccount", bool(d.loadAccount)},
        {"isSignedIn", bool(d.isSignedIn)},
        {"refreshSession", bool(d.refreshSession)},
        {"credentialLoadOutcome", bool(d.credentialLoadOutcome)},
        {"sessionRestorer", bool(d.sessionRestorer)},
        {"openStore", bool(d.openStore)},
        {"databaseKeyReadOutcome", bool(d.databaseKeyReadOutcome)},
        {"legalIsCurrent", bool(d.legalIsCurrent)},
        {"accessibilityTrusted", bool(d.accessibilityTrusted)},
        {"capturePaused", bool(d.capturePaused)},
        {"postNotification", bool(d.postNotification)},
        {"exitEventLoop", bool(d.exitEventLoop)},
        {"waitForPersistsInFlight", bool(d.waitForPersistsInFlight)},
        {"startAppearance", bool(d.startAppearance)},
        {"makeUpdater", bool(d.makeUpdater)},
        {"installAccessibilityBridge", bool(d.installAccessibilityBridge)},
        {"installNativeHosts", bool(d.installNativeHosts)},
        {"configureAnalytics", bool(d.configureAnalytics)},
        {"installCrashReporter", bool(d.installCrashReporter)},
        {"installHandOffs", bool(d.installHandOffs)},
        {"makeDesktopIntegration", bool(d.makeDesktopIntegration)},
        {"markCaptureEnabledIfFirst", bool(d.markCaptureEnabledIfFirst)},
        {"notificationShown", bool(d.notificationShown)},
        {"makeCapture", bool(d.makeCapture)},
        {"makePopover", bool(d.makePopover)},
        {"promptWidgetEnabled", bool(d.promptWidgetEnabled)},
        {"makePromptWidget", bool(d.makePromptWidget)},
        {"analysisHour", bool(d.analysisHour)},
        {"makeScheduler", bool(d.makeScheduler)},
        {"makeBackfillScheduler", bool(d.makeBackfillScheduler)},
        {"makeRecapScheduler", bool(d.makeRecapScheduler)},
        {"runMilestoneChecks", bool(d.runMilestoneChecks)},
        {"makeMentor", bool(d.makeMentor)},
        {"currentUser", bool(d.currentUser)},
        {"mainWindow", bool(d.mainWindow)},
    };
    for (const auto& step : steps)
        EXPECT_TRUE(step.filled) << step.name;
    // The desktop integration claims the bus name itself.
    EXPECT_FALSE(d.claimSingleInstance);
}

// The glyph's factory: none on Wayland, and the log says why; otherwise a widget that capture's
// callbacks reach (holding it weakly) and whose improve and wall actions reach the delegate's.
TEST(LiveWiring, ThePromptWidgetIsWiredToTheEngineBothWaysAndNotMadeOnWayland) {
    TempRoot root;
    UserDefaults defaults;
    Config config{Config::Values::compiledDefaults()};
    CaptureWatchdog::Environment watch;
    watch.defaults = &defaults;
    watch.trusted = [] { return true; };
    watch.paused = [](const QDateTime&) { return false; };
    CaptureWatchdog watchdog(watch);
    AXCapture::Environment env;
    env.accessibility = std::make_shared<ScriptedAccessibility>();
    env.workspace = std::make_shared<ScriptedWorkspace>();
    env.config = &config;
    env.defaults = &defaults;
    env.clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
    env.watchdog = &watchdog;
    const std::shared_ptr<AXCapture> engine = AXCapture::create(env);
    struct Engine final : Runtime::CaptureEngine {
        std::shared_ptr<AXCapture> engine;
        void stop() override {}
        void clearWidgetCallbacks() override {}
        std::shared_ptr<AXCapture> axCapture() const override { return engine; }
    } capture;
    capture.engine = engine;
    const AppDelegate::Dependencies d = AppDelegate::Dependencies::live();
    const auto logText = [] {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    DisplaySession::setWaylandForTesting(true);
    EXPECT_EQ(d.makePromptWidget(capture, {}, {}), nullptr);
    EXPECT_TRUE(logText().contains(QStringLiteral("glyph: not shown on Wayland")));
    EXPECT_FALSE(engine->onFocusedPromptFieldChanged);
    EXPECT_FALSE(engine->onDraftStarted);

    DisplaySession::setWaylandForTesting(false);
    const auto windowing = std::make_shared<FakeWindowing>();
    Windowing::install(windowing);
    ScreenGeometry::install(std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1}}));
    const auto monitor = std::make_shared<FakeGlobalInputMonitor>();
    GlobalInputMonitor::setSharedForTesting(monitor);
    int improves = 0, walls = 0;
    {
        std::unique_ptr<Runtime::PromptWidget> widget = d.makePromptWidget(
            capture, [&] { ++improves; }, [&] { ++walls; });
        ASSERT_TRUE(widget);
        ASSERT_TRUE(engine->onFocusedPromptFieldChanged && engine->onDraftStarted && engine->onDraftCleared);
        PromptWidgetController& controller = static_cast<PromptWidgetRuntime&>(*widget).controller();
        EXPECT_TRUE(controller.onFrameRefreshRequested);
        FocusedPromptField field;
        field.bundleID = QStringLiteral("com.openai.chat");
        field.frame = QRectF(400, 100, 600, 80);
        engine->onFocusedPromptFieldChanged(field);
        EXPECT_EQ(controller.state(), PromptWidgetController::State::glyph);
        EXPECT_EQ(controller.currentField(), field);
        controller.invoke(QStringLiteral("unified_card"));
        controller.openWall();
        EXPECT_EQ(improves, 1);
        EXPECT_EQ(walls, 1);
        controller.setNudgeDeferred(true);
        engine->onDraftCleared(field.bundleID);
        EXPECT_FALSE(controller.nudgeDeferred());
        controller.onFrameRefreshRequested(); // reaches the engine, which has no composer: nothing
        widget->hideNow();
        EXPECT_EQ(controller.state(), PromptWidgetController::State::hidden);
    }
    // The widget is gone: the engine's callbacks hold it weakly and do nothing.
    FocusedPromptField later;
    later.frame = QRectF(0, 0, 10, 10);
    engine->onFocusedPromptFieldChanged(later);
    engine->onDraftStarted(QStringLiteral("com.openai.chat"));
    engine->onDraftCleared(QStringLiteral("com.openai.chat"));
    GlobalInputMonitor::setSharedForTesting(nullptr);
    ScreenGeometry::install(nullptr);
    Windowing::install(nullptr);
    DisplaySession::setWaylandForTesting(std::nullopt);
}

// The mentor of this build registers its chord as it is made, and stop() releases it.
TEST(LiveWiring, TheMentorRegistersItsChordUntilStopped) {
    auto keys = std::make_shared<FakeGlobalHotKeys>();
    GlobalHotKeys::setSharedForTesting(keys);
    auto monitor = std::make_shared<FakeGlobalInputMonitor>();
    GlobalInputMonitor::setSharedForTesting(monitor);
    Windowing::install(std::make_shared<FakeWindowing>());

    struct NoEngine final : Runtime::CaptureEngine {
        void stop() override {}
        void clearWidgetCallbacks() override {}
    } capture;
    const AppDelegate::Dependencies d = AppDelegate::Dependencies::live();
    ASSERT_TRUE(d.makeMentor);
    std::unique_ptr<Runtime::Mentor> mentor = d.makeMentor(capture);
    ASSERT_EQ(keys->registered.size(), 1u);
    EXPECT_EQ(keys->registered[0].keyCode, int(HotkeyManager::defaultKeyCode));
    EXPECT_EQ(keys->registered[0].modifiers, HotkeyManager::defaultModifiers);
    EXPECT_EQ(keys->registered[0].identifier.id, HotkeyManager::mentorHotkeyId);

    mentor->stop();
    EXPECT_TRUE(keys->registered.empty());
    EXPECT_FALSE(keys->press(int(HotkeyManager::defaultKeyCode), HotkeyManager::defaultModifiers));
    mentor->stop(); // the quit stops it again
    mentor.reset();

    GlobalHotKeys::setSharedForTesting(nullptr);
    GlobalInputMonitor::setSharedForTesting(nullptr);
    Windowing::install(nullptr);
}

} // namespace
