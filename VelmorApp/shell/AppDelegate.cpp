#include "AppDelegate.h"

#include "BackgroundWork.h"
#include "DesktopIntegration.h"
#include "RegionGate.h"
#include "SessionRestorer.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/DesktopReauthRequested.h"
#include "core/Logger.h"
#include "recaps/FirstTenMilestone.h"
#include "services/AuthManager.h"
#include "services/HistoryClient.h"
#include "store/Database.h"
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"
#include "transcript/CaptureWatchdog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>

#include <exception>

namespace {

const QString onboardingCompletedKey = QStringLiteral("onboarding.completed");
const QString legacyMigratedKey = QStringLiteral("migration.fromLegacyDomain.completed");
const QString legacyDomainName = QStringLiteral("dev.velmor.coach");
const QString firstAnalysisLanded = QStringLiteral("pondrelFirstAnalysisLanded");

constexpr int maximumStoreAttempts = 5;
constexpr double storeRetryStepSeconds = 0.4;
constexpr double quitLimitSeconds = 5;

AppDelegate* currentDelegate = nullptr;

QString infoText(const char* key) {
    const QVariant value = Bundle::main().infoDictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("unknown");
}

} // namespace

AppDelegate* AppDelegate::current() {
    return currentDelegate;
}

// What the delegate's background work hands back to it: the delegate may be gone by then.
struct AppDelegate::Background {
    QPointer<AppDelegate> owner;
};

AppDelegate::AppDelegate(QObject* parent) : AppDelegate(Dependencies::live(), parent) {}

AppDelegate::AppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)), background_(std::make_shared<Background>()) {
    background_->owner = this;
    currentDelegate = this;
    if (!deps_.clock)
        deps_.clock = Clock::system();
    if (!deps_.bundleIdentifier)
        deps_.bundleIdentifier = [] { return Bundle::main().bundleIdentifier; };
    if (!deps_.runInBackground)
        deps_.runInBackground = [](std::function<void()> work) { BackgroundWork::detach(std::move(work)); };
    if (deps_.temporaryFolder.isEmpty())
        deps_.temporaryFolder = QDir::tempPath();
}

AppDelegate::~AppDelegate() {
    if (currentDelegate == this)
        currentDelegate = nullptr;
    NotificationCenter& center = NotificationCenter::shared();
    for (auto* token : {&authObserver_, &healthTrustObserver_, &reauthObserver_, &firstReadObserver_,
                        &firstTenObserver_, &stalledObserver_})
        if (*token)
            center.removeObserver(**token);
}

// Collaborators.

UserDefaults& AppDelegate::defaults() const {
    return deps_.defaults ? *deps_.defaults : UserDefaults::standard();
}
Database& AppDelegate::database() const {
    return deps_.database ? *deps_.database : Database::shared();
}
Clock& AppDelegate::clock() const {
    return *deps_.clock;
}
HistoryClient& AppDelegate::history() const {
    return deps_.history ? *deps_.history : HistoryClient::shared();
}

bool AppDelegate::isDevelopmentBuild() const {
    const std::optional<QString> identifier = deps_.bundleIdentifier();
    return identifier && identifier->endsWith(QLatin1String(".dev"));
}

// Until the account has been read nobody counts as signed in: reading it may wait for the keyring.
bool AppDelegate::signedIn() const {
    return accountLoaded_ && deps_.isSignedIn && deps_.isSignedIn();
}

bool AppDelegate::onboardingShouldShow() const {
    return !(defaults().boolForKey(onboardingCompletedKey) && signedIn());
}

Runtime::MainWindow* AppDelegate::mainWindow() {
    if (!deps_.mainWindow)
        return nullptr;
    Runtime::MainWindow* window = deps_.mainWindow();
    if (window && !mainWindowAccountSet_) {
        mainWindowAccountSet_ = true;
        QPointer<AppDelegate> self(this);
        window->setAccount([self] { return self && self->signedIn(); },
                           [self]() -> std::optional<AuthUser> {
                               if (!self || !self->accountLoaded_ || !self->deps_.currentUser)
                                   return std::nullopt;
                               return self->deps_.currentUser();
                           });
        // Today's share works from the window's first showing, capture runtime or not.
        installRecapHandlers(*window);
    }
    return window;
}

bool AppDelegate::backgroundWorkInFlight() const {
    return BackgroundWork::inFlight();
}

