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
#include "shell/Updater.h"
#include "support/Eventually.h"
#include "support/TempRoot.h"
#include "transcript/CaptureWatchdog.h"
#include "ui/glyph/GlyphActionRow.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/GlyphTapLabel.h"
#include "ui/glyph/PromptWidgetController.h"
#include "ui/design/BrandButton.h"
#include "ui/menubar/PopoverContentTestSupport.h"
#include "ui/onboarding/LauncherOfferWindow.h"
#include "ui/onboarding/LauncherRows.h"
#include "ui/onboarding/OnboardingSignInScreen.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/panels/AcknowledgementsWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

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
        {"openAcknowledgements", bool(d.openAcknowledgements)},
        {"makeMentor", bool(d.makeMentor)},
        {"currentUser", bool(d.currentUser)},
        {"mainWindow", bool(d.mainWindow)},
        {"activateApplication", bool(d.activateApplication)},
        {"shareTodayWithoutStatusItem", bool(d.shareTodayWithoutStatusItem)},
    };
    for (const auto& step : steps)
        EXPECT_TRUE(step.filled) << step.name;
    // The desktop integration claims the bus name itself.
    EXPECT_FALSE(d.claimSingleInstance);
}

// Help → Acknowledgements: one window, made at the first request and kept, in front at every one.
TEST(LiveWiring, TheMenusAcknowledgementsKeepOneWindow) {
    const AppDelegate::Dependencies d = AppDelegate::Dependencies::live();
    const auto shown = [] {
        QList<AcknowledgementsWindowController*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<AcknowledgementsWindowController*>(w);
                window && window->isVisible())
                windows << window;
        return windows;
    };
    d.openAcknowledgements();
    const QList<AcknowledgementsWindowController*> first = shown();
    ASSERT_EQ(first.size(), 1);
    first[0]->resize(500, 400);
    first[0]->close();
    d.openAcknowledgements();
    d.openAcknowledgements();
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(first[0]->size(), QSize(500, 400));
    first[0]->close();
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
        // The card's improve row and its "See more ›" link reach the same two.
        controller.glyphRoot()->onClick();
        ASSERT_EQ(controller.state(), PromptWidgetController::State::card);
        auto* row = controller.panel().contentView()->findChild<GlyphActionRow*>();
        auto* link = controller.panel().contentView()->findChild<GlyphTapLabel*>();
        ASSERT_TRUE(row && link);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        EXPECT_EQ(improves, 2);
        EXPECT_EQ(walls, 2);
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

// Bringing Pondrel forward raises its main window, when it is on screen, and asks the window manager
// to activate it wherever Qt is an X11 client: under XWayland in a Wayland session too. On Wayland
// there is no window number to ask with.
TEST(LiveWiring, ActivatingTheApplicationAsksTheWindowManagerWhereQtRunsOnX11) {
    TempRoot root;
    const auto workspace = std::make_shared<ScriptedWorkspace>();
    Workspace::install(workspace);
    const AppDelegate::Dependencies d = AppDelegate::Dependencies::live();
    ASSERT_TRUE(d.activateApplication && d.mainWindow);
    Runtime::MainWindow* window = d.mainWindow();
    ASSERT_NE(window, nullptr);
    d.activateApplication();
    EXPECT_TRUE(workspace->activatedWindows().empty()) << "no window on screen yet: nothing to bring";

    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    window->show(QStringLiteral("log"));
    const struct {
        const char* name;
        bool wayland;
        bool waylandSession;
        bool asksTheWindowManager;
    } cases[] = {
        {"X11", false, false, true},
        {"XWayland in a Wayland session", false, true, true},
        {"Wayland", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySession::setWaylandForTesting(c.wayland);
        DisplaySession::setWaylandSessionForTesting(c.waylandSession);
        const size_t before = workspace->activatedWindows().size();
        d.activateApplication();
        EXPECT_EQ(workspace->activatedWindows().size(), before + (c.asksTheWindowManager ? 1 : 0));
    }
    DisplaySession::setWaylandForTesting(std::nullopt);
    DisplaySession::setWaylandSessionForTesting(std::nullopt);
    window->orderOut();
    Workspace::install(nullptr);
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
    const Runtime::Mentor::HotkeyState registered = mentor->hotkeyState();
    EXPECT_EQ(registered.chord, QStringLiteral("Ctrl+Shift+M"));
    EXPECT_EQ(registered.refusal, std::nullopt);

    mentor->stop();
    EXPECT_TRUE(keys->registered.empty());
    EXPECT_FALSE(keys->press(int(HotkeyManager::defaultKeyCode), HotkeyManager::defaultModifiers));
    mentor->stop(); // the quit stops it again
    mentor.reset();

    // The chord held elsewhere: the mentor says so, with the desktop's answer.
    keys->nextStatus = GlobalHotKeys::Status::Taken;
    mentor = d.makeMentor(capture);
    EXPECT_TRUE(keys->registered.empty());
    EXPECT_EQ(mentor->hotkeyState().refusal, QStringLiteral("status=1 \u2014 likely taken by another app"));
    mentor.reset();

    GlobalHotKeys::setSharedForTesting(nullptr);
    GlobalInputMonitor::setSharedForTesting(nullptr);
    Windowing::install(nullptr);
}

// What the Settings page is handed: the updater's beta channel and version, the workspace's opener and
// the shell's quit request, each reaching the real one.
TEST(LiveWiring, TheSettingsPageReachesTheUpdaterTheWorkspaceAndTheQuit) {
    TempRoot root;
    auto workspace = std::make_shared<ScriptedWorkspace>();
    Workspace::install(workspace);
    int quits = 0;
    const std::function<void()> previousQuit = std::exchange(::Updater::quitRequester, [&] { ++quits; });

    const SettingsPanelView::Services services = LiveWiring::settingsPageServices();
    for (const bool filled : {bool(services.checkForUpdates), bool(services.autoInstallEnabled),
                              bool(services.setAutoInstallEnabled), bool(services.isSignedIn),
                              bool(services.user), bool(services.startGoogleConsentSync)})
        EXPECT_TRUE(filled);
    services.setBetaChannelEnabled(true);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(::Updater::betaChannelKey));
    EXPECT_TRUE(services.betaChannelEnabled());
    services.setBetaChannelEnabled(false);
    EXPECT_FALSE(services.betaChannelEnabled());
    EXPECT_EQ(services.currentVersionDisplay(), ::Updater::currentVersionDisplay());
    EXPECT_TRUE(services.currentVersionDisplay().startsWith(QLatin1Char('v')));

    const QUrl page(QStringLiteral("https://example.invalid/privacy.html"));
    EXPECT_TRUE(services.openURL(page));
    workspace->setOpenResult(false);
    EXPECT_FALSE(services.openURL(page));
    EXPECT_EQ(workspace->openedURLs().size(), 2u);
    services.quit();
    EXPECT_EQ(quits, 1);

    ::Updater::quitRequester = previousQuit;
    Workspace::install(nullptr);
}

