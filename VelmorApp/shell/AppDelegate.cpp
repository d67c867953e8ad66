#include "AppDelegate.h"

#include "core/Config.h"
#include "HistoryHandOffs.h"
#include "core/Logger.h"
#include "NativeMessagingHostInstaller.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/singleinstance/SingleInstance.h"
#include "RegionGate.h"
#include "Updater.h"
#include "store/Database.h"

#include <QCoreApplication>

#include <exception>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching() {
    // Before anything else is started: in a blocked region nothing else runs.
    if (RegionGate::currentRegionIsBlocked()) {
        RegionGate::presentBlockedModalAndQuit();
        return;
    }

    Updater::quitRequester = [this] { QMetaObject::invokeMethod(this, &AppDelegate::requestQuit, Qt::QueuedConnection); };
    updater_ = &Updater::shared();
    Logger::log(QStringLiteral("updater: initialized (") + Updater::currentVersionDisplay() + QStringLiteral(", beta=") +
                (Updater::betaChannelEnabled() ? QStringLiteral("true") : QStringLiteral("false")) + u')');

    // Holding the bundle identifier's name on the session bus is how the browser's native host, and a
    // second start, know that Pondrel runs.
    const QString busName = Bundle::main().bundleIdentifier.value_or(QString());
    const SingleInstance::Claim claim = SingleInstance::shared().claim(busName);
    if (claim != SingleInstance::Claim::Claimed)
        Logger::log(QStringLiteral("single-instance: %1 not claimed: %2").arg(busName, QLatin1String(toString(claim))));

    NativeMessagingHostInstaller::installIfNeeded(Config::shared().nativeHostExtensionIDs());
    installHistoryClientHandOffs();

    Database& store = Database::shared();
    try {
        store.open();
        Logger::log(QStringLiteral("database opened at ") + store.fileURL());
    } catch (const std::exception& error) {
        // The store stays closed; the application goes on without it.
        Logger::log(QStringLiteral("database open FAILED: ") + QString::fromUtf8(error.what()));
    }
}

void AppDelegate::requestQuit() {
    Database::shared().close();
    // A restarted version must find the bus name free, or it would hand over to this one and exit.
    SingleInstance::shared().release();
    if (updater_)
        updater_->applicationWillTerminate();
    QCoreApplication::quit();
}