void AppDelegate::whenAccountLoaded(std::function<void()> then) {
    if (accountLoaded_)
        then();
    else
        afterAccountLoaded_.push_back(std::move(then));
}

void AppDelegate::whenStoreOpenFinished(std::function<void()> then) {
    if (storeOpenFinished_)
        then();
    else
        afterStoreOpenFinished_.push_back(std::move(then));
}

bool AppDelegate::signInKnown() const {
    return accountLoaded_ && (launchDecided_ || signedIn());
}

void AppDelegate::whenSignInKnown(const QString& what, std::function<void()> then) {
    QPointer<AppDelegate> self(this);
    // Reading the account may wait for the keyring (up to its 20 s): the log says who waits, once.
    if (!accountLoaded_)
        Logger::log(QStringLiteral("account: ") + what +
                    QStringLiteral(" waits for the account to be read from the keyring"));
    // An account that reads as signed out may still come back: the launch's session decision reads
    // it again and may restore it, or it asks for the sign-in itself.
    whenAccountLoaded([self, what, then = std::move(then)]() mutable {
        if (!self || self->terminationPending_)
            return;
        if (self->signInKnown()) {
            then();
            return;
        }
        Logger::log(QStringLiteral("account: ") + what +
                    QStringLiteral(" waits for the launch's decision on the signed-out session"));
        self->afterLaunchDecided_.push_back([self, then = std::move(then)] {
            if (self && !self->terminationPending_)
                then();
        });
    });
}

void AppDelegate::markLaunchDecided() {
    if (launchDecided_)
        return;
    launchDecided_ = true;
    for (auto& then : std::exchange(afterLaunchDecided_, {}))
        then();
}

// Every open goes through here, one at a time: two opens at once could each mint a key.
void AppDelegate::openStoreInBackground(std::function<void(std::optional<QString> error)> done) {
    std::shared_ptr<Background> background = background_;
    std::function<void()> open = deps_.openStore;
    deps_.runInBackground([background, open, done] {
        std::optional<QString> error;
        try {
            if (open)
                open();
            else
                error = QStringLiteral("no store in this build");
        } catch (...) {
            error = errorText(std::current_exception());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [background, done, error] {
                if (background->owner)
                    done(error);
            },
            Qt::QueuedConnection);
    });
}

// Launch.

std::function<void()> AppDelegate::queuedQuit() {
    QPointer<AppDelegate> self(this);
    return [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->requestQuit();
            },
            Qt::QueuedConnection);
    };
}

void AppDelegate::applicationDidFinishLaunching() {
    // A quit that came first (a signal right at the start) leaves nothing to launch.
    if (launched_ || terminationPending_)
        return;
    launched_ = true;
    Logger::log(QStringLiteral("applicationDidFinishLaunching"));
    if (deps_.startAppearance)
        deps_.startAppearance();

    // Before anything else is started: in a blocked region nothing else runs.
    if (RegionGate::currentRegionIsBlocked()) {
        regionBlocked_ = true;
        RegionGate::presentBlockedModalAndQuit();
        return;
    }

    if (deps_.makeUpdater) {
        updater_ = deps_.makeUpdater(queuedQuit());
        Logger::log(QStringLiteral("updater: initialized (") + updater_->currentVersionDisplay() +
                    QStringLiteral(", beta=") +
                    (defaults().boolForKey(QStringLiteral("com.quorrin.velmorith.updates.betaChannel"))
                         ? QStringLiteral("true")
                         : QStringLiteral("false")) +
                    u')');
    }
    if (deps_.claimSingleInstance)
        deps_.claimSingleInstance();
    if (deps_.makeDesktopIntegration) {
        QPointer<AppDelegate> self(this);
        desktop_ = deps_.makeDesktopIntegration(shellRoutes(), [self] {
            if (self)
                self->requestQuit();
        });
        if (const std::optional<int> status = desktop_->start(QCoreApplication::arguments())) {
            // Another instance runs and has this start's URLs: nothing else starts here, so there is
            // no quit to run either.
            terminationReplied_ = true;
            QCoreApplication::exit(*status);
            return;
        }
    }
    if (deps_.becomeNotificationDelegate)
        deps_.becomeNotificationDelegate();
    if (deps_.installAccessibilityBridge)
        deps_.installAccessibilityBridge();
    if (deps_.installNativeHosts)
        deps_.installNativeHosts();
    if (deps_.configureAnalytics)
        deps_.configureAnalytics();
    if (deps_.installCrashReporter)
        deps_.installCrashReporter();
    if (deps_.analytics || deps_.configureAnalytics) {
        const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
        if (consent.granted) {
            Analytics& analytics = deps_.analytics ? *deps_.analytics : Analytics::shared();
            analytics.track(QStringLiteral("app_launched"), QVariantMap{{QStringLiteral("cold_start"), true}},
                            std::nullopt, consent.generation);
        }
    }
    migrateUserDefaultsFromLegacyDomainIfNeeded(defaults());
    if (deps_.installHandOffs)
        deps_.installHandOffs();

    const bool databaseExisted = QFileInfo::exists(database().fileURL());
    openStoreAtLaunch();
    loadAccountAtLaunch();

    AppHealthTelemetry& appHealth = deps_.appHealth ? *deps_.appHealth : AppHealthTelemetry::shared();
    QPointer<AppDelegate> self(this);
    appHealth.start(infoText("CFBundleShortVersionString"), infoText("CFBundleVersion"), databaseExisted,
                    true, [self]() -> QFuture<QVariantMap> {
                        if (!self)
                            return QtFuture::makeReadyFuture(QVariantMap{});
                        return self->healthSnapshot();
                    });
    (deps_.analysisHealth ? *deps_.analysisHealth : AnalysisHealthTelemetry::shared()).start();

    installObservers();
    if (desktop_)
        desktop_->launchFinished();
    legalGate();
}

