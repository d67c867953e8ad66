#include "LiveWiring.h"

#include "BackgroundWork.h"
#include "CrashReporter.h"
#include "DesktopIntegration.h"
#include "HistoryHandOffs.h"
#include "LiveMentor.h"
#include "NativeMessagingHostInstaller.h"
#include "PostScoringHandOffs.h"
#include "PromptWidgetRuntime.h"
#include "SessionRestorer.h"
#include "Updater.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/notifications/UserNotifications.h"
#include "Platform/presence/Presence.h"
#include "Platform/singleinstance/SingleInstance.h"
#include "Platform/workspace/Workspace.h"
#include "analysis/BackfillScheduler.h"
#include "analysis/InstantScorer.h"
#include "analysis/Scheduler.h"
#include "capture/CapturePersistence.h"
#include "core/Analytics.h"
#include "core/AppAccessibility.h"
#include "core/Config.h"
#include "core/Legal.h"
#include "core/Logger.h"
#include "core/UserPresence.h"
#include "recaps/FirstTenMilestone.h"
#include "recaps/MilestoneDetector.h"
#include "recaps/RecapScheduler.h"
#include "services/AuthManager.h"
#include "recaps/WeeklyRecapComputer.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "telemetry/AppHealthTelemetry.h"
#include "telemetry/Funnel.h"
#include "transcript/CapturePauseManager.h"
#include "MainWindowRuntime.h"
#include "UninstallLeftovers.h"
#include "services/CohortClient.h"
#include "ui/design/AppAppearance.h"
#include "ui/panels/AcknowledgementsWindowController.h"
#include "ui/panels/SettingsPage.h"
#include "ui/panels/AccessibilityPage.h"
#include "ui/panels/FeedbackPage.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mainwindow/TodayRecapPage.h"
#include "ui/lab/ThinkingLabPage.h"
#include "ui/mentor/RewritesView.h"
#include "ui/reports/MeasuresPage.h"
#include "ui/reports/WeeklyHistoryView.h"
#include "ui/menubar/PopoverContentView.h"
#include "ui/menubar/PopoverController.h"
#include "ui/menubar/PopoverPlacement.h"
#include "ui/menubar/PopoverShare.h"
#include "ui/reports/WeeklyRecapScrollView.h"
#include "ui/sharing/ExpandWindowController.h"
#include "ui/sharing/WeeklyShareFlow.h"
#include "ui/onboarding/LauncherOfferWindow.h"
#include "ui/onboarding/OnboardingSignInScreen.h"
#include "ui/panels/LegalAcceptanceWindowController.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "transcript/ChromiumLaunchers.h"
#include "core/HotkeyManager.h"
#include "core/PopoverHotkey.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDateTime>
#include <QPointer>

#include <utility>

