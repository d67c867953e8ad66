// The Secret Service back end against a real gnome-keyring: the suite's own session (started by
// tests/run-in-session.sh) and, for locked and missing keyrings and for the application itself,
// private sessions that each test starts and stops.
#include "Platform/keychain/SecretServiceKeychain.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessResult runProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProcessResult run;
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs `body` (bash) in a new private D-Bus session with its own data and runtime folders under
// `root`. The preamble offers start_keyring (an unlocked "login" collection) and probe; everything
// the script starts is stopped before it ends.
ProcessResult runInPrivateSession(const QString& root, const QString& body, const QProcessEnvironment& extra = {}) {
    const QString script = QStringLiteral(R"sh(set -u
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait' EXIT
wait_name() { for _ in $(seq 1 200); do dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true && return 0; sleep 0.05; done; return 1; }
start_keyring() { printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!); wait_name org.freedesktop.secrets || { echo "keyring did not start"; exit 3; }; }
probe() { "$PROBE" "$@"; }
)sh") + body;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* key : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = root + "/" + QString::fromLatin1(key).toLower();
        QDir().mkpath(folder);
        env.insert(QString::fromLatin1(key), folder);
    }
    QFile::setPermissions(root + "/xdg_runtime_dir", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("PROBE", KEYCHAIN_PROBE_PATH);
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // With a display, a locked keyring asks for its password in a window that waits for a person
    // (and grabs the test display's keyboard); without one the request fails at once.
    env.remove("DISPLAY");
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    return runProcess("dbus-run-session", {"--", "bash", "-c", script}, env);
}

class SecretServiceKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The suite's session must offer an unlocked keyring: without one this fails, never skips.
        const auto status = keychain.add(service, "probe", "x");
        ASSERT_EQ(status, KeychainStatus::success)
            << "no usable Secret Service on this session bus; run the suite through tests/run-in-session.sh";
        ASSERT_EQ(keychain.remove(service, QString("probe")), KeychainStatus::success);
    }
    void TearDown() override { keychain.remove(service, std::nullopt); }

    // How many items of `service` the desktop's own tool finds.
    int itemsSeenBySecretTool() {
        const ProcessResult run = runProcess("secret-tool", {"search", "--all", "service", service});
        return static_cast<int>(run.out.count(QRegularExpression("^\\[/", QRegularExpression::MultilineOption)));
    }

    TempRoot root;
    SecretServiceKeychain keychain;
    const QString service = "com.quorrin.velmorith.keyring-test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST_F(SecretServiceKeychainTest, ItemsAreFoundReplacedInPlaceAndDeletedByServiceAndAccount) {
    EXPECT_EQ(keychain.read(service, "a").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.update(service, "a", "first"), KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.add(service, "a", "first"), KeychainStatus::success);
    EXPECT_EQ(keychain.add(service, "a", "again"), KeychainStatus::duplicateItem);

    const auto found = keychain.read(service, "a");
    EXPECT_EQ(found.status, KeychainStatus::success);
    EXPECT_EQ(found.data, "first");

    EXPECT_EQ(keychain.update(service, "a", "second"), KeychainStatus::success);
    EXPECT_EQ(keychain.read(service, "a").data, "second");
    EXPECT_EQ(itemsSeenBySecretTool(), 1) << "an update must not add a second item";
    EXPECT_EQ(runProcess("secret-tool", {"lookup", "service", service, "account", "a"}).out, "second");

    EXPECT_EQ(keychain.remove(service, QString("a")), KeychainStatus::success);
    EXPECT_EQ(keychain.read(service, "a").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.remove(service, QString("a")), KeychainStatus::itemNotFound);
}

