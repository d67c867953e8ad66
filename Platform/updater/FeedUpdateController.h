#pragma once

#include "Platform/updater/UpdateController.h"
#include "Platform/updater/UpdateInstallation.h"

#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class HttpTransport;
class UserDefaults;

// The Linux updater: a JSON feed signed with Ed25519 ("<feed>.sig" holds the base64 signature of the
// feed's exact bytes), archives checked against the feed's length, SHA-256 and their own signature
// before anything is extracted, and installation by switching the "current" link of the user's
// installation. Without a public key every check aborts and nothing is fetched. Outside an updatable
// installation a found update is only offered, never downloaded.
class FeedUpdateController : public UpdateController {
public:
    struct Dialog {
        enum class Kind { upToDate, updateAvailable, offerOnly, failed };
        Kind kind;
        QString title;
        QString text;
    };

    struct Settings {
        QUrl feedURL;
        QByteArray publicKey;        // 32 raw bytes; empty: updates are off
        QString currentVersion;      // the running build ("CFBundleVersion")
        QString programPath;         // the running program
        QString downloadsDirectory;  // created 0700
        std::shared_ptr<HttpTransport> transport; // HttpTransport::shared()
        UserDefaults* defaults = nullptr;         // UserDefaults::standard(): the automatic switch
        // Shows a dialog; for updateAvailable the answer is whether to download and install.
        std::function<bool(const Dialog&)> presentDialog;
        // Asks the application to quit (the installNow handler).
        std::function<void()> requestQuit;
        // Starts the new program once this one is done; false when it could not be started.
        std::function<bool(const QString& program)> launch;
        std::chrono::milliseconds firstCheckDelay = std::chrono::seconds(60);
        std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    };

    static inline const QString automaticDownloadKey = QStringLiteral("updater.automaticallyDownloadsUpdates");
    static constexpr qint64 maxFeedBytes = 1 << 20;

    explicit FeedUpdateController(Settings settings);
    ~FeedUpdateController() override;

    void start(UpdateControllerDelegate* delegate) override;
    void checkForUpdates() override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool enabled) override;
    void applicationWillTerminate() override;

    // One check; `userInitiated` answers with dialogs. The work runs on a worker, the answers on
    // the main thread.
    void check(bool userInitiated);
    bool isUpdatable() const { return installation_.has_value(); }
    std::optional<UpdateItem> stagedItem() const { return staged_; }
    // True once installNow has switched "current" and the restart is waiting for the quit.
    bool restartPending() const { return restartPending_; }

private:
    struct Fetched;
    void finishCheck(bool userInitiated, const Fetched& fetched);
    void download(const UpdateItem& item);
    void finishDownload(const UpdateItem& item, const std::optional<QString>& error);
    void abort(const QString& reason, bool userInitiated);
    void installNow(const UpdateItem& item);

    Settings settings_;
    std::optional<UpdateInstallation> installation_;
    UpdateControllerDelegate* delegate_ = nullptr;
    std::unique_ptr<QTimer> timer_;
    std::optional<UpdateItem> staged_;
    bool installed_ = false;
    bool restartPending_ = false;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