namespace {

// Stoppable runtime parts over the schedulers of this build.
template <typename T> class Stopping final : public Runtime::Stoppable {
public:
    explicit Stopping(std::unique_ptr<T> object) : object_(std::move(object)) {}
    void stop() override { object_->stop(); }

private:
    std::unique_ptr<T> object_;
};

// The capture engine; its own persistence stores the confirmed sends and counts the outcomes.
class AXCaptureEngine final : public Runtime::CaptureEngine {
public:
    AXCaptureEngine() : engine_(AXCapture::create(LiveWiring::captureEnvironment())) {
        engine_->configureNativeTranscriptCapture();
        engine_->start();
    }
    void stop() override { engine_->stop(); }
    void clearWidgetCallbacks() override {
        engine_->onFocusedPromptFieldChanged = {};
        engine_->onDraftStarted = {};
        engine_->onDraftCleared = {};
    }
    std::shared_ptr<AXCapture> axCapture() const override { return engine_; }

private:
    std::shared_ptr<AXCapture> engine_;
};

// The status item the weekly share's menu hangs from, while there is one.
QPointer<PopoverController>& currentStatusItem() {
    static QPointer<PopoverController> current;
    return current;
}

// The status item and its popover as the delegate drives them.
class StatusItemPopover final : public Runtime::Popover {
public:
    explicit StatusItemPopover(PopoverController::Dependencies dependencies)
        : controller_(std::move(dependencies)) {
        currentStatusItem() = &controller_;
    }
    void setSignedOutRecoveryMode(bool on) override { controller_.setSignedOutRecoveryMode(on); }
    void markRecapPending() override {
        controller_.recapPending = true;
        controller_.refreshMenuBarIcon();
    }
    void showSummoned(const QString& source) override { controller_.showSummoned(source); }
    void clearRecapPending() override {
        controller_.recapPending = false;
        controller_.refreshMenuBarIcon();
    }
    void openExpandWindow() override { controller_.openExpandWindowImpl(); }
    void closePopover() override { controller_.closePopover(); }
    void shareToday(const std::optional<QRect>& pressedButton) override {
        controller_.shareToday(pressedButton);
    }

private:
    PopoverController controller_;
};

// The onboarding window as the delegate holds it.
class OnboardingWindowHost final : public Runtime::Window {
public:
    explicit OnboardingWindowHost(std::function<void()> onFinish) {
        OnboardingWindow::Dependencies d;
        d.signedIn = [] {
            const AuthManager& account = AuthManager::shared();
            return account.isSignedIn() && account.user().has_value();
        };
        // The demo names the default chord whatever the user rebound: its monitor takes that one.
        d.rewriteChord =
            HotkeyManager::displayString(HotkeyManager::defaultKeyCode, HotkeyManager::defaultModifiers);
        const Config::Hotkey popover = Config::shared().globalHotkey().value_or(
            Config::Hotkey{PopoverHotkey::defaultKeyCode, PopoverHotkey::defaultModifiers});
        d.popoverChord = HotkeyManager::displayString(popover.keyCode, popover.modifierFlags);
        d.launchers = std::make_shared<ChromiumLaunchers>(ChromiumLaunchers::environmentPaths(),
                                                          Accessibility::current());
        d.loginScreen =
            [](const OnboardingLoginScreen::Frame& frame) -> std::unique_ptr<OnboardingLoginScreen> {
            return std::make_unique<OnboardingSignInScreen>(frame, OnboardingSignInScreen::Services{});
        };
        window_ = std::make_unique<OnboardingWindow>(std::move(d));
        window_->onFinish = std::move(onFinish);
    }
    void present() override { window_->present(); }

private:
    std::unique_ptr<OnboardingWindow> window_;
};

// The acceptance window of changed terms as the delegate holds it.
class LegalWindowHost final : public Runtime::Window {
public:
    LegalWindowHost(std::function<void()> onAccept, std::function<void()> requestQuit) {
        window_ = std::make_unique<LegalAcceptanceWindowController>();
        window_->onAccept = std::move(onAccept);
        window_->requestQuit = std::move(requestQuit);
    }
    void present() override {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

private:
    std::unique_ptr<LegalAcceptanceWindowController> window_;
};

class SharedUpdater final : public Runtime::Updater {
public:
    explicit SharedUpdater(::Updater& updater) : updater_(updater) {}
    QString currentVersionDisplay() const override { return ::Updater::currentVersionDisplay(); }
    void applicationWillTerminate() override { updater_.applicationWillTerminate(); }

private:
    ::Updater& updater_;
};

} // namespace

AppDelegate::Dependencies AppDelegate::Dependencies::live() {
    Dependencies d;
    LiveWiring::wireAccount(d);
    LiveWiring::wireStore(d);
    LiveWiring::wireLaunch(d);
    LiveWiring::wireDesktop(d);
    LiveWiring::wireNotifications(d);
    LiveWiring::wireCapture(d);
    LiveWiring::wireSchedulers(d);
    LiveWiring::wireMilestones(d);
    LiveWiring::wirePopover(d);
    LiveWiring::wireGlyph(d);
    LiveWiring::wireMentor(d);
    LiveWiring::wireMainWindow(d);
    LiveWiring::wireOnboarding(d);
    LiveWiring::wireLegal(d);
    LiveWiring::wireAcknowledgements(d);
    return d;
}

namespace LiveWiring {

// ---- The account ------------------------------------------------------------------------------------

void wireAccount(AppDelegate::Dependencies& d) {
    d.loadAccount = [] { AuthManager::shared(); };
    d.isSignedIn = [] {
        const AuthManager& account = AuthManager::shared();
        return account.isSignedIn() && account.user().has_value();
    };
    d.currentUser = [] { return AuthManager::shared().user(); };
    d.refreshSession = [] { return AuthManager::shared().refreshIfNeeded(); };
    d.credentialLoadOutcome = [] {
        return CredentialReadHealths::toString(AuthManager::shared().credentialLoadHealth());
    };
    d.sessionRestorer = [] { return SessionRestorer::live(); };
}

// ---- The store --------------------------------------------------------------------------------------

void wireStore(AppDelegate::Dependencies& d) {
    d.openStore = [] { Database::shared().open(); };
    d.databaseKeyReadOutcome = [] { return CredentialReadHealths::toString(Keychain::lastReadHealth()); };
}

// ---- The launch steps -------------------------------------------------------------------------------

void wireLaunch(AppDelegate::Dependencies& d) {
    d.exitEventLoop = [] { QCoreApplication::exit(0); };
    d.startAppearance = [] { AppAppearance::startObserving(); };
    d.makeUpdater = [](std::function<void()> requestQuit) -> std::unique_ptr<Runtime::Updater> {
        ::Updater::quitRequester = std::move(requestQuit);
        return std::make_unique<SharedUpdater>(::Updater::shared());
    };
    d.installAccessibilityBridge = [] { AppAccessibility::installNotificationBridge(); };
    d.installNativeHosts = [] {
        NativeMessagingHostInstaller::installIfNeeded(Config::shared().nativeHostExtensionIDs());
    };
    d.configureAnalytics = [] { Analytics::shared().configureIfConsented(); };
    d.installCrashReporter = [] { CrashReporter::installAndFlushPrior(); };
    d.installHandOffs = [] {
        UserPresence::setSources({[]() -> std::optional<bool> { return Presence::shared().screenLocked(); },
                                  [] { return Presence::shared().idleSeconds(); }});
        installHistoryClientHandOffs();
        installPostScoringHandOffs();
        CapturePauseManager::shared().setHooks(
            {[](const QString& reason) { AppHealthTelemetry::shared().emitSnapshot(reason); },
             [](const QString& text) {
                 AppAccessibility::announce(text, AppAccessibility::Priority::medium);
             }});
    };
}

// ---- The desktop: bus name, requests, URL handler ---------------------------------------------------

void wireDesktop(AppDelegate::Dependencies& d) {
    d.claimSingleInstance = [] {
        // Holding the bundle identifier's name on the session bus is how the browser's native host,
        // and a second start, know that Pondrel runs.
        const QString busName = Bundle::main().bundleIdentifier.value_or(QString());
        const SingleInstance::Claim claim = SingleInstance::shared().claim(busName);
        if (claim != SingleInstance::Claim::Claimed)
            Logger::log(QStringLiteral("single-instance: %1 not claimed: %2")
                            .arg(busName, QLatin1String(toString(claim))));
    };
    d.claimSingleInstance = nullptr; // the desktop integration claims, and answers the taps
    d.makeDesktopIntegration = [](const ShellRoutes& routes, std::function<void()> requestQuit) {
        DesktopIntegration::Dependencies desktop;
        desktop.routes = routes;
        desktop.quit = std::move(requestQuit);
        desktop.busName = Bundle::main().bundleIdentifier.value_or(QString());
        return std::make_unique<DesktopIntegration>(std::move(desktop));
    };
}

// ---- Notifications and the funnel -------------------------------------------------------------------

void wireNotifications(AppDelegate::Dependencies& d) {
    d.postNotification = [](const UserNotifications::Request& request) {
        UserNotifications::shared().add(request);
    };
    d.markCaptureEnabledIfFirst = [] { Funnel::markCaptureEnabledIfFirst(); };
    d.notificationShown = [](const QString& kind) { Funnel::notificationShown(kind); };
}

// ---- The capture engine -----------------------------------------------------------------------------

AXCapture::Environment captureEnvironment() {
    AXCapture::Environment environment;
    environment.persistence.scoreAndPulse = [](const Database::PromptRow& row, bool verifiedSubmission) {
        InstantScorer::scoreAndPulse(row, verifiedSubmission);
    };
    return environment;
}

void wireCapture(AppDelegate::Dependencies& d) {
    d.accessibilityTrusted = [](bool prompt) { return Accessibility::current()->isProcessTrusted(prompt); };
    d.capturePaused = [] { return CapturePauseManager::shared().isPaused(QDateTime::currentDateTimeUtc()); };
    d.awaitCohortRequests = [] { CohortClient::shared().waitForBackgroundWork(); };
    d.waitForPersistsInFlight = [](std::chrono::milliseconds budget) {
        return BackgroundWork::run<void>([budget] { CapturePersistence::waitForPersistsInFlight(budget); });
    };
    d.makeCapture = []() -> std::unique_ptr<Runtime::CaptureEngine> {
        return std::make_unique<AXCaptureEngine>();
    };
}

// ---- The schedulers ---------------------------------------------------------------------------------

void wireSchedulers(AppDelegate::Dependencies& d) {
    d.analysisHour = [] { return Config::shared().analysisHour(); };
    d.makeScheduler = [](int hour) -> std::unique_ptr<Runtime::Stoppable> {
        auto scheduler = std::make_unique<::Scheduler>(hour);
        scheduler->start();
        return std::make_unique<Stopping<::Scheduler>>(std::move(scheduler));
    };
    d.makeBackfillScheduler = []() -> std::unique_ptr<Runtime::Stoppable> {
        auto backfill = std::make_unique<BackfillScheduler>();
        backfill->start();
        return std::make_unique<Stopping<BackfillScheduler>>(std::move(backfill));
    };
    d.makeRecapScheduler = [](int weeklyHour, int dailyHour,
                              std::function<void()> onFire) -> std::unique_ptr<Runtime::Stoppable> {
        auto recaps = std::make_unique<RecapScheduler>(weeklyHour, dailyHour);
        recaps->onWeeklyFire = onFire;
        recaps->onDailyFire = onFire;
        recaps->start();
        return std::make_unique<Stopping<RecapScheduler>>(std::move(recaps));
    };
}

// ---- Milestones -------------------------------------------------------------------------------------

void wireMilestones(AppDelegate::Dependencies& d) {
    d.runMilestoneChecks = [](const QList<TileCanvas::Tile>& today) {
        MilestoneDetector::runAllChecks(today);
        FirstTenMilestone::seedIfExistingInstall();
    };
}

// ---- The popover ------------------------------------------------------------------------------------

void wirePopover(AppDelegate::Dependencies& d) {
    d.makePopover = [](Runtime::CaptureEngine& capture, const ShellRoutes& routes,
                       QMenu* statusMenu) -> std::unique_ptr<Runtime::Popover> {
        PopoverController::Dependencies popover;
        popover.statusMenu = statusMenu;
        if (const std::shared_ptr<AXCapture> engine = capture.axCapture()) {
            const std::weak_ptr<AXCapture> weak = engine;
            popover.installTrustHandler = [weak](std::function<void(bool)> handler) {
                if (const auto held = weak.lock())
                    held->onTrustChanged = std::move(handler);
            };
        }
        popover.activateApplication = routes.activateApplication;
        const std::function<void(ShellRoutes::Section)> show = routes.showMainWindow;
        if (show) {
            popover.openMainWindow = [show] { show(ShellRoutes::Section::dailyRecap); };
            popover.openSettings = [show] { show(ShellRoutes::Section::settings); };
        }
        // Today's view over the application's store.
        popover.makeContent = [] {
            return std::make_unique<PopoverContentView>(popoverContentDependencies());
        };
        // The expanded wall; the shares run on the shared store, share service and share menu.
        popover.makeExpandWindow = [](const QString& isoDate) -> std::unique_ptr<ExpandWindow> {
            return std::make_unique<ExpandWindowController>(isoDate);
        };
        return std::make_unique<StatusItemPopover>(std::move(popover));
    };
}

PopoverContentView::Dependencies popoverContentDependencies() {
    PopoverContentView::Dependencies content;
    // The greeting names the signed-in user.
    content.currentUser = [] { return AuthManager::shared().user(); };
    // Accessibility on, yet a browser still shows no page: the launchers' override, in one window
    // made at the first offer and kept; it goes when the event loop ends, before the application.
    content.offerChromiumLaunchers = [] {
        static LauncherOfferWindow* window = nullptr;
        static bool ended = false;
        if (ended || !QCoreApplication::instance())
            return false;
        if (!window) {
            window = new LauncherOfferWindow(std::make_shared<ChromiumLaunchers>(
                ChromiumLaunchers::environmentPaths(), Accessibility::current()));
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                ended = true;
                delete std::exchange(window, nullptr);
            });
        }
        return window->offer();
    };
    return content;
}