TEST_F(SecretServiceKeychainTest, DeletingAServiceRemovesOnlyItsItems) {
    const QString other = service + ".other";
    ASSERT_EQ(keychain.add(service, "a", "1"), KeychainStatus::success);
    ASSERT_EQ(keychain.add(service, "b", "2"), KeychainStatus::success);
    ASSERT_EQ(keychain.add(other, "a", "3"), KeychainStatus::success);

    EXPECT_EQ(keychain.remove(service, std::nullopt), KeychainStatus::success);
    EXPECT_EQ(keychain.read(service, "a").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.read(service, "b").status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.read(other, "a").data, "3");
    EXPECT_EQ(keychain.remove(service, std::nullopt), KeychainStatus::itemNotFound);
    keychain.remove(other, std::nullopt);
}

// A locked or missing keyring may hide the item: it must never read as "not found".
TEST(SecretServiceKeychainSession, LockedOrMissingKeyringIsAFailureNeverNotFound) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"locked login collection", R"sh(start_keyring
printf v | secret-tool store --label=x service s account present
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
  org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
probe read s present; probe read s missing; probe add s other v; probe update s present v; probe remove s
)sh"},
        {"no keyring collection at all", R"sh(probe read s missing; probe add s other v; probe update s present v; probe remove s
)sh"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const ProcessResult run = runInPrivateSession(root.path(), c.script);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString() << run.out.toStdString();
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3) << c.name << ": " << run.out.toStdString();
        for (const QString& line : lines) {
            const int status = line.section(' ', 0, 0).toInt();
            EXPECT_NE(status, KeychainStatus::success) << c.name << ": " << line.toStdString();
            EXPECT_NE(status, KeychainStatus::itemNotFound) << c.name << ": " << line.toStdString();
        }
    }
}

