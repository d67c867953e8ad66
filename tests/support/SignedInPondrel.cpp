#include "support/SignedInPondrel.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/keychain/KeychainItems.h"
#include "Platform/keychain/SecretServiceKeychain.h"
#include "core/Legal.h"
#include "services/AuthManager.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "store/KeychainStore.h"
#include "support/AtspiReader.h"
#include "support/PondrelProcess.h"
#include "support/RequiredPrograms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <exception>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A port on 127.0.0.1 that nobody listens on: connections to it are refused at once.
quint16 closedLoopbackPort() {
    quint16 port = 1;
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return port;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe); // never listened on: a connection to it is refused
    return port;
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

AuthCredentials signedInTestSession() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    AuthUser user;
    user.id = QStringLiteral("user-signed-in-test");
    user.email = QStringLiteral("ada@example.com");
    user.firstName = QStringLiteral("Ada");
    user.displayName = QStringLiteral("Ada");
    user.provider = QStringLiteral("email");
    user.emailVerified = true;
    return {QStringLiteral("access-signed-in-test"), Iso8601::standard().string(now.addDays(1)),
            QStringLiteral("refresh-signed-in-test"), Iso8601::standard().string(now.addDays(30)), user};
}

SignedInPondrel::SignedInPondrel() : SignedInPondrel(Options{}) {}

SignedInPondrel::SignedInPondrel(Options options) : options_(std::move(options)) {
    previousKeychain_ = KeychainItems::current();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

SignedInPondrel::~SignedInPondrel() {
    if (running()) {
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    restoreKeyring();
    KeychainItems::install(previousKeychain_);
}

std::optional<QString> SignedInPondrel::missingDesktop() {
    if (const std::optional<QString> missing = missingTestDesktop())
        return missing;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QStringLiteral("no session bus: run the tests through tests/run-in-session.sh");
    return std::nullopt;
}

QString SignedInPondrel::dataDirectory() const {
    return home() + QLatin1Char('/') + QLatin1String(Paths::dataDirectoryName);
}

QString SignedInPondrel::log() const {
    return readText(dataDirectory() + QStringLiteral("/velmor.log"));
}

bool SignedInPondrel::fail(const QString& why) {
    failure_ = why + QStringLiteral("\n--- the program's log ---\n") + log();
    return false;
}

bool SignedInPondrel::prepareKeyring() {
    keyring_ = std::make_shared<SecretServiceKeychain>(std::chrono::seconds(10));
    KeychainItems::install(keyring_);
    const auto remember = [this](const QString& service,
                                 const QString& account) -> std::optional<KeyringItem> {
        const KeychainItems::ReadResult read = keyring_->read(service, account);
        if (read.status != KeychainStatus::success && read.status != KeychainStatus::itemNotFound)
            return std::nullopt;
        KeyringItem item{service, account, std::nullopt, false};
        if (read.status == KeychainStatus::success)
            item.before = read.data;
        return item;
    };
    databaseKey_ =
        remember(Keychain::service(), Keychain::accountName(Keychain::Account::DatabaseEncryptionKey));
    session_ = remember(KeychainStore::service(), AuthManager::credentialsAccount);
    if (!databaseKey_ || !session_)
        return fail(QStringLiteral("the session's keyring did not answer (is gnome-keyring running, its "
                                   "\"login\" collection unlocked?)"));
    // The suite's key, when another test left one, stays as it is: the store is written under it.
    databaseKey_->written = !databaseKey_->before;
    if (options_.credentials) {
        try {
            KeychainStore::saveData(options_.credentials->toJsonData(), AuthManager::credentialsAccount);
        } catch (...) {
            return fail(QStringLiteral("the session could not be stored in the keyring: ") +
                        describe(std::current_exception()));
        }
    } else if (session_->before) {
        KeychainStore::deleteItem(AuthManager::credentialsAccount);
    }
    session_->written = true;
    return true;
}

bool SignedInPondrel::prepareStore() {
    Database store; // "data.db" in the data folder, its key from the keyring (minted when there is none)
    try {
        store.open();
        if (options_.seed)
            options_.seed(store);
    } catch (...) {
        return fail(QStringLiteral("the store could not be written: ") + describe(std::current_exception()));
    }
    store.close();
    return true;
}

void SignedInPondrel::preparePreferences() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("onboarding.completed"), true);
    LegalAcceptance::record();
    for (auto it = options_.preferences.cbegin(); it != options_.preferences.cend(); ++it)
        defaults.set(it.key(), it.value());
    if (options_.config) {
        QFile file(dataDirectory() + QStringLiteral("/config.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(*options_.config).toJson());
    }
}

bool SignedInPondrel::start() {
    if (running())
        return true;
    failure_.clear();
    // A second start (after quit()) runs on what the first one left.
    if (!prepared_) {
        QDir().mkpath(root() + QStringLiteral("/data/applications"));
        QDir().mkpath(root() + QStringLiteral("/cache"));
        QDir().mkpath(dataDirectory());
        if (!prepareKeyring() || !prepareStore())
            return false;
        preparePreferences();
        prepared_ = true;
        // What this process logged while it wrote the store is kept apart from the program's own log.
        QFile::rename(dataDirectory() + QStringLiteral("/velmor.log"),
                      root() + QStringLiteral("/preparation.log"));
    }

    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("HOME"), home());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), root() + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), root() + QStringLiteral("/data"));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), root() + QStringLiteral("/cache"));
    // A plain X desktop: the openers then read the handlers the program registers under these folders.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "no_proxy", "NO_PROXY"})
        environment_.remove(QString::fromLatin1(name));
    environment_.insert(QStringLiteral("DISPLAY"), testDisplay());
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Qt's and the desktop libraries' allocations at exit are not the program's to answer for here.
    environment_.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort());
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment_.insert(QString::fromLatin1(name), proxy);
    for (auto it = options_.environment.cbegin(); it != options_.environment.cend(); ++it) {
        if (it.value().isEmpty())
            environment_.remove(it.key());
        else
            environment_.insert(it.key(), it.value());
    }

    out_.clear();
    err_.clear();
    process_.setProcessEnvironment(environment_);
    process_.setWorkingDirectory(home());
    process_.start(pondrelProgram(), options_.arguments);
    if (!process_.waitForStarted(10000))
        return fail(QStringLiteral("the program did not start: ") + process_.errorString());
    if (options_.readyLine.isEmpty())
        return true;
    if (waitForLog(options_.readyLine, options_.readyTimeout))
        return true;
    drain();
    return fail((running() ? QStringLiteral("the program never logged \"%1\"")
                           : QStringLiteral("the program ended (status %2) before it logged \"%1\""))
                    .arg(options_.readyLine)
                    .arg(process_.exitCode()) +
                QStringLiteral("\n--- its standard error ---\n") + QString::fromUtf8(err_.right(4000)));
}