// ---- The glyph --------------------------------------------------------------------------------------

void wireGlyph(AppDelegate::Dependencies& d) {
    d.promptWidgetEnabled = [] { return Config::shared().promptWidgetEnabled(); };
    d.makePromptWidget = PromptWidgetRuntime::make;
}

// ---- The mentor -------------------------------------------------------------------------------------

void wireMentor(AppDelegate::Dependencies& d) {
    d.makeMentor = [](Runtime::CaptureEngine& capture) -> std::unique_ptr<Runtime::Mentor> {
        return std::make_unique<LiveMentor>(capture);
    };
}

// ---- The main window --------------------------------------------------------------------------------

// The window and its pages. A section's page is made at its first visit and kept; one without a
// registered page shows an empty content area. Register a page here, one line each.
std::unique_ptr<MainWindowController> makeMainWindowController() {
    auto window = std::make_unique<MainWindowController>();
    window->setPageFactory(MainWindowSection::log, [] { return std::make_unique<LogPanelView>(); });
    window->setPageFactory(MainWindowSection::rewrites, [] { return std::make_unique<RewritesView>(); });
    window->setPageFactory(MainWindowSection::measures, makeMeasuresPage);
    window->setPageFactory(MainWindowSection::settings,
                           [] { return makeSettingsPage(settingsPageServices()); });
    window->setPageFactory(MainWindowSection::thinkingLab, [] { return makeThinkingLabPage(); });
    window->setPageFactory(MainWindowSection::feedback, [] { return makeFeedbackPage(); });
    window->setAccessibilityPageFactory([] { return makeAccessibilityPage(); });
    window->setTodayPageFactory([](const QString& today, std::function<void()> share) {
        return makeTodayRecapPage(today, std::move(share), Database::shared());
    });
    window->setPageFactory(MainWindowSection::weekly, [] {
        const QDateTime now = QDateTime::currentDateTime();
        return std::make_unique<WeeklyHistoryView>(
            WeeklyRecapComputer::mostRecentCompletedWeekEndingISO(now).value_or(
                now.date().toString(QStringLiteral("yyyy-MM-dd"))));
    });
    return window;
}