// The application itself: after a run its database is encrypted and its key lives only in the keyring.
TEST(SecretServiceKeychainSession, ApplicationKeepsItsDatabaseKeyOnlyInTheKeyring) {
    QTemporaryDir root;
    QProcessEnvironment extra;
    extra.insert("PONDREL", qEnvironmentVariable("PONDREL_BUILD_DIR") + "/VelmorApp/Pondrel");
    const ProcessResult run = runInPrivateSession(root.path(), R"sh(start_keyring
"$PONDREL" >/dev/null 2>&1 & app=$!
log="$HOME/.velmor-coach/velmor.log"
for _ in $(seq 1 400); do grep -qE "database (opened at|open FAILED)" "$log" 2>/dev/null && break; sleep 0.05; done
kill -TERM $app; wait $app
printf 'KEY=%s\n' "$(secret-tool lookup service com.quorrin.velmorith account database_encryption_key)"
)sh", extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();

    const QString home = root.path() + "/home";
    QFile log(home + "/.velmor-coach/velmor.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    EXPECT_TRUE(logText.contains("database opened at " + QFile::encodeName(home) + "/.velmor-coach/data.db"))
        << logText.toStdString();
    EXPECT_TRUE(logText.contains("database: minted new SQLCipher key and stored in Keychain"));

    const QRegularExpressionMatch key = QRegularExpression("^KEY=([0-9a-f]{64})$", QRegularExpression::MultilineOption).match(run.out);
    ASSERT_TRUE(key.hasMatch()) << run.out.toStdString();
    EXPECT_FALSE(logText.contains(key.captured(1).toLatin1())) << "the key must never be logged";

    QFile db(home + "/.velmor-coach/data.db");
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray bytes = db.readAll();
    ASSERT_GE(bytes.size(), 16);
    EXPECT_NE(bytes.left(16), QByteArray("SQLite format 3\0", 16));
    EXPECT_FALSE(bytes.contains(key.captured(1).toLatin1()));
}

// Several of our processes start at once on a keyring without a key (the runners beside the app, say):
// every one opens its store, and they all keep the one key stored first.
TEST(SecretServiceKeychainSession, ProcessesMintingTheKeyAtOnceAllOpenUnderTheFirstOne) {
    QTemporaryDir root;
    QProcessEnvironment extra;
    extra.insert("PONDREL", qEnvironmentVariable("PONDREL_BUILD_DIR") + "/VelmorApp/Pondrel");
    const ProcessResult run = runInPrivateSession(root.path(), R"sh(start_keyring
for round in 1 2 3; do
  secret-tool clear service com.quorrin.velmorith account database_encryption_key
  started=()
  for p in 1 2 3 4; do
    home="$HOME/r$round-$p"; mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen "$PONDREL" --rescore-all-history \
      >"$home/out" 2>"$home/err" & started+=($!)
  done
  for p in "${started[@]}"; do wait "$p"; echo "status $?"; done
  echo "key $(secret-tool lookup service com.quorrin.velmorith account database_encryption_key | wc -c)"
done
)sh", extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_EQ(run.out.count("status 0\n"), 12) << run.out.toStdString();
    EXPECT_EQ(run.out.count("key 64\n"), 3) << run.out.toStdString();
    for (int round = 1; round <= 3; ++round) {
        for (int p = 1; p <= 4; ++p) {
            QFile err(QStringLiteral("%1/home/r%2-%3/err").arg(root.path()).arg(round).arg(p));
            ASSERT_TRUE(err.open(QIODevice::ReadOnly));
            EXPECT_FALSE(err.readAll().contains("could not be opened")) << round << "-" << p;
        }
    }
}

// A Secret Service that takes every call and never answers: each call ends at its limit and says the
// keychain is not available, never that the item is missing (the store would mint a second key).
TEST(SecretServiceKeychainSession, ServiceThatNeverAnswersIsCutOffAsNotAvailable) {
    QTemporaryDir root;
    QProcessEnvironment extra;
    extra.insert("SILENT", SILENT_SECRET_SERVICE_PATH);
    const ProcessResult run = runInPrivateSession(root.path(), R"sh("$SILENT" > "$HOME/silent.out" & pids+=($!)
wait_name org.freedesktop.secrets || { echo "silent service did not start"; exit 3; }
for op in "read s k" "add s k v" "update s k v" "remove s"; do
  start=$(date +%s%N); probe --limit-ms 700 $op; end=$(date +%s%N)
  echo "ms $(( (end - start) / 1000000 ))"
done
)sh", extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << run.out.toStdString();
    for (int i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i].section(' ', 0, 0).toInt(), KeychainStatus::notAvailable) << lines[i].toStdString();
        const int elapsed = lines[i + 1].section(' ', 1, 1).toInt();
        EXPECT_GE(elapsed, 600) << "cut off before its limit";
        EXPECT_LT(elapsed, 5000) << "the limit did not hold";
    }
}

