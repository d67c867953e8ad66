#include "AppDelegate.h"

#include "core/Config.h"
#include "DesktopIntegration.h"
#include "HistoryHandOffs.h"
#include "PostScoringHandOffs.h"
#include "core/Logger.h"
#include "NativeMessagingHostInstaller.h"
#include "Platform/foundation/Bundle.h"
#include "RegionGate.h"
#include "Updater.h"
#include "Platform/presence/Presence.h"
#include "core/UserPresence.h"
#include "core/Analytics.h"
#include "services/AuthManager.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"
#include "Platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace {

QString infoText(const char* key) {
    const QVariant value = Bundle::main().infoDictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("unknown");
}

// The application's state for the health snapshot: what has a source in this build, merged with the
// store's own health fields.
QFuture<QVariantMap> healthSnapshot() {
    UserDefaults& defaults = UserDefaults::standard();
    AuthManager& account = AuthManager::shared();
    const QVariantMap state{
        {QStringLiteral("onboarding_completed"), defaults.boolForKey(QStringLiteral("onboarding.completed"))},
        {QStringLiteral("capture_deferred"), defaults.boolForKey(QStringLiteral("onboarding.captureDeferred"))},
        {QStringLiteral("signed_in"), account.isSignedIn() && account.user().has_value()},
        {QStringLiteral("credential_load_outcome"), CredentialReadHealths::toString(account.credentialLoadHealth())},
        {QStringLiteral("database_key_read_outcome"), CredentialReadHealths::toString(Keychain::lastReadHealth())},
    };
    return Database::shared().operationalHealthSnapshotAsync().then([state](QVariantMap store) {
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            store.insert(it.key(), it.value());
        return store;
    });
}

} // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // Before anything else is started: in a blocked region nothing else runs.
    if (RegionGate::currentRegionIsBlocked()) {
        RegionGate::presentBlockedModalAndQuit();
        return;
    }

    UserPresence::setSources({[]() -> std::optional<bool> { return Presence::shared().screenLocked(); },
                              [] { return Presence::shared().idleSeconds(); }});
    Updater::quitRequester = [this] { QMetaObject::invokeMethod(this, &AppDelegate::requestQuit, Qt::QueuedConnection); };
    updater_ = &Updater::shared();
    Logger::log(QStringLiteral("updater: initialized (") + Updater::currentVersionDisplay() + QStringLiteral(", beta=") +
                (Updater::betaChannelEnabled() ? QStringLiteral("true") : QStringLiteral("false")) + u')');

    // Holding the bundle identifier's name on the session bus is how the browser's native host, and a
    // second start, know that Pondrel runs. A second start hands its URLs over and ends here.
    DesktopIntegration::Dependencies desktop;
    desktop.busName = Bundle::main().bundleIdentifier.value_or(QString());
    desktop.quit = [this] { QMetaObject::invokeMethod(this, &AppDelegate::requestQuit, Qt::QueuedConnection); };
    desktop_ = std::make_unique<DesktopIntegration>(std::move(desktop));
    if (const std::optional<int> status = desktop_->start(QCoreApplication::arguments())) {
        QCoreApplication::exit(*status);
        return;
    }

    NativeMessagingHostInstaller::installIfNeeded(Config::shared().nativeHostExtensionIDs());
    Analytics::shared().configureIfConsented();
    installHistoryClientHandOffs();
    installPostScoringHandOffs();

    Database& store = Database::shared();
    const bool databaseExisted = QFileInfo::exists(store.fileURL());
    try {
        store.open();
        Logger::log(QStringLiteral("database opened at ") + store.fileURL());
    } catch (const std::exception& error) {
        // The store stays closed; the application goes on without it.
        Logger::log(QStringLiteral("database open FAILED: ") + QString::fromUtf8(error.what()));
    }

    AppHealthTelemetry::shared().start(infoText("CFBundleShortVersionString"), infoText("CFBundleVersion"),
                                       databaseExisted, true, healthSnapshot);
    AnalysisHealthTelemetry::shared().start();

    desktop_->launchFinished();
}

void AppDelegate::requestQuit() {
    AppHealthTelemetry::shared().stop();
    AnalysisHealthTelemetry::shared().stop();
    Analytics::shared().flush();
    Database::shared().close();
    // A restarted version must find the bus name free, or it would hand over to this one and exit.
    if (desktop_)
        desktop_->release();
    if (updater_)
        updater_->applicationWillTerminate();
    QCoreApplication::quit();
}
