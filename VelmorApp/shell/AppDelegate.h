#pragma once

#include "Platform/notifications/UserNotifications.h"
#include "core/TileCanvas.h"
#include "services/AccountRecords.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AXCapture;
class AnalysisHealthTelemetry;
class DesktopIntegration;
struct ShellRoutes;
class Analytics;
class AppHealthTelemetry;
class CaptureWatchdog;
class Clock;
class Database;
class HistoryClient;
class QMenu;
class SessionRestorer;
class UserDefaults;

// The long-lived objects of the capture runtime as the delegate sees them. Each is made by a factory
// of AppDelegate::Dependencies, already started; the delegate only stops and releases it.
namespace Runtime {

class Stoppable {
public:
    virtual ~Stoppable() = default;
    // Called again at termination after the quit request stopped it: a second call must be harmless.
    virtual void stop() = 0;
};

// The capture engine, created, configured with its transcript capture and started by its factory.
class CaptureEngine : public Stoppable {
public:
    // Empties the engine's focused-field, draft-started and draft-cleared callbacks (no prompt widget).
    virtual void clearWidgetCallbacks() = 0;
    // The engine itself, for the popover, the widget and the mentor; none for a stand-in.
    virtual std::shared_ptr<AXCapture> axCapture() const { return nullptr; }
};

// The menu-bar item and its popover.
class Popover {
public:
    virtual ~Popover() = default;
    // The item stays after a sign-out and offers sign-in.
    virtual void setSignedOutRecoveryMode(bool on) = 0;
    // A recap fired: mark it pending and redraw the menu-bar icon.
    virtual void markRecapPending() = 0;
    virtual void showSummoned(const QString& source) = 0;
    // A recap was opened: recapPending false and the menu-bar icon redrawn.
    virtual void clearRecapPending() {}
    // Opens, or refreshes, the expanded day wall for today.
    virtual void openExpandWindow() {}
    // Closes the popover when it is shown.
    virtual void closePopover() {}
    // Shares today as a PNG from the main window: its menu at the status item where the tray says
    // where it is, else at the pressed button (global; none: the screen's corner).
    virtual void shareToday(const std::optional<QRect>& pressedButton) { (void)pressedButton; }
};

// The glyph beside the prompt field; its factory wires it to the engine both ways.
class PromptWidget {
public:
    virtual ~PromptWidget() = default;
    virtual void hideNow() = 0;
};

// The rewrite mentor; its factory registers the mentor hot key, stop() releases it.
class Mentor : public Stoppable {
public:
    virtual void onHotkeyPressed(const QString& trigger) = 0;
    // The hot key as the factory's registration left it: the chord in use ("Ctrl+Shift+M") and,
    // when the desktop refused it, why ("status=3 \u2014 Wayland has no global hot keys").
    struct HotkeyState {
        QString chord;
        std::optional<QString> refusal;
    };
    virtual HotkeyState hotkeyState() = 0;
};

// The onboarding or sign-in window, and the legal-acceptance window.
class Window {
public:
    virtual ~Window() = default;
    // Shows the window in front and activates the application.
    virtual void present() = 0;
};

// The main window (one per process).
class MainWindow {
public:
    virtual ~MainWindow() = default;
    // Sections: "rewrites", "dailyRecap", "weekly", "thinkingLab", "measures", "settings", "feedback", "log".
    virtual void show(const QString& section) = 0;
    virtual void orderOut() = 0;
    // Replaces the window's share and carry-forward callbacks. The daily share carries the pressed
    // share button's place on the screen, when it is known.
    virtual void setRecapHandlers(std::function<void(const std::optional<QRect>& pressedButton)> onShareDaily,
                                  std::function<void()> onShareWeekly,
                                  std::function<void(const QStringList& weekDates)> onCarryWeekly) = 0;
    // The account as the window may read it without waiting for the keyring: whether one is signed
    // in, and the user's profile for the sidebar's chip (both answer "no" until the account is read).
    virtual void setAccount(std::function<bool()> signedIn, std::function<std::optional<AuthUser>()> user) {
        (void)signedIn;
        (void)user;
    }
};

// The software updater.
class Updater {
public:
    virtual ~Updater() = default;
    virtual QString currentVersionDisplay() const = 0;
    virtual void applicationWillTerminate() = 0;
};

} // namespace Runtime

