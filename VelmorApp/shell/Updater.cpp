#include "Updater.h"

#include "BuildInfo.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Localization.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/notifications/UserNotifications.h"
#include "Platform/updater/FeedUpdateController.h"
#include "Platform/updater/UpdateVerifier.h"
#include "Platform/workspace/Workspace.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "core/ScoringActivity.h"
#include "core/UserPresence.h"
#include "telemetry/Funnel.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The build's feed address, accepted only over https on the product's own domain.
QUrl productFeedURL() {
    const QUrl url(QString::fromUtf8(BuildInfo::updateFeedURL), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() ||
        !Config::isProductHost(url.host()))
        return {};
    return url;
}

bool showDialog(const FeedUpdateController::Dialog& dialog) {
    using Kind = FeedUpdateController::Dialog::Kind;
    if (dialog.kind == Kind::updateAvailable)
        return QMessageBox::question(nullptr, dialog.title, dialog.text) == QMessageBox::Yes;
    if (dialog.kind == Kind::failed)
        QMessageBox::warning(nullptr, dialog.title, dialog.text);
    else
        QMessageBox::information(nullptr, dialog.title, dialog.text);
    return false;
}

} // namespace

Updater& Updater::shared() {
    static Updater* instance = [] {
        FeedUpdateController::Settings settings;
        settings.feedURL = productFeedURL();
        settings.publicKey = UpdateVerifier::publicKeyFromBase64(QString::fromUtf8(BuildInfo::updatePublicKey));
        settings.currentVersion = Bundle::main().infoDictionary.value(QStringLiteral("CFBundleVersion")).toString();
        settings.programPath = QCoreApplication::applicationFilePath();
        settings.downloadsDirectory = Paths::dataDirectory() + QStringLiteral("/updates");
        settings.presentDialog = showDialog;
        settings.requestQuit = [] {
            if (quitRequester)
                quitRequester();
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
        };
        settings.launch = [](const QString& program) { return QProcess::startDetached(program, {}); };
        Dependencies dependencies;
        dependencies.controller = std::make_shared<FeedUpdateController>(std::move(settings));
        dependencies.notificationAvailability = [](std::function<void(bool)> answer) {
            UserNotifications::shared().getSettings([answer](UserNotifications::Settings settings) {
                using Status = UserNotifications::AuthorizationStatus;
                const bool authorised = settings.authorizationStatus == Status::Authorized ||
                                        settings.authorizationStatus == Status::Provisional ||
                                        settings.authorizationStatus == Status::Ephemeral;
                answer(authorised && settings.alertsEnabled);
            });
        };
        dependencies.post = [](const Notification& n, std::function<void(std::optional<QString>)> done) {
            UserNotifications::shared().add({n.identifier, n.title, n.body, n.userInfo}, std::move(done));
        };
        if (!frontmostBundleIdentifier)
            frontmostBundleIdentifier = []() -> std::optional<QString> {
                const std::optional<RunningApplication> front = Workspace::current()->frontmostApplication();
                return front ? front->bundleIdentifier : std::nullopt;
            };
        dependencies.idleSignals = [] {
            UpdateIdleInstaller::Signals now;
            now.screenLocked = UserPresence::screenLocked();
            now.idleSeconds = UserPresence::idleSeconds();
            now.scoringActive = ScoringActivity::isScoringInFlight();
            const std::optional<QString> front = frontmostBundleIdentifier ? frontmostBundleIdentifier() : std::nullopt;
            now.frontmostIsAllowlisted = front && !front->isEmpty() && Config::shared().allowlist().contains(*front);
            return now;
        };
        return new Updater(std::move(dependencies)); // in use until the process ends
    }();
    return *instance;
}

Updater::Updater(Dependencies dependencies)
    : controller_(std::move(dependencies.controller)),
      config_(dependencies.config ? *dependencies.config : Config::shared()),
      defaults_(dependencies.defaults ? *dependencies.defaults : UserDefaults::standard()),
      bundle_(dependencies.bundle ? *dependencies.bundle : Bundle::main()),
      dependencies_(std::move(dependencies)) {
    if (!dependencies_.now)
        dependencies_.now = [] { return QDateTime::currentDateTimeUtc(); };
    controller_->start(this);
    UpdateIdleInstaller::clearIfInstalled(
        bundle_.infoDictionary.value(QStringLiteral("CFBundleVersion")).toString(), defaults_);
    refreshNotificationAvailability();
}

Updater::~Updater() {
    *alive_ = false;
}

bool Updater::betaChannelEnabled() {
    return UserDefaults::standard().boolForKey(betaChannelKey);
}