namespace {

// The one main window of the process, once made (none after the event loop ended).
MainWindowRuntime*& liveMainWindow() {
    static MainWindowRuntime* window = nullptr;
    return window;
}

// Brings Pondrel in front of the other applications: its main window, when it is on screen (the
// window of a pressed share, the one a menu item or a link goes on to), raised and made active.
// The window manager is asked as a pager asks, which it obeys, where an application's own request
// may be refused as stealing the focus. A window not yet shown comes forward as it shows.
void bringMainWindowForward() {
    MainWindowRuntime* runtime = liveMainWindow();
    if (!runtime || !runtime->controllerMade())
        return;
    QWidget* window = runtime->controller().window();
    if (!window || !window->isVisible())
        return;
    window->raise();
    window->activateWindow();
    // A window number means something to the window manager on X11 only.
    if (!DisplaySession::isWayland())
        Workspace::current()->activate(static_cast<std::uint32_t>(window->winId()));
}

} // namespace

// "Share your week →" on the weekly recap pages, its menu under the tray item when it has a place.
static void installWeeklyShareFlow() {
    WeeklyShareFlow::Dependencies weekly;
    weekly.activateApplication = bringMainWindowForward;
    weekly.menuBarAnchor = []() -> std::optional<QRect> {
        const PopoverController* item = currentStatusItem();
        if (!item || !item->trayIcon() || item->trayIcon()->geometry().isEmpty())
            return std::nullopt;
        return item->trayIcon()->geometry();
    };
    auto flow = std::make_shared<WeeklyShareFlow>(std::move(weekly));
    WeeklyRecapScrollView::setShareFlow(
        [flow](WeeklyRecapScrollView& page, BrandButton& button) { flow->shareTapped(page, button); });
}