// Owner of every long-lived object of the menu-bar application; created once by the entry point.
// Everything runs on the main thread; what may wait for the keyring or the network runs on workers
// and comes back to the main thread, so the event loop never stops for them.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { terminateNow, terminateLater };

    // Collaborators, timers and one factory per object made later. A collaborator left empty takes the
    // production default named beside it. A factory left empty skips its step and that step's log
    // line; Dependencies::live() fills every factory this build can serve.
    struct Dependencies {
        // Collaborators.
        UserDefaults* defaults = nullptr;        // UserDefaults::standard()
        Database* database = nullptr;            // Database::shared()
        HistoryClient* history = nullptr;        // HistoryClient::shared(), made once the account is loaded
        CaptureWatchdog* watchdog = nullptr;     // CaptureWatchdog::shared()
        AppHealthTelemetry* appHealth = nullptr; // AppHealthTelemetry::shared()
        AnalysisHealthTelemetry* analysisHealth = nullptr; // AnalysisHealthTelemetry::shared()
        Analytics* analytics = nullptr;                    // Analytics::shared()
        std::shared_ptr<Clock> clock; // Clock::system(): the launch's and the quit's waits
        std::function<std::optional<QString>()> bundleIdentifier; // Bundle::main().bundleIdentifier
        // Runs blocking work (keyring, network) off the main thread: a thread of its own per call.
        std::function<void(std::function<void()>)> runInBackground;

        // The account client. `loadAccount` runs in the background (it reads the keyring); the others
        // are called only after it has finished.
        std::function<void()> loadAccount;                    // AuthManager::shared()
        std::function<bool()> isSignedIn;                     // credentials and a user profile
        std::function<std::optional<AuthUser>()> currentUser; // the user's profile
        std::function<bool()> refreshSession;           // blocking: AuthManager::shared().refreshIfNeeded()
        std::function<QString()> credentialLoadOutcome; // the account's credential read outcome as text

        // The store's open, blocking, in the background; throws on failure. Database::open().
        std::function<void()> openStore;
        std::function<QString()> databaseKeyReadOutcome; // Keychain::lastReadHealth() as text

        std::function<bool()> legalIsCurrent;                  // LegalAcceptance::isCurrent()
        std::function<bool(bool prompt)> accessibilityTrusted; // the accessibility layer's trust check
        std::function<bool()> capturePaused;                   // CapturePauseManager: capture paused now
        std::function<void(const UserNotifications::Request&)>
            postNotification;                             // UserNotifications::shared().add
        std::function<SessionRestorer()> sessionRestorer; // SessionRestorer::live()
        // After the will-terminate steps: ends the event loop with status 0.
        std::function<void()> exitEventLoop;
        QString temporaryFolder; // QDir::tempPath()
        // Waits for the prompts the stopped capture engine is still storing, at most until the budget
        // runs out; empty: nothing to wait for.
        std::function<QFuture<void>(std::chrono::milliseconds budget)> waitForPersistsInFlight;
        // Blocking: the cohort requests sent so far have ended (each has its own time-out).
        std::function<void()> awaitCohortRequests; // CohortClient::shared().waitForBackgroundWork()

        // Launch steps; an empty one is skipped.
        std::function<void()> startAppearance; // AppAppearance::startObserving()
        // Updater::shared(); `requestQuit` is how the updater asks for the quit before an install.
        std::function<std::unique_ptr<Runtime::Updater>(std::function<void()> requestQuit)> makeUpdater;
        std::function<void()> becomeNotificationDelegate; // the notification taps' handler
        std::function<void()> installAccessibilityBridge; // AppAccessibility::installNotificationBridge()
        std::function<void()> installNativeHosts;         // NativeMessagingHostInstaller::installIfNeeded()
        std::function<void()> configureAnalytics;         // Analytics::configureIfConsented()
        std::function<void()> installCrashReporter;       // CrashReporter::installAndFlushPrior()
        std::function<void()> installHandOffs;            // history and post-scoring hand-offs
        std::function<void()> claimSingleInstance;        // the bus name
        // The bus name with the desktop's requests, the URL handler, notification taps and the menu,
        // in place of the two steps above; `routes` lead into the delegate. Its start() may end the
        // launch: another instance runs and has this start's URLs.
        std::function<std::unique_ptr<DesktopIntegration>(const ShellRoutes& routes,
                                                          std::function<void()> requestQuit)>
            makeDesktopIntegration;

        // Funnel.
        std::function<void()> markCaptureEnabledIfFirst;            // Funnel::markCaptureEnabledIfFirst()
        std::function<void(const QString& kind)> notificationShown; // Funnel::notificationShown(kind)
        // Attribution: every URL of the product's scheme passes its query here first.
        std::function<void(const QUrl& url)> recordAttribution;

        // Windows. makeOnboardingWindow's onFinish runs once the user is through; makeLegalAcceptance's
        // onAccept once the changed terms are accepted, its requestQuit when they are declined.
        // mainWindow answers the one main window.
        std::function<std::unique_ptr<Runtime::Window>(std::function<void()> onFinish)> makeOnboardingWindow;
        std::function<std::unique_ptr<Runtime::Window>(std::function<void()> onAccept,
                                                       std::function<void()> requestQuit)>
            makeLegalAcceptanceWindow;
        std::function<Runtime::MainWindow*()> mainWindow;
        // Brings Pondrel in front of the other applications before a window, the popover or a share
        // menu of ours is shown: the main window, when it is on screen, raised and made active.
        std::function<void()> activateApplication;
        // The acknowledgements window of the menu's Help item: one kept instance, brought to the front.
        std::function<void()> openAcknowledgements;

        // The capture runtime, in its start order.
        std::function<std::unique_ptr<Runtime::CaptureEngine>()> makeCapture;
        // The status item over the engine; `routes` lead to the main window, `statusMenu` (the
        // application menu, none without the desktop integration) is the item's context menu.
        std::function<std::unique_ptr<Runtime::Popover>(Runtime::CaptureEngine& capture,
                                                        const ShellRoutes& routes, QMenu* statusMenu)>
            makePopover;
        std::function<std::unique_ptr<Runtime::PromptWidget>(Runtime::CaptureEngine& capture,
                                                             std::function<void()> onImprovePrompt,
                                                             std::function<void()> onOpenWall)>
            makePromptWidget;
        std::function<bool()> promptWidgetEnabled; // Config::shared().promptWidgetEnabled()
        std::function<int()> analysisHour;         // Config::shared().analysisHour()
        // Started with a catch-up ("startup"), its next fire and its wake observer.
        std::function<std::unique_ptr<Runtime::Stoppable>(int hour)> makeScheduler;
        std::function<std::unique_ptr<Runtime::Stoppable>()> makeBackfillScheduler;
        std::function<std::unique_ptr<Runtime::Stoppable>(int weeklyHour, int dailyHour,
                                                          std::function<void()> onFire)>
            makeRecapScheduler;
        std::function<std::unique_ptr<Runtime::Mentor>(Runtime::CaptureEngine& capture)> makeMentor;
        // Today's share from the main window before there is a status item (a link lands on Today
        // while the launch goes on, or changed terms wait for acceptance): the image needs the store
        // and the share service, not capture. Its menu opens at the pressed button.
        std::function<void(const std::optional<QRect>& pressedButton)> shareTodayWithoutStatusItem;
        // On today's tiles, then the first-ten seed for an existing install.
        std::function<void(const QList<TileCanvas::Tile>& today)> runMilestoneChecks;

        // The production set (LiveWiring.cpp: one wiring function per area).
        static Dependencies live();
    };

    // Uses Dependencies::live().
    explicit AppDelegate(QObject* parent = nullptr);
    explicit AppDelegate(Dependencies dependencies, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Runs once the event loop has started.
    void applicationDidFinishLaunching();

    // The quit: the first request stops what makes new work, uploads the pending history and confirms
    // when that is done or after 5 s; the confirmation runs applicationWillTerminate() and ends the
    // event loop. Later requests wait for the first.
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // A quit request (menu, signal, session end).
    void requestQuit() { applicationShouldTerminate(); }
    // A quit request that another object may make from inside its own call: it runs on a later turn.
    std::function<void()> queuedQuit();
    // The event loop ended without a confirmed quit: runs the quit to its end in a loop of its own.
    void finishQuitAfterEventLoopEnded();
    // Background work that may wait for the keyring or the network is still running.
    bool backgroundWorkInFlight() const;

    // Uninstall. The delegate of this process (none before it is made and after it went).
    static AppDelegate* current();
    // Capture, the schedulers and the mentor stop before the files go (the status item stays);
    // the prompts being stored land first (at most 2 s).
    void stopRuntimeForUninstall();
    // The quit after an uninstall: no history upload, analytics flush or update install, so nothing
    // of ours is written again; it waits for the cohort deletion and ends the event loop with 0.
    void quitAfterUninstall();
    bool uninstalled() const { return uninstalled_; }

    // The capture runtime.
    void startCaptureAndPopover();
    void stopCaptureRuntime(bool keepStatusItem);
    void presentReauthFlow();
    void wireWindowRecapHandlers();
    void clearWeekPrompts(const QStringList& weekDates);
    // The "open" link: the popover, once there is one; a signed-out user gets the sign-in window.
    void openPopover(const QString& source);
    // Today's share from the main window: through the status item while the capture runtime runs,
    // else on its own once the store has opened.
    void shareToday(const std::optional<QRect>& pressedButton);

    static QList<TileCanvas::Tile> todayTilesSnapshot();
    static QList<TileCanvas::Tile> todayTilesSnapshot(Database& database);
    struct Copy {
        QString title;
        QString body;
    };
    static Copy firstTenCopy(const QString& leading);
    static void migrateUserDefaultsFromLegacyDomainIfNeeded();
    static void migrateUserDefaultsFromLegacyDomainIfNeeded(UserDefaults& defaults);

    // Read-outs.
    bool isCaptureRunning() const { return capture_ != nullptr; }
    bool accountLoaded() const { return accountLoaded_; }
    bool storeOpenFinished() const { return storeOpenFinished_; }
    bool terminationPending() const { return terminationPending_; }
    bool terminationReplied() const { return terminationReplied_; }
    Runtime::Popover* popoverController() const { return popoverController_.get(); }
    Runtime::Mentor* mentorCoordinator() const { return mentorCoordinator_.get(); }
    Runtime::PromptWidget* promptWidgetController() const { return promptWidgetController_.get(); }

private:
    struct Background;
    // Set while the user has put capture off during onboarding.
    static inline const QString captureDeferredKey = QStringLiteral("onboarding.captureDeferred");

    UserDefaults& defaults() const;
    Database& database() const;
    Clock& clock() const;
    HistoryClient& history() const;
    bool isDevelopmentBuild() const;
    bool signedIn() const;
    bool onboardingShouldShow() const;
    // The main window, handed the account readers the first time it is asked for.
    Runtime::MainWindow* mainWindow();

    void openStoreAtLaunch();
    void loadAccountAtLaunch();
    void installObservers();
    void legalGate();
    void continuePostLegalAcceptance();
    void presentOnboardingOrStart();
    void retryStoreOpen(int attempt);
    void afterStoreRetries();
    void decideSession();
    void reopenDatabaseIfNeeded(std::function<void()> then);
    void openStoreInBackground(std::function<void(std::optional<QString> error)> done);
    void whenAccountLoaded(std::function<void()> then);
    void whenStoreOpenFinished(std::function<void()> then);
    // Whether a user is signed in is known: the account has been read and either a user is signed
    // in or the launch has decided (a prior session restored, or the sign-in asked for).
    bool signInKnown() const;
    // Runs `then` once signInKnown() (at once when it is); dropped once the quit has begun. A request
    // that waits says so in the log, naming `what` and what it waits for.
    void whenSignInKnown(const QString& what, std::function<void()> then);
    void installRecapHandlers(Runtime::MainWindow& window);
    void markLaunchDecided();
    void postCaptureStalledRule(const QVariantMap& userInfo);
    void postFirstRead();
    void postFirstTen(const QString& leading);
    void post(const UserNotifications::Request& request, const QString& kind);
    QFuture<QVariantMap> healthSnapshot();
    void confirmTermination();
    void flushForTermination();
    void removeTemporaryShareFiles();
    // Releases a window one event-loop turn later: it is calling the delegate from its own code.
    void releaseLater(std::unique_ptr<Runtime::Window> window);
    ShellRoutes shellRoutes();

    Dependencies deps_;
    std::shared_ptr<Background> background_;

    std::unique_ptr<Runtime::Popover> popoverController_;
    std::unique_ptr<Runtime::CaptureEngine> capture_;
    std::unique_ptr<Runtime::Stoppable> scheduler_;
    std::unique_ptr<Runtime::Stoppable> backfillScheduler_;
    std::unique_ptr<Runtime::Stoppable> recapScheduler_;
    std::unique_ptr<Runtime::Mentor> mentorCoordinator_;
    std::unique_ptr<Runtime::Window> onboardingController_;
    std::unique_ptr<Runtime::Window> legalAcceptanceController_;
    std::unique_ptr<Runtime::PromptWidget> promptWidgetController_;
    std::unique_ptr<Runtime::Updater> updater_;
    std::unique_ptr<DesktopIntegration> desktop_;
    std::optional<quint64> authObserver_;
    std::optional<quint64> healthTrustObserver_;
    std::optional<quint64> reauthObserver_;
    std::optional<quint64> firstReadObserver_;
    std::optional<quint64> firstTenObserver_;
    std::optional<quint64> stalledObserver_;

    bool launched_ = false;
    bool regionBlocked_ = false;
    bool accountLoaded_ = false;
    bool storeOpenFinished_ = false;
    bool launchDecided_ = false;
    std::vector<std::function<void()>> afterAccountLoaded_;
    std::vector<std::function<void()>> afterStoreOpenFinished_;
    std::vector<std::function<void()>> afterLaunchDecided_;
    bool terminationPending_ = false;
    bool terminationReplied_ = false;
    bool willTerminateRan_ = false;
    bool uninstalled_ = false;
    bool mainWindowAccountSet_ = false;
    // An "open" link waiting for the popover: its source.
    std::optional<QString> pendingPopoverSource_;
};