void Updater::setBetaChannelEnabled(bool enabled) {
    UserDefaults::standard().set(betaChannelKey, enabled);
    Logger::log(QStringLiteral("Updater: beta channel ") + (enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

bool Updater::autoInstallEnabled() const {
    return controller_->automaticallyDownloadsUpdates();
}

void Updater::setAutoInstallEnabled(bool enabled) {
    controller_->setAutomaticallyDownloadsUpdates(enabled);
    Logger::log(QStringLiteral("Updater: automatic install ") +
                (enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

QString Updater::currentVersionDisplay(const Bundle& bundle) {
    const auto part = [&](const char* key) {
        const QString value = bundle.infoDictionary.value(QString::fromLatin1(key)).toString();
        return value.isEmpty() ? QStringLiteral("?") : value;
    };
    return QStringLiteral("v") + part("CFBundleShortVersionString") + QStringLiteral(" (") + part("CFBundleVersion") +
           QStringLiteral(")");
}

QString Updater::currentVersionDisplay() {
    return currentVersionDisplay(Bundle::main());
}

void Updater::refreshNotificationAvailability() {
    if (!dependencies_.notificationAvailability) {
        canPresentRestartNudge_ = false;
        Logger::log(QStringLiteral("Updater: restart notification available=false"));
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    dependencies_.notificationAvailability([alive, this](bool available) {
        runOnMain([alive, this, available] {
            if (!alive.expired() && *alive.lock())
                canPresentRestartNudge_ = available;
            Logger::log(QStringLiteral("Updater: restart notification available=") + boolText(available));
        });
    });
}

UpdateIdleInstaller& Updater::idleInstaller() {
    if (!idleInstaller_) {
        UpdateIdleInstaller::Dependencies d;
        d.config = &config_;
        d.defaults = &defaults_;
        d.currentSignals = dependencies_.idleSignals;
        d.automaticInstallEnabled = [this] { return controller_->automaticallyDownloadsUpdates(); };
        d.now = dependencies_.now;
        idleInstaller_ = std::make_unique<UpdateIdleInstaller>(std::move(d));
        const std::weak_ptr<bool> alive = alive_;
        idleInstaller_->install = [alive, this](const QString& reason) {
            if (!alive.expired() && *alive.lock() && stagedInstallHandler) {
                Logger::log(QStringLiteral("Updater: installing staged update now (idle, ") + reason + u')');
                stagedInstallHandler();
                return;
            }
            ScoringActivity::clearInstallReservation();
            Logger::log(QStringLiteral("Updater: idle install fired (") + reason + QStringLiteral(") but no staged handler"));
        };
    }
    return *idleInstaller_;
}

void Updater::clearInstallHandler() {
    stagedInstallHandler = nullptr;
    if (idleInstaller_)
        idleInstaller_->stop();
    ScoringActivity::clearInstallReservation();
}

QSet<QString> Updater::allowedChannels() {
    return defaults_.boolForKey(betaChannelKey) ? QSet<QString>{QStringLiteral("beta")} : QSet<QString>();
}

void Updater::didFinishLoading(int itemCount) {
    Logger::log(QStringLiteral("Updater: update feed loaded (%1 items, beta=%2)")
                    .arg(itemCount)
                    .arg(boolText(defaults_.boolForKey(betaChannelKey))));
}

void Updater::didFindValidUpdate(const UpdateItem& item) {
    Logger::log(QStringLiteral("Updater: valid update found \u2014 ") + item.version + QStringLiteral(" (") +
                item.displayVersion + u')');
}

void Updater::didNotFindUpdate() {
    Logger::log(QStringLiteral("Updater: no update available (current=") + currentVersionDisplay(bundle_) + u')');
    UpdateIdleInstaller::clearStaged(defaults_);
    clearInstallHandler();
}

void Updater::didAbort(const QString& reason) {
    clearInstallHandler();
    Logger::log(QStringLiteral("Updater: aborted with error: ") + reason);
}

bool Updater::willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) {
    Logger::log(QStringLiteral("Updater: ") + item.displayVersion + QStringLiteral(" staged for install on quit"));
    UpdateIdleInstaller::noteStaged(item.version, dependencies_.now(), defaults_);
    const bool idle = config_.updateIdleInstallEnabled() && controller_->automaticallyDownloadsUpdates();
    refreshNotificationAvailability();
    if (idle) {
        stagedInstallHandler = installNow;
        idleInstaller().start();
    } else if (!canPresentRestartNudge_) {
        clearInstallHandler();
        Logger::log(QStringLiteral("Updater: idle install off and notification unavailable; leaving the reminder "
                                   "cycle to the updater"));
        return false;
    } else {
        stagedInstallHandler = installNow;
    }
    if (canPresentRestartNudge_)
        postUpdateReadyNotification(item.displayVersion);
    return true;
}

void Updater::postUpdateReadyNotification(const QString& version) {
    Funnel::notificationShown(QStringLiteral("update_ready"));
    Notification notification;
    notification.identifier = QStringLiteral("pondrel.updateready.") + version;
    notification.title = L10n::text("notif.updateReady.title", "Pondrel %1 is ready.",
                                    "User notification title — an update was downloaded and staged")
                             .arg(version);
    notification.body = L10n::text("notif.updateReady.body", "It installs next time Pondrel restarts. Tap to restart now.",
                                   "User notification body — tap installs the staged update and relaunches");
    notification.userInfo = {{QStringLiteral("notif_kind"), QStringLiteral("update_ready")},
                             {QStringLiteral("action"), QStringLiteral("install_update")}};
    if (!dependencies_.post)
        return;
    dependencies_.post(notification, [](std::optional<QString> error) {
        if (error)
            Logger::log(QStringLiteral("Updater: update-ready notification failed: ") + *error);
    });
}