// The popover's content as the shell makes it: a tap on the accessibility banner that turns the
// bus on reaches the browser launchers' offer, which comes forward with the row of a launcher
// lacking the flag (the desktop's own entries here: a private XDG tree); the settings stay shut.
TEST(LiveWiring, ThePopoversBannerTapWithAccessibilityOnOffersTheBrowserLaunchers) {
    ContentFixture fixture;
    QTemporaryDir xdg;
    QDir().mkpath(xdg.filePath("home/applications"));
    QDir().mkpath(xdg.filePath("system/applications"));
    {
        QFile entry(xdg.filePath("system/applications/chromium.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nName=Chromium\nExec=/usr/bin/chromium %U\n");
    }
    const QByteArray previousHome = qgetenv("XDG_DATA_HOME"), previousDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", xdg.filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", xdg.filePath("system").toLocal8Bit());
    const auto accessibility = std::make_shared<PromptableAccessibility>();
    accessibility->grantOnPrompt = true;
    Accessibility::install(accessibility);
    const auto offered = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<LauncherOfferWindow*>(w); window && window->isVisible())
                return window;
        return static_cast<LauncherOfferWindow*>(nullptr);
    };

    PopoverContentView::Dependencies d = LiveWiring::popoverContentDependencies();
    ASSERT_TRUE(d.offerChromiumLaunchers);
    EXPECT_TRUE(d.currentUser);
    EXPECT_FALSE(d.accessibility); // the application's own, installed above
    d.store = &fixture.store;
    d.milestones = &fixture.milestones;
    d.workspace = fixture.workspace;
    d.appearance = fixture.appearance;
    d.firstFive.defaults = &fixture.defaults;
    d.firstFive.analytics = &fixture.analytics;
    d.firstFive.config = &fixture.config;
    {
        PopoverContentView view(std::move(d));
        view.setAccessibilityBannerVisible(true);
        view.axBanner()->click();
        EXPECT_EQ(accessibility->prompts, 1);
        ASSERT_TRUE(eventually([&] { return offered() != nullptr; }));
        LauncherOfferWindow* window = offered();
        ASSERT_NE(window->rows(), nullptr);
        EXPECT_TRUE(window->rows()->rowTexts().contains(
            "Chromium shows pages to Pondrel only when started with accessibility on. Add that to its "
            "launcher, for your account only? Undo puts it back."));
        EXPECT_TRUE(fixture.workspace->openedURLs().empty());
        window->close();
    }

    Accessibility::install(nullptr);
    qputenv("XDG_DATA_HOME", previousHome);
    qputenv("XDG_DATA_DIRS", previousDirs);
}

} // namespace

// The onboarding window the delegate makes carries the account screen, so a signed-out user (a
// re-authentication included) gets the form on screen 3 rather than an empty page.
TEST(LiveWiring, TheOnboardingWindowHostsTheSignInScreen) {
    TempRoot root;
    const AppDelegate::Dependencies d = AppDelegate::Dependencies::live();
    std::unique_ptr<Runtime::Window> host = d.makeOnboardingWindow([] {});
    host->present();
    OnboardingWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<OnboardingWindow*>(w); candidate && candidate->isVisible())
            window = candidate;
    ASSERT_NE(window, nullptr);
    auto* screen = dynamic_cast<OnboardingSignInScreen*>(window->loginScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mode(), OnboardingLoginMode::signUp);
    host.reset();
}
