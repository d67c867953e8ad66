#include "FeedUpdateController.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/http/HttpTransport.h"
#include "Platform/updater/UpdateVerifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThreadPool>

namespace {

struct Download {
    std::optional<QByteArray> body;
    QString error;
};

Download fetch(HttpTransport& transport, const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.maxBodyBytes = maxBytes;
    const HttpResponse response = transport.send(request);
    if (!response.hasResponse())
        return {std::nullopt, QStringLiteral("download from ") + url.host() + QStringLiteral(" failed: ") + response.errorMessage};
    if (response.status != 200)
        return {std::nullopt, QStringLiteral("HTTP %1 from ").arg(response.status) + url.host()};
    return {response.body, QString()};
}

QUrl signatureURL(const QUrl& feed) {
    QUrl url = feed;
    url.setPath(feed.path() + QStringLiteral(".sig"));
    return url;
}

} // namespace

struct FeedUpdateController::Fetched {
    std::optional<QList<UpdateItem>> items;
    QString error;
};

FeedUpdateController::FeedUpdateController(Settings settings) : settings_(std::move(settings)) {
    if (!settings_.transport)
        settings_.transport = HttpTransport::shared();
    if (!settings_.defaults)
        settings_.defaults = &UserDefaults::standard();
    installation_ = UpdateInstallation::forProgram(settings_.programPath);
}

FeedUpdateController::~FeedUpdateController() {
    *alive_ = false;
}

void FeedUpdateController::start(UpdateControllerDelegate* delegate) {
    delegate_ = delegate;
    if (timer_)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(false);
    timer_->setInterval(settings_.firstCheckDelay);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        timer_->setInterval(settings_.checkInterval);
        check(false);
    });
    timer_->start();
}

void FeedUpdateController::checkForUpdates() {
    check(true);
}

bool FeedUpdateController::automaticallyDownloadsUpdates() const {
    const std::optional<bool> stored = settings_.defaults->optionalBool(automaticDownloadKey);
    return stored.value_or(true);
}

void FeedUpdateController::setAutomaticallyDownloadsUpdates(bool enabled) {
    settings_.defaults->set(automaticDownloadKey, enabled);
}

void FeedUpdateController::abort(const QString& reason, bool userInitiated) {
    if (delegate_)
        delegate_->didAbort(reason);
    if (userInitiated && settings_.presentDialog)
        settings_.presentDialog({Dialog::Kind::failed, QStringLiteral("Update check failed"),
                                 QStringLiteral("Pondrel could not check for updates: ") + reason});
}

