// Start-up time of the application: 20 starts of the Pondrel program, each timed from exec to the
// line "capture loop started (pollInterval=0.2s)" on its standard error (target: median under
// 300 ms), with its own unlocked keyring, a signed-in account and a store of 60 days of 200 prompts.
// Run it on a session bus of its own: dbus-run-session -- build-release/bench/LaunchBench
// The network is not part of the start: the account's token is fresh, and the history restore that
// follows runs in the background.
#include "Platform/foundation/UserDefaults.h"
#include "core/Legal.h"
#include "services/AuthManager.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"
#include "Platform/foundation/Iso8601.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int starts = 20;
const QByteArray readyLine = "capture loop started (pollInterval=0.2s)";

bool nameOwned(const QString& name) {
    QProcess send;
    send.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                             "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    send.waitForFinished(5000);
    return send.readAllStandardOutput().contains("boolean true");
}

bool waitForName(const QString& name, bool owned) {
    for (int i = 0; i < 400; ++i) {
        if (nameOwned(name) == owned)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// 12,000 prompts over the last 60 days, 9 of 10 scored, in the application's own store under the
// key the application keeps in the keyring.
bool writeHistory() {
    {
        Database store;
        store.open(); // mints the key into the keyring and creates the schema
        store.close();
    }
    const Keychain::ReadOutcome key = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
    if (key.kind != Keychain::ReadOutcome::Kind::Found)
        return false;
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(Database::shared().fileURL()).constData(), &db);
    executeSql(db, SQLCipherKey::keyingStatement(key.text).constData());
    executeSql(db, "BEGIN;");
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
    const QString text = QStringLiteral("Please compare these two approaches to caching and tell me which one "
                                        "fits a read-heavy workload with occasional bulk writes.");
    for (int i = 0; i < 60 * 200; ++i) {
        Statement insert(db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                             "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
        insert.bindText(1, Iso8601::velmor().string(start.addSecs(static_cast<qint64>(i) * 432)))
            .bindText(2, text)
            .bindText(3, text)
            .bindInt(4, 120);
        insert.run();
        if (i % 10 != 0) {
            Statement s(db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                            "VALUES (?, 'task_management', 'because', '{\"task_management\":4}');");
            s.bindInt64(1, sqlite3_last_insert_rowid(db));
            s.run();
        }
    }
    executeSql(db, "COMMIT;");
    sqlite3_close(db);
    return true;
}

// A signed-in, onboarded user who accepted the current terms; the token stays fresh for a day.
void signIn() {
    SessionPayload payload;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    payload.accessToken = QStringLiteral("bench-access");
    payload.accessExpiresAt = Iso8601::velmor().string(now.addDays(1));
    payload.refreshToken = QStringLiteral("bench-refresh");
    payload.refreshExpiresAt = Iso8601::velmor().string(now.addDays(30));
    payload.user.id = QStringLiteral("bench-user");
    payload.user.email = QStringLiteral("bench@example.com");
    AuthManager account;
    account.store(payload);
    account.waitForBackgroundWork();
    UserDefaults::standard().set(QStringLiteral("onboarding.completed"), true);
    LegalAcceptance::record();
}

struct Start {
    qint64 readyMs = -1;
    qint64 storeMs = -1;
};

Start startOnce(const QString& program) {
    QProcess app;
    app.setProgram(program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(environment);
    app.setReadChannel(QProcess::StandardError);
    app.setStandardOutputFile(QProcess::nullDevice());
    Start result;
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    app.start();
    while (result.readyMs < 0 && clock.elapsed() < 30'000) {
        if (!app.waitForReadyRead(100)) {
            if (app.state() == QProcess::NotRunning)
                break;
            continue;
        }
        seen += app.readAllStandardError();
        if (result.storeMs < 0 && seen.contains("database opened at "))
            result.storeMs = clock.elapsed();
        if (seen.contains(readyLine))
            result.readyMs = clock.elapsed();
    }
    app.terminate();
    if (!app.waitForFinished(15'000)) {
        app.kill();
        app.waitForFinished();
    }
    if (result.readyMs < 0)
        std::fprintf(stderr, "start did not reach the capture loop:\n%s\n", seen.constData());
    return result;
}

double median(std::vector<qint64> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? static_cast<double>(values[middle])
                             : (static_cast<double>(values[middle - 1]) + static_cast<double>(values[middle])) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "LaunchBench needs a session bus of its own: dbus-run-session -- %s\n", argv[0]);
        return 2;
    }
    // Everything, the started programs included, lives in a folder of its own.
    QTemporaryDir root;
    for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = root.path() + "/" + QString::fromLatin1(key).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(key, folder.toUtf8());
    }
    // The keyring's own unlock prompt must not look for a display.
    qunsetenv("DISPLAY");
    QCoreApplication app(argc, argv);

    QProcess keyring;
    // The login keyring's password comes on standard input, read up to its end.
    keyring.start("bash", {"-c", "printf bench | exec gnome-keyring-daemon --foreground --unlock --components=secrets"});
    const bool started = keyring.waitForStarted(5000);
    if (!started || !waitForName("org.freedesktop.secrets", true)) {
        std::fprintf(stderr, "the keyring did not start: %s\n", keyring.readAllStandardError().constData());
        return 1;
    }
    if (!writeHistory()) {
        std::fprintf(stderr, "the store's key did not reach the keyring\n");
        return 1;
    }
    signIn();

    std::vector<qint64> ready, store;
    startOnce(PONDREL_PROGRAM); // warms the file cache; not counted
    for (int i = 0; i < starts; ++i) {
        waitForName("com.quorrin.velmorith", false);
        const Start start = startOnce(PONDREL_PROGRAM);
        if (start.readyMs < 0)
            return 1;
        ready.push_back(start.readyMs);
        store.push_back(start.storeMs);
    }
    std::vector<qint64> sorted = ready;
    std::sort(sorted.begin(), sorted.end());
    std::printf("launch_to_capture_loop_ms median=%.1f min=%lld p90=%lld max=%lld (%d starts; target: median < 300)\n",
                median(ready), static_cast<long long>(sorted.front()),
                static_cast<long long>(sorted[sorted.size() * 9 / 10]), static_cast<long long>(sorted.back()), starts);
    std::printf("launch_to_store_opened_ms median=%.1f\n", median(store));
    keyring.terminate();
    keyring.waitForFinished(5000);
    return median(ready) < 300 ? 0 : 3;
}
