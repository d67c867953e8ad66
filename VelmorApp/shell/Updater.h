#pragma once

#include "Platform/updater/UpdateController.h"
#include "core/UpdateIdleInstaller.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Config;
class UserDefaults;
struct Bundle;

// The application's side of the software updater: it answers the controller, logs what it reports,
// and once an update is staged for the next quit offers a restart (a notification) and lets the idle
// installer install it while the user is away. Main thread only.
class Updater : public QObject, public UpdateControllerDelegate {
public:
    // One local notification as the updater posts it.
    struct Notification {
        QString identifier;
        QString title;
        QString body;
        QVariantMap userInfo;
    };

    struct Dependencies {
        std::shared_ptr<UpdateController> controller; // the build's feed updater
        const Config* config = nullptr;               // Config::shared()
        UserDefaults* defaults = nullptr;             // UserDefaults::standard()
        const Bundle* bundle = nullptr;               // Bundle::main()
        // Asks whether alerts can be shown; the answer may come later, on any thread.
        std::function<void(std::function<void(bool available)>)> notificationAvailability;
        // Posts a notification; the completion gets an error text, or none.
        std::function<void(const Notification&, std::function<void(std::optional<QString>)>)> post;
        std::function<UpdateIdleInstaller::Signals()> idleSignals;
        std::function<QDateTime()> now;
    };

    static inline const QString betaChannelKey = QStringLiteral("com.quorrin.velmorith.updates.betaChannel");
    // The frontmost application's bundle identifier for the shared updater's idle installer; the
    // shell installs the workspace's before first use. Unknown (none) counts as no application.
    static inline std::function<std::optional<QString>()> frontmostBundleIdentifier;
    // How the shared updater's install-now handler asks the application to quit; the shell sets it.
    static inline std::function<void()> quitRequester;

    // Made at launch; never released.
    static Updater& shared();
    explicit Updater(Dependencies dependencies);
    ~Updater() override;

    static bool betaChannelEnabled();
    static void setBetaChannelEnabled(bool enabled);
    bool autoInstallEnabled() const;
    void setAutoInstallEnabled(bool enabled);
    // "v1.0.0 (1)"; a missing part is "?".
    static QString currentVersionDisplay(const Bundle& bundle);
    static QString currentVersionDisplay();

    UpdateController& controller() { return *controller_; }
    void checkForUpdatesFromMenu() { controller_->checkForUpdates(); }
    void refreshNotificationAvailability();
    bool canPresentRestartNudge() const { return canPresentRestartNudge_; }
    // The staged update's install-now handler, while one is staged for the quit.
    std::function<void()> stagedInstallHandler;
    void clearInstallHandler();
    void postUpdateReadyNotification(const QString& version);
    UpdateIdleInstaller& idleInstaller();
    // The quit's last step (installs a staged update, starts the new version after installNow).
    void applicationWillTerminate() { controller_->applicationWillTerminate(); }

    // UpdateControllerDelegate
    QSet<QString> allowedChannels() override;
    void didFinishLoading(int itemCount) override;
    void didFindValidUpdate(const UpdateItem& item) override;
    void didNotFindUpdate() override;
    void didAbort(const QString& reason) override;
    bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) override;

private:
    std::shared_ptr<UpdateController> controller_;
    const Config& config_;
    UserDefaults& defaults_;
    const Bundle& bundle_;
    Dependencies dependencies_;
    bool canPresentRestartNudge_ = false;
    std::unique_ptr<UpdateIdleInstaller> idleInstaller_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