void FeedUpdateController::check(bool userInitiated) {
    if (busy_)
        return;
    if (settings_.publicKey.size() != 32) {
        abort(QStringLiteral("no update signing key is configured"), userInitiated);
        return;
    }
    busy_ = true;
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<HttpTransport> transport = settings_.transport;
    const QUrl feedURL = settings_.feedURL;
    const QByteArray key = settings_.publicKey;
    QThreadPool::globalInstance()->start([=, this] {
        Fetched fetched;
        const Download feed = fetch(*transport, feedURL, maxFeedBytes, std::chrono::seconds(30));
        const Download signature =
            feed.body ? fetch(*transport, signatureURL(feedURL), 4096, std::chrono::seconds(30)) : Download{};
        if (!feed.body) {
            fetched.error = feed.error;
        } else if (!signature.body) {
            fetched.error = signature.error;
        } else {
            const auto decoded = QByteArray::fromBase64Encoding(signature.body->trimmed(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || !UpdateVerifier::verifySignature(key, *feed.body, decoded.decoded))
                fetched.error = QStringLiteral("the feed's signature does not verify");
            else if (!(fetched.items = UpdateFeed::parse(*feed.body)))
                fetched.error = QStringLiteral("the feed is malformed");
        }
        runOnMain([alive, this, userInitiated, fetched] {
            if (alive.expired() || !*alive.lock())
                return;
            finishCheck(userInitiated, fetched);
        });
    });
}

void FeedUpdateController::finishCheck(bool userInitiated, const Fetched& fetched) {
    busy_ = false;
    if (!fetched.items) {
        abort(fetched.error, userInitiated);
        return;
    }
    const QSet<QString> channels = delegate_ ? delegate_->allowedChannels() : QSet<QString>();
    if (delegate_)
        delegate_->didFinishLoading(static_cast<int>(fetched.items->size()));
    const std::optional<UpdateItem> best =
        UpdateFeed::bestEligible(*fetched.items, settings_.currentVersion, channels);
    if (!best) {
        if (delegate_)
            delegate_->didNotFindUpdate();
        if (userInitiated && settings_.presentDialog)
            settings_.presentDialog({Dialog::Kind::upToDate, QStringLiteral("You're up to date"),
                                     QStringLiteral("Pondrel is the newest version available.")});
        return;
    }
    if (delegate_)
        delegate_->didFindValidUpdate(*best);
    if (staged_ && staged_->version == best->version)
        return; // already waiting for the quit
    if (!installation_) {
        if (userInitiated && settings_.presentDialog)
            settings_.presentDialog(
                {Dialog::Kind::offerOnly, QStringLiteral("Pondrel %1 is available").arg(best->displayVersion),
                 QStringLiteral("This copy of Pondrel cannot update itself. Install the new version from the web "
                                "site.")});
        return;
    }
    if (automaticallyDownloadsUpdates() ||
        (userInitiated && settings_.presentDialog &&
         settings_.presentDialog({Dialog::Kind::updateAvailable,
                                  QStringLiteral("Pondrel %1 is available").arg(best->displayVersion),
                                  QStringLiteral("Download it now? It installs the next time Pondrel restarts.")})))
        download(*best);
}

void FeedUpdateController::download(const UpdateItem& item) {
    busy_ = true;
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<HttpTransport> transport = settings_.transport;
    const QByteArray key = settings_.publicKey;
    const QString folder = settings_.downloadsDirectory;
    const UpdateInstallation installation = *installation_;
    QThreadPool::globalInstance()->start([=, this] {
        std::optional<QString> error;
        const Download archive = fetch(*transport, item.url, item.length, std::chrono::minutes(10));
        const QString file = folder + u'/' + item.version + QStringLiteral(".archive");
        if (!archive.body) {
            error = archive.error;
        } else if (archive.body->size() != item.length) {
            error = QStringLiteral("the archive's length is not the feed's");
        } else if (UpdateVerifier::sha256(*archive.body) != item.sha256) {
            error = QStringLiteral("the archive's SHA-256 is not the feed's");
        } else if (!UpdateVerifier::verifySignature(key, *archive.body, item.signature)) {
            error = QStringLiteral("the archive's signature does not verify");
        } else if (!QDir().mkpath(folder) ||
                   !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner)) {
            error = QStringLiteral("cannot prepare ") + folder;
        } else {
            QFile saved(file);
            if (!saved.open(QIODevice::WriteOnly | QIODevice::Truncate) || saved.write(*archive.body) != item.length) {
                error = QStringLiteral("cannot keep the download: ") + saved.errorString();
            } else {
                saved.close();
                error = installation.stage(*archive.body, item.version);
            }
            QFile::remove(file);
        }
        runOnMain([alive, this, item, error] {
            if (alive.expired() || !*alive.lock())
                return;
            finishDownload(item, error);
        });
    });
}

void FeedUpdateController::finishDownload(const UpdateItem& item, const std::optional<QString>& error) {
    busy_ = false;
    if (error) {
        abort(*error, false);
        return;
    }
    staged_ = item;
    installed_ = false;
    if (!delegate_)
        return;
    const std::weak_ptr<bool> alive = alive_;
    delegate_->willInstallUpdateOnQuit(item, [alive, this, item] {
        if (alive.expired() || !*alive.lock())
            return;
        installNow(item);
    });
}

void FeedUpdateController::installNow(const UpdateItem& item) {
    if (!installation_ || !staged_ || staged_->version != item.version)
        return;
    if (const std::optional<QString> error = installation_->activate(item.version)) {
        abort(*error, false);
        return;
    }
    installed_ = true;
    restartPending_ = true;
    if (settings_.requestQuit)
        settings_.requestQuit();
}

void FeedUpdateController::applicationWillTerminate() {
    if (!installation_ || !staged_)
        return;
    if (!installed_) {
        if (installation_->activate(staged_->version))
            return; // the old version keeps running next time
        installed_ = true;
    }
    if (restartPending_ && settings_.launch) {
        restartPending_ = false;
        settings_.launch(installation_->currentProgram());
    }
}