// Today's share from the Today page before the status item exists: the popover's share road on its
// own, its menu at the pressed button (on Wayland at the pointer while our window has the focus).
static void shareTodayWithoutStatusItem(const std::optional<QRect>& pressedButton) {
    static PopoverShare* share = nullptr;
    static bool ended = false;
    if (ended || !QCoreApplication::instance())
        return;
    if (!share) {
        PopoverShare::Dependencies sharing;
        sharing.anchor = [](const std::optional<QRect>& pressed) -> std::optional<ShareAnchor> {
            PopoverPlacement::ShareAnchorInputs in;
            in.wayland = DisplaySession::isWayland();
            in.ourWindowFocused = QGuiApplication::focusWindow() != nullptr;
            in.pointer = QCursor::pos();
            in.pressedButton = pressed;
            if (QScreen* primary = QGuiApplication::primaryScreen())
                in.primaryAvailable = primary->availableGeometry();
            const std::optional<QRect> rect = PopoverPlacement::shareAnchor(in);
            return rect ? std::optional(ShareAnchor{*rect}) : std::nullopt;
        };
        sharing.activateApplication = bringMainWindowForward;
        share = new PopoverShare(std::move(sharing));
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            ended = true;
            delete std::exchange(share, nullptr);
        });
    }
    share->performShareFromPopover(ShareFormat::png, pressedButton);
}