void SignedInPondrel::drain() {
    out_ += process_.readAllStandardOutput();
    err_ += process_.readAllStandardError();
}

bool SignedInPondrel::waitForLog(const QString& text, std::chrono::milliseconds timeout, qsizetype seen) {
    QDeadlineTimer deadline(timeout);
    while (true) {
        drain(); // a full pipe would stop the program
        if (log().count(text) > seen)
            return true;
        if (deadline.hasExpired() || !running())
            return log().count(text) > seen;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForReadyRead(50);
    }
}

int SignedInPondrel::runInDesktop(const QString& program, const QStringList& arguments,
                                  QString* output) const {
    QProcess other;
    other.setProcessEnvironment(environment_);
    // An opener may end before the program it starts: that one must not hold our pipes.
    if (!output)
        other.setStandardOutputFile(QProcess::nullDevice());
    other.setStandardErrorFile(QProcess::nullDevice());
    other.start(program, arguments);
    if (!other.waitForFinished(30000)) {
        other.kill();
        other.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    return other.exitStatus() == QProcess::NormalExit ? other.exitCode() : -1;
}

QImage SignedInPondrel::screen(const QRect& area) const {
    return testScreen(area);
}

int SignedInPondrel::waitForExit(std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (running() && !deadline.hasExpired()) {
        drain();
        process_.waitForFinished(100);
    }
    drain();
    if (running())
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int SignedInPondrel::quit(std::chrono::milliseconds timeout) {
    if (!running())
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.terminate();
    QDeadlineTimer deadline(timeout);
    while (running() && !deadline.hasExpired()) {
        drain();
        process_.waitForFinished(100);
    }
    drain();
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
        drain();
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QByteArray SignedInPondrel::standardOutput() {
    drain();
    return out_;
}

QByteArray SignedInPondrel::standardError() {
    drain();
    return err_;
}

void SignedInPondrel::restoreKeyring() {
    if (!keyring_)
        return;
    for (std::optional<KeyringItem>* item : {&databaseKey_, &session_}) {
        if (!*item || !(*item)->written)
            continue;
        const KeyringItem& it = **item;
        if (it.before) {
            if (keyring_->update(it.service, it.account, *it.before) == KeychainStatus::itemNotFound)
                keyring_->add(it.service, it.account, *it.before);
        } else {
            keyring_->remove(it.service, it.account);
        }
        item->reset();
    }
}