// The store's key lives in the keyring, which may be slow, locked or silent: the open runs in the
// background and the launch goes on.
void AppDelegate::openStoreAtLaunch() {
    const QString path = database().fileURL();
    openStoreInBackground([this, path](std::optional<QString> error) {
        if (error)
            Logger::log(QStringLiteral("database open FAILED: ") + *error);
        else
            Logger::log(QStringLiteral("database opened at ") + path);
        storeOpenFinished_ = true;
        for (auto& then : std::exchange(afterStoreOpenFinished_, {}))
            then();
    });
}

// The first use of the account client reads the session from the keyring; it runs in the background
// and everything that asks whether a user is signed in waits for it.
void AppDelegate::loadAccountAtLaunch() {
    std::shared_ptr<Background> background = background_;
    std::function<void()> load = deps_.loadAccount;
    deps_.runInBackground([background, load] {
        if (load) {
            try {
                load();
            } catch (...) {
                Logger::log(QStringLiteral("account: load failed: ") + errorText(std::current_exception()));
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [background] {
                AppDelegate* self = background->owner;
                if (!self)
                    return;
                self->accountLoaded_ = true;
                Logger::log(self->signedIn() ? QStringLiteral("account: read at launch (signed in)")
                                             : QStringLiteral("account: read at launch (signed out)"));
                for (auto& then : std::exchange(self->afterAccountLoaded_, {}))
                    then();
            },
            Qt::QueuedConnection);
    });
}

QFuture<QVariantMap> AppDelegate::healthSnapshot() {
    UserDefaults& prefs = defaults();
    const bool paused = deps_.capturePaused && deps_.capturePaused();
    const QVariantMap state{
        {QStringLiteral("onboarding_completed"), prefs.boolForKey(onboardingCompletedKey)},
        {QStringLiteral("capture_deferred"), prefs.boolForKey(captureDeferredKey)},
        {QStringLiteral("capture_runtime_running"), capture_ != nullptr},
        {QStringLiteral("capture_paused"), paused},
        {QStringLiteral("accessibility_trusted"),
         deps_.accessibilityTrusted && deps_.accessibilityTrusted(false)},
        {QStringLiteral("signed_in"), signedIn()},
        {QStringLiteral("credential_load_outcome"), accountLoaded_ && deps_.credentialLoadOutcome
                                                        ? deps_.credentialLoadOutcome()
                                                        : QStringLiteral("not_attempted")},
        {QStringLiteral("database_key_read_outcome"),
         deps_.databaseKeyReadOutcome ? deps_.databaseKeyReadOutcome() : QStringLiteral("not_attempted")},
    };
    return database().operationalHealthSnapshotAsync().then([state](QVariantMap store) {
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            if (!store.contains(it.key()))
                store.insert(it.key(), it.value());
        return store;
    });
}

void AppDelegate::installObservers() {
    NotificationCenter& center = NotificationCenter::shared();
    QPointer<AppDelegate> self(this);
    AppHealthTelemetry* appHealth = deps_.appHealth ? deps_.appHealth : &AppHealthTelemetry::shared();

    healthTrustObserver_ =
        center.addObserver(CaptureWatchdog::trustChangedNotification, [self, appHealth](const Notification&) {
            if (self)
                appHealth->emitSnapshot(QStringLiteral("state_change"));
        });
    authObserver_ = center.addObserver(desktopAuthStateChanged, [self, appHealth](const Notification&) {
        if (!self)
            return;
        appHealth->emitSnapshot(QStringLiteral("state_change"));
        // A change before the launch's own read of the account is the read itself.
        if (!self->accountLoaded_)
            return;
        if (self->signedIn()) {
            if (self->defaults().boolForKey(onboardingCompletedKey)) {
                Logger::log(QStringLiteral("auth signed in; (re)starting capture runtime"));
                self->startCaptureAndPopover();
            }
            return;
        }
        Logger::log(QStringLiteral("auth signed out; stopping capture runtime"));
        self->stopCaptureRuntime(true);
        if (Runtime::MainWindow* window = self->mainWindow())
            window->orderOut();
        if (!self->isDevelopmentBuild() && self->defaults().boolForKey(onboardingCompletedKey))
            self->presentReauthFlow();
    });
    firstReadObserver_ = center.addObserver(firstAnalysisLanded, [self](const Notification&) {
        if (self)
            self->postFirstRead();
    });
    firstTenObserver_ =
        center.addObserver(FirstTenMilestone::reachedNotification, [self](const Notification& note) {
            if (!self)
                return;
            const QVariant leading = note.userInfo.value(QStringLiteral("leading"));
            self->postFirstTen(leading.typeId() == QMetaType::QString ? leading.toString() : QString());
        });
    stalledObserver_ =
        center.addObserver(CaptureWatchdog::trustChangedNotification, [self](const Notification& note) {
            if (self)
                self->postCaptureStalledRule(note.userInfo);
        });
    reauthObserver_ = center.addObserver(desktopReauthRequested, [self](const Notification&) {
        if (self)
            self->presentReauthFlow();
    });
}

void AppDelegate::post(const UserNotifications::Request& request, const QString& kind) {
    if (deps_.notificationShown)
        deps_.notificationShown(kind);
    if (deps_.postNotification)
        deps_.postNotification(request);
}

void AppDelegate::postFirstRead() {
    const QString kind = QStringLiteral("first_read");
    post({QStringLiteral("pondrel.firstread.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
          QStringLiteral("Your first read is ready."),
          QStringLiteral("See what we noticed in your thinking."),
          {{QStringLiteral("recap_kind"), kind}, {QStringLiteral("notif_kind"), kind}}},
         kind);
}

void AppDelegate::postFirstTen(const QString& leading) {
    const QString kind = QStringLiteral("first_ten");
    const Copy copy = firstTenCopy(leading);
    post({QStringLiteral("pondrel.firstten.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
          copy.title,
          copy.body,
          {{QStringLiteral("recap_kind"), kind}, {QStringLiteral("notif_kind"), kind}}},
         kind);
}

void AppDelegate::postCaptureStalledRule(const QVariantMap& userInfo) {
    const QVariant trusted = userInfo.value(QStringLiteral("trusted"));
    if (trusted.typeId() != QMetaType::Bool || trusted.toBool()) {
        defaults().set(CaptureWatchdog::stalledPostedKey, false);
        return;
    }
    if (defaults().boolForKey(CaptureWatchdog::stalledPostedKey))
        return;
    defaults().set(CaptureWatchdog::stalledPostedKey, true);
    const QString kind = QStringLiteral("capture_stalled");
    post({QStringLiteral("pondrel.capturestalled.") +
              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
          QStringLiteral("Pondrel stopped seeing your prompts."),
          QStringLiteral("Re-enable Accessibility to pick your thinking back up."),
          {{QStringLiteral("action"), QStringLiteral("open_accessibility")},
           {QStringLiteral("notif_kind"), kind}}},
         kind);
}

AppDelegate::Copy AppDelegate::firstTenCopy(const QString& leading) {
    if (leading == QLatin1String("information_management"))
        return {QStringLiteral("You think in context."),
                QStringLiteral(
                    "Ten prompts in, most of your thinking is about gathering and organizing what's known. "
                    "Open to see your wall.")};
    if (leading == QLatin1String("task_management"))
        return {QStringLiteral("You think in moves."),
                QStringLiteral(
                    "Ten prompts in, most of your thinking breaks problems into steps and drives them to "
                    "done. Open to see your wall.")};
    if (leading == QLatin1String("breadth_of_approach"))
        return {QStringLiteral("You think in angles."),
                QStringLiteral(
                    "Ten prompts in, your thinking keeps reaching for another perspective. Open to see "
                    "your wall.")};
    if (leading == QLatin1String("quantitative"))
        return {QStringLiteral("You think in numbers."),
                QStringLiteral(
                    "Ten prompts in, your thinking leans on measures, estimates, and constraints. Open to "
                    "see your wall.")};
    return {QStringLiteral("You think across the board."),
            QStringLiteral(
                "Ten prompts in, your thinking spreads evenly across all four lenses. Open to see your "
                "wall.")};
}

void AppDelegate::migrateUserDefaultsFromLegacyDomainIfNeeded() {
    migrateUserDefaultsFromLegacyDomainIfNeeded(UserDefaults::standard());
}

void AppDelegate::migrateUserDefaultsFromLegacyDomainIfNeeded(UserDefaults& defaults) {
    if (defaults.boolForKey(legacyMigratedKey))
        return;
    const QVariantMap legacy = UserDefaults::domain(legacyDomainName).dictionaryRepresentation();
    if (legacy.isEmpty()) {
        defaults.set(legacyMigratedKey, true);
        return;
    }
    int copied = 0;
    for (auto it = legacy.cbegin(); it != legacy.cend(); ++it) {
        if (defaults.contains(it.key()))
            continue;
        defaults.set(it.key(), it.value());
        ++copied;
    }
    defaults.set(legacyMigratedKey, true);
    Logger::log(QStringLiteral("migrated %1 UserDefaults keys from ").arg(copied) + legacyDomainName);
}

void AppDelegate::legalGate() {
    if (!deps_.legalIsCurrent || deps_.legalIsCurrent()) {
        continuePostLegalAcceptance();
        return;
    }
    if (defaults().boolForKey(onboardingCompletedKey)) {
        Logger::log(
            QStringLiteral("legal-accept: version mismatch — standalone acceptance window (onboarded user)"));
        if (!deps_.makeLegalAcceptanceWindow)
            return; // nothing can ask for the acceptance in this build: the launch waits
        QPointer<AppDelegate> self(this);
        legalAcceptanceController_ = deps_.makeLegalAcceptanceWindow(
            [self] {
                if (!self)
                    return;
                self->releaseLater(std::move(self->legalAcceptanceController_));
                self->continuePostLegalAcceptance();
            },
            queuedQuit());
        legalAcceptanceController_->present();
        return;
    }
    Logger::log(
        QStringLiteral("legal-accept: deferring to onboarding's inline login-screen acceptance (new user)"));
    continuePostLegalAcceptance();
}

void AppDelegate::continuePostLegalAcceptance() {
    whenAccountLoaded([this] {
        if (signedIn()) {
            std::shared_ptr<Background> background = background_;
            std::function<bool()> refresh = deps_.refreshSession;
            deps_.runInBackground([background, refresh] {
                if (refresh) {
                    try {
                        refresh();
                    } catch (...) {
                    }
                }
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [background] {
                        // The restore reads the store, whose key may still be on its way from the keyring.
                        if (AppDelegate* self = background->owner)
                            self->whenStoreOpenFinished([self] { self->history().restoreThenSync(); });
                    },
                    Qt::QueuedConnection);
            });
        }
        presentOnboardingOrStart();
    });
}

void AppDelegate::presentOnboardingOrStart() {
    // The retries begin once the launch's own open has answered: two opens at once could mint two keys.
    whenStoreOpenFinished([this] {
        if (database().isOpen())
            afterStoreRetries();
        else
            retryStoreOpen(1);
    });
}

void AppDelegate::retryStoreOpen(int attempt) {
    openStoreInBackground([this, attempt](std::optional<QString> error) {
        if (!error) {
            afterStoreRetries();
            return;
        }
        Logger::log(QStringLiteral("database recovery attempt %1 failed: ").arg(attempt) + *error);
        if (attempt >= maximumStoreAttempts) {
            Logger::log(QStringLiteral(
                "database recovery exhausted — storage remains unavailable; capture persistence "
                "cannot succeed until the keychain is accessible and the database reopens"));
            afterStoreRetries();
            return;
        }
        QPointer<AppDelegate> self(this);
        clock().schedule(attempt * storeRetryStepSeconds, [self, attempt] {
            if (!self)
                return;
            if (self->database().isOpen())
                self->afterStoreRetries();
            else
                self->retryStoreOpen(attempt + 1);
        });
    });
}

void AppDelegate::afterStoreRetries() {
    if (!onboardingShouldShow() || isDevelopmentBuild()) {
        startCaptureAndPopover();
        markLaunchDecided();
        return;
    }
    decideSession();
}

void AppDelegate::decideSession() {
    if (!deps_.sessionRestorer) {
        startCaptureAndPopover();
        markLaunchDecided();
        return;
    }
    QPointer<AppDelegate> self(this);
    deps_.sessionRestorer().evaluate(this, [self](SessionRestorer::Decision decision) {
        if (!self)
            return;
        self->reopenDatabaseIfNeeded([self, decision] {
            if (!self)
                return;
            if (decision == SessionRestorer::Decision::restored) {
                Logger::log(QStringLiteral("session restore: prior session verified — skipping onboarding"));
                self->history().restoreThenSync();
                self->startCaptureAndPopover();
                self->markLaunchDecided();
                return;
            }
            if (!self->onboardingShouldShow()) {
                self->startCaptureAndPopover();
                self->markLaunchDecided();
                return;
            }
            Logger::log(QStringLiteral("onboarding: presenting window (") +
                        (decision == SessionRestorer::Decision::freshInstall
                             ? QStringLiteral("fresh_install")
                             : QStringLiteral("sign_in_required")) +
                        u')');
            if (self->deps_.makeOnboardingWindow) {
                self->onboardingController_ = self->deps_.makeOnboardingWindow([self] {
                    if (!self)
                        return;
                    self->releaseLater(std::move(self->onboardingController_));
                    self->startCaptureAndPopover();
                });
                self->onboardingController_->present();
            }
            // What waited for the answer now finds the window up (the sign-in reuses it).
            self->markLaunchDecided();
        });
    });
}

void AppDelegate::reopenDatabaseIfNeeded(std::function<void()> then) {
    if (database().isOpen()) {
        then();
        return;
    }
    openStoreInBackground([then](std::optional<QString> error) {
        if (error)
            Logger::log(QStringLiteral("database reopen failed: ") + *error);
        else
            Logger::log(QStringLiteral("database reopened after launch self-heal"));
        then();
    });
}

// Quit.

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    if (terminationPending_)
        return TerminateReply::terminateLater;
    terminationPending_ = true;
    pendingPopoverSource_.reset();
    if (regionBlocked_) {
        // Nothing was started: nothing to stop, upload or close.
        terminationReplied_ = true;
        if (deps_.exitEventLoop)
            deps_.exitEventLoop();
        return TerminateReply::terminateNow;
    }
    for (Runtime::Stoppable* part :
         {static_cast<Runtime::Stoppable*>(capture_.get()), scheduler_.get(), backfillScheduler_.get(),
          recapScheduler_.get(), static_cast<Runtime::Stoppable*>(mentorCoordinator_.get())})
        if (part)
            part->stop();

    QPointer<AppDelegate> self(this);
    clock().schedule(quitLimitSeconds, [self] {
        if (self)
            self->confirmTermination();
    });
    flushForTermination();
    return TerminateReply::terminateLater;
}

void AppDelegate::flushForTermination() {
    QPointer<AppDelegate> self(this);
    const auto upload = [self] {
        if (!self || self->terminationReplied_)
            return;
        // Until the account has been read, the history client cannot be asked without waiting for the
        // keyring on this thread: nothing is uploaded, the days stay pending for the next launch.
        if (!self->accountLoaded_) {
            Logger::log(QStringLiteral("quit: history flush skipped (account not read yet)"));
            self->confirmTermination();
            return;
        }
        BackgroundWork::whenFinished<void>(self->history().flushForTermination(), self.data(),
                                           [self](QFuture<void>) { self->confirmTermination(); });
    };
    if (!deps_.waitForPersistsInFlight) {
        upload();
        return;
    }
    // The prompts the stopped engine is still storing come first: their days are then pending too.
    BackgroundWork::whenFinished<void>(deps_.waitForPersistsInFlight(std::chrono::milliseconds(
                                           static_cast<qint64>(quitLimitSeconds * 1000))),
                                       this, [upload](QFuture<void>) { upload(); });
}

void AppDelegate::confirmTermination() {
    if (terminationReplied_)
        return;
    terminationReplied_ = true;
    applicationWillTerminate();
    if (deps_.exitEventLoop)
        deps_.exitEventLoop();
}

void AppDelegate::applicationWillTerminate() {
    if (willTerminateRan_)
        return;
    willTerminateRan_ = true;
    Logger::log(QStringLiteral("applicationWillTerminate"));
    if (accountLoaded_)
        history().recordTermination();
    (deps_.appHealth ? *deps_.appHealth : AppHealthTelemetry::shared()).stop();
    (deps_.analysisHealth ? *deps_.analysisHealth : AnalysisHealthTelemetry::shared()).stop();
    if (capture_)
        capture_->stop();
    (deps_.watchdog ? *deps_.watchdog : CaptureWatchdog::shared()).stop();
    if (deps_.analytics || deps_.configureAnalytics)
        // The events of the last moments would be lost at exit: give them up to 2 s to leave.
        (deps_.analytics ? *deps_.analytics : Analytics::shared()).flush(std::chrono::seconds(2));
    if (promptWidgetController_)
        promptWidgetController_->hideNow();
    for (Runtime::Stoppable* part : {scheduler_.get(), backfillScheduler_.get(), recapScheduler_.get(),
                                     static_cast<Runtime::Stoppable*>(mentorCoordinator_.get())})
        if (part)
            part->stop();
    NotificationCenter& center = NotificationCenter::shared();
    for (auto* token : {&authObserver_, &healthTrustObserver_, &reauthObserver_})
        if (*token) {
            center.removeObserver(**token);
            token->reset();
        }
    database().close();
    removeTemporaryShareFiles();
    if (deps_.claimSingleInstance)
        // A restarted version must find the bus name free, or it would hand over to this one and exit.
        SingleInstance::shared().release();
    if (desktop_)
        desktop_->release();
    if (updater_)
        updater_->applicationWillTerminate();
}

ShellRoutes AppDelegate::shellRoutes() {
    QPointer<AppDelegate> self(this);
    ShellRoutes routes;
    routes.activateApplication = deps_.activateApplication;
    routes.showMainWindow = [self](ShellRoutes::Section section) {
        if (self)
            if (Runtime::MainWindow* window = self->mainWindow())
                window->show(MainWindowSections::name(section));
    };
    routes.wireWindowRecapHandlers = [self] {
        if (self)
            self->wireWindowRecapHandlers();
    };
    routes.hasVisibleWindows = [] {
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && window->type() != Qt::Popup)
                return true;
        return false;
    };
    routes.showPopoverSummoned = [self](const QString& source) {
        if (self && self->popoverController_)
            self->popoverController_->showSummoned(source);
    };
    routes.clearPopoverRecapPending = [self] {
        if (self && self->popoverController_)
            self->popoverController_->clearRecapPending();
    };
    routes.openAcknowledgements = deps_.openAcknowledgements;
    routes.openPopoverExpandWindow = [self] {
        if (self && self->popoverController_)
            self->popoverController_->openExpandWindow();
    };
    routes.whenSignInKnown = [self](const QString& what, std::function<void()> then) {
        if (self)
            self->whenSignInKnown(what, std::move(then));
    };
    routes.openPopover = [self](const QString& source) {
        if (self)
            self->openPopover(source);
    };
    return routes;
}

void AppDelegate::removeTemporaryShareFiles() {
    QDir folder(deps_.temporaryFolder);
    if (!folder.exists())
        return;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : entries)
        if (name.startsWith(QLatin1String("quorrin-wall-"))) {
            const QString path = folder.filePath(name);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
}

void AppDelegate::releaseLater(std::unique_ptr<Runtime::Window> window) {
    if (!window)
        return;
    std::shared_ptr<Runtime::Window> held(std::move(window));
    QMetaObject::invokeMethod(
        this, [held] {}, Qt::QueuedConnection);
}

void AppDelegate::finishQuitAfterEventLoopEnded() {
    if (terminationReplied_ || regionBlocked_)
        return;
    QEventLoop loop;
    std::function<void()> exit = deps_.exitEventLoop;
    deps_.exitEventLoop = [&loop] { loop.quit(); };
    applicationShouldTerminate();
    if (!terminationReplied_)
        loop.exec();
    deps_.exitEventLoop = exit;
}
