#pragma once

#include "services/AccountRecords.h"
#include "support/TempRoot.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Database;
class KeychainItems;

// A session good for a day, for a user the tests name "ada@example.com".
AuthCredentials signedInTestSession();

// The built Pondrel started as a user who has been through onboarding and is signed in, on the test
// desktop of tests/run-in-session.sh (its session bus, keyring, X display and accessibility bus), in
// a home and XDG folders of its own.
//
// The store is written through the application's own code under the key the program then reads from
// the keyring; the session is stored in the keyring where the account client reads it. Both keyring
// items are put back as they were when this object goes (the keyring serves the whole suite).
//
// The account service cannot be pointed at a local fake (only https on the product's domain is
// accepted), so the program runs offline: every proxy variable names a closed port on 127.0.0.1, and
// no request leaves the machine.
//
// While it exists the test process's folders and preferences are the program's (so `UserDefaults::
// standard()` and `Paths` read what the program reads).
class SignedInPondrel {
public:
    struct Options {
        // Writes the store before the start; the store is open when it is called.
        std::function<void(Database&)> seed;
        // Standard-domain preferences written over the running-state ones (onboarding completed, the
        // current terms and privacy versions accepted); an invalid value removes the key.
        QVariantMap preferences;
        // The session stored in the keyring; none leaves the program signed out.
        std::optional<AuthCredentials> credentials = signedInTestSession();
        // "config.json" in the data folder, when given.
        std::optional<QJsonObject> config;
        QStringList arguments;
        // Set in the program's environment last (over the desktop and offline ones); an empty value removes.
        QMap<QString, QString> environment;
        // The log line that says the program is ready; empty: ready once it has started.
        QString readyLine = QStringLiteral("capture loop started");
        std::chrono::milliseconds readyTimeout{60'000};
    };

    SignedInPondrel();
    explicit SignedInPondrel(Options options);
    // Ends the program if it still runs (SIGTERM, then SIGKILL) and puts the keyring back.
    ~SignedInPondrel();
    SignedInPondrel(const SignedInPondrel&) = delete;
    SignedInPondrel& operator=(const SignedInPondrel&) = delete;

    // Why the test desktop cannot host the program (a component missing, no display), or none.
    static std::optional<QString> missingDesktop();

    // Prepares the folders, keyring and store (at the first call only), starts the program and waits
    // for the ready line. False when any step fails; `failure()` says which, with the program's log.
    bool start();
    const QString& failure() const { return failure_; }

    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // The program's log ("velmor.log") as it stands.
    QString log() const;
    // Waits until `text` has appeared more than `seen` times in the log; false when the time is up.
    bool waitForLog(const QString& text, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                    qsizetype seen = 0);

    // Runs a program to its end in the program's desktop (its folders, display and bus): xdg-open,
    // xdg-mime. Its exit status; -1 when it crashed or did not end within 30 s.
    int runInDesktop(const QString& program, const QStringList& arguments, QString* output = nullptr) const;
    QProcessEnvironment environment() const { return environment_; }
    // What the test desktop's screen shows (a root grab with `import`), cut to `area` when one is
    // given; a null image when the grab failed.
    QImage screen(const QRect& area = {}) const;

    // Waits for the program to end by itself: the exit status, or -1 when it crashed or still runs.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // SIGTERM, then waits for the end: the exit status, or -1 when it had to be killed or crashed.
    int quit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // What the program wrote so far.
    QByteArray standardOutput();
    QByteArray standardError();

    QString root() const { return root_.path(); }
    QString home() const { return root_.path() + QStringLiteral("/home"); }
    QString dataDirectory() const; // "~/.velmor-coach"

private:
    struct KeyringItem {
        QString service, account;
        std::optional<QByteArray> before; // what was there before this object wrote it
        bool written = false;
    };

    bool prepareKeyring();
    bool prepareStore();
    void preparePreferences();
    bool fail(const QString& why);
    void drain();
    void restoreKeyring();

    Options options_;
    TempRoot root_;
    std::shared_ptr<KeychainItems> previousKeychain_;
    std::shared_ptr<KeychainItems> keyring_;
    std::optional<KeyringItem> databaseKey_, session_;
    QProcessEnvironment environment_;
    QProcess process_;
    QByteArray out_, err_;
    QString failure_;
    bool prepared_ = false;
};