// The application in a session of its own with an unlocked keyring: it owns its bus name, opens its
// store, and on SIGTERM uploads nothing (nothing pending), reports its termination and exits 0.
TEST(ApplicationSession, OwnsItsNameOpensItsStoreAndEndsCleanlyOnSigterm) {
    QTemporaryDir root;
    QProcessEnvironment extra;
    extra.insert("PONDREL", qEnvironmentVariable("PONDREL_BUILD_DIR") + "/VelmorApp/Pondrel");
    const ProcessResult run = runInPrivateSession(root.path(), R"sh(start_keyring
"$PONDREL" >/dev/null 2>&1 & app=$!
log="$HOME/.velmor-coach/velmor.log"
for _ in $(seq 1 400); do grep -q "database opened at" "$log" 2>/dev/null && break; sleep 0.05; done
wait_name com.quorrin.velmorith && echo "NAME=owned"
kill -TERM $app; wait $app; echo "EXIT=$?"
)sh", extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("NAME=owned")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("EXIT=0")) << run.out.toStdString();
    QFile log(root.path() + "/home/.velmor-coach/velmor.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("database opened at ")) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("history diagnostic: .*outcome=terminating").match(text).hasMatch()) << text.toStdString();
    EXPECT_LT(text.indexOf("applicationWillTerminate"), text.indexOf("outcome=terminating"));
}

// A keyring daemon that hangs: the application still takes its name at once (the store and the
// account wait in the background) and SIGTERM still ends it with status 0.
TEST(ApplicationSession, SilentSecretServiceHoldsNeitherTheStartNorTheQuit) {
    QTemporaryDir root;
    QProcessEnvironment extra;
    extra.insert("PONDREL", qEnvironmentVariable("PONDREL_BUILD_DIR") + "/VelmorApp/Pondrel");
    extra.insert("SILENT", SILENT_SECRET_SERVICE_PATH);
    const ProcessResult run = runInPrivateSession(root.path(), R"sh("$SILENT" >/dev/null & pids+=($!)
wait_name org.freedesktop.secrets || { echo "silent service did not start"; exit 3; }
start=$(date +%s%N)
"$PONDREL" >/dev/null 2>&1 & app=$!
wait_name com.quorrin.velmorith && echo "NAME_MS=$(( ($(date +%s%N) - start) / 1000000 ))"
sleep 0.5
stop=$(date +%s%N)
kill -TERM $app; wait $app; echo "EXIT=$?"
echo "QUIT_MS=$(( ($(date +%s%N) - stop) / 1000000 ))"
)sh", extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    const QRegularExpressionMatch name = QRegularExpression("NAME_MS=(\\d+)").match(run.out);
    ASSERT_TRUE(name.hasMatch()) << run.out.toStdString();
    EXPECT_LT(name.captured(1).toInt(), 1000) << "the name was not owned within 1 s";
    EXPECT_TRUE(run.out.contains("EXIT=0")) << run.out.toStdString();
    const QRegularExpressionMatch quit = QRegularExpression("QUIT_MS=(\\d+)").match(run.out);
    ASSERT_TRUE(quit.hasMatch());
    EXPECT_LT(quit.captured(1).toInt(), 8000) << "the quit waited for the keyring";
    QFile log(root.path() + "/home/.velmor-coach/velmor.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains("orphaned")) << text.toStdString();
    EXPECT_TRUE(text.contains("applicationWillTerminate")) << text.toStdString();
}

// The uninstall against a real keyring: a store written under a key minted into the keyring and this
// computer's sign-in items, then the uninstall's data steps in a later process. Afterwards the desktop's
// own tool finds nothing of ours, while items of others planted before (one whose service merely starts
// like ours) are untouched.
TEST(ApplicationSession, UninstallLeavesNothingOfOursInTheKeyringAndKeepsOthersItems) {
    QTemporaryDir root;
    QProcessEnvironment extra;
    extra.insert("UNINSTALL", UNINSTALL_PROBE_PATH);
    // The cohort deletion goes nowhere: every proxy names a closed port.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        extra.insert(QString::fromLatin1(name), "http://127.0.0.1:9");
    const ProcessResult run = runInPrivateSession(root.path(), R"sh(start_keyring
count() { secret-tool search --all service "$1" 2>/dev/null | grep -c '^\[/'; }
printf theirs | secret-tool store --label=theirs service org.example.notes account me
printf near | secret-tool store --label=near service com.quorrin.velmorith.other account me
"$UNINSTALL" make || exit 4
echo "BEFORE key=$(count com.quorrin.velmorith) auth=$(count com.quorrin.velmorith.desktop-auth)"
"$UNINSTALL" uninstall || exit 5
echo "AFTER key=$(count com.quorrin.velmorith) auth=$(count com.quorrin.velmorith.desktop-auth)"
echo "THEIRS=$(secret-tool lookup service org.example.notes account me)"
echo "NEAR=$(secret-tool lookup service com.quorrin.velmorith.other account me)"
)sh", extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    // The test means something only if ours were there: the key and both sign-in items.
    EXPECT_TRUE(run.out.contains("BEFORE key=1 auth=2\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\ndone\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("left ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("AFTER key=0 auth=0\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("THEIRS=theirs\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("NEAR=near\n")) << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/home/.velmor-coach")) << "the data folder stayed";
}