void wireMainWindow(AppDelegate::Dependencies& d) {
    d.activateApplication = bringMainWindowForward;
    d.shareTodayWithoutStatusItem = shareTodayWithoutStatusItem;
    d.mainWindow = []() -> Runtime::MainWindow* {
        // One per process; its widgets go when the event loop ends, before the application object.
        MainWindowRuntime*& window = liveMainWindow();
        static bool ended = false;
        if (!window && !ended && QCoreApplication::instance()) {
            installWeeklyShareFlow();
            window = new MainWindowRuntime(makeMainWindowController);
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                ended = true;
                delete std::exchange(liveMainWindow(), nullptr);
            });
        }
        return window;
    };
}

// ---- Onboarding -------------------------------------------------------------------------------------

void wireOnboarding(AppDelegate::Dependencies& d) {
    // The sign-in screen comes with the account forms; until then screen 3 stays empty.
    d.makeOnboardingWindow = [](std::function<void()> onFinish) -> std::unique_ptr<Runtime::Window> {
        return std::make_unique<OnboardingWindowHost>(std::move(onFinish));
    };
}

// ---- Legal ------------------------------------------------------------------------------------------

void wireLegal(AppDelegate::Dependencies& d) {
    d.legalIsCurrent = [] { return LegalAcceptance::isCurrent(); };
    d.makeLegalAcceptanceWindow = [](std::function<void()> onAccept,
                                     std::function<void()> requestQuit) -> std::unique_ptr<Runtime::Window> {
        return std::make_unique<LegalWindowHost>(std::move(onAccept), std::move(requestQuit));
    };
}

// ---- Acknowledgements -------------------------------------------------------------------------------

void wireAcknowledgements(AppDelegate::Dependencies& d) {
    d.openAcknowledgements = [] {
        // One window for the menu, made at its first use and kept at its size and scroll position;
        // it goes when the event loop ends, before the application object.
        static AcknowledgementsWindowController* window = nullptr;
        static bool ended = false;
        if (ended || !QCoreApplication::instance())
            return;
        if (!window) {
            window = new AcknowledgementsWindowController;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                ended = true;
                delete std::exchange(window, nullptr);
            });
        }
        window->show();
        window->raise();
        window->activateWindow();
    };
}

SettingsPanelView::Services settingsPageServices() {
    SettingsPanelView::Services services;
    services.checkForUpdates = [] { ::Updater::shared().checkForUpdatesFromMenu(); };
    services.autoInstallEnabled = [] { return ::Updater::shared().autoInstallEnabled(); };
    services.setAutoInstallEnabled = [](bool on) { ::Updater::shared().setAutoInstallEnabled(on); };
    services.betaChannelEnabled = [] { return ::Updater::betaChannelEnabled(); };
    services.setBetaChannelEnabled = [](bool on) { ::Updater::setBetaChannelEnabled(on); };
    services.currentVersionDisplay = [] { return ::Updater::currentVersionDisplay(); };
    // The delegate's quit request, as the updater has it.
    services.quit = [] {
        if (::Updater::quitRequester)
            ::Updater::quitRequester();
    };
    services.openURL = [](const QUrl& url) { return Workspace::current()->open(url); };
    // The page exists only once the account was read, so these never wait for the keyring.
    services.isSignedIn = [] { return AuthManager::shared().isSignedIn(); };
    services.user = [] { return AuthManager::shared().user(); };
    services.startGoogleConsentSync = [] { AuthManager::shared().startGoogleConsentSync(); };
    services.account = &AuthManager::shared();
    services.stopRuntimeForUninstall = [] {
        if (AppDelegate* delegate = AppDelegate::current())
            delegate->stopRuntimeForUninstall();
    };
    services.removeDesktopFiles = [] {
        return UninstallLeftovers::remove(UninstallLeftovers::defaultLocations());
    };
    services.quitAfterUninstall = [] {
        if (AppDelegate* delegate = AppDelegate::current())
            delegate->quitAfterUninstall();
        else
            QCoreApplication::exit(0);
    };
    return services;
}

} // namespace LiveWiring
