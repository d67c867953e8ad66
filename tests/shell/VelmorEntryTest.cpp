#include "shell/VelmorEntry.h"
#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::optional<QString> selected(const QStringList& arguments) {
    const auto index = VelmorEntry::selectSwitch(arguments);
    if (!index)
        return std::nullopt;
    return QString::fromLatin1(VelmorEntry::switches()[*index].name);
}

} // namespace

TEST(VelmorEntry, SwitchTableOrder) {
    const QStringList expected{"--build-identity",     "--privacy-scan-test",   "--self-test",
                               "--render-shares-test", "--sqlcipher-test",      "--export-prompts-json",
                               "--pondrel-llm-smoke",  "--rescore-all-history", "--chrome-ax-probe"};
    QStringList names;
    for (const auto& s : VelmorEntry::switches())
        names << s.name;
    EXPECT_EQ(names, expected);
}

TEST(VelmorEntry, FirstSwitchOfTheTableWinsByExactMatch) {
    struct Case {
        QStringList arguments;
        std::optional<QString> winner;
    };
    const std::vector<Case> cases{
        {{"Pondrel"}, std::nullopt},
        {{"Pondrel", "--self-test", "--build-identity"}, "--build-identity"},
        {{"Pondrel", "--sqlcipher-test", "--chrome-ax-probe", "--rescore-all-history"}, "--sqlcipher-test"},
        {{"Pondrel", "--privacy-scan-test", "my", "--self-test"}, "--privacy-scan-test"},
        {{"Pondrel", "--export-prompts-json", "2026-06-18", "/tmp/x.json", "5"}, "--export-prompts-json"},
        {{"Pondrel", "--Build-Identity"}, std::nullopt},
        {{"Pondrel", "--build-identity=1"}, std::nullopt},
        {{"Pondrel", " --self-test"}, std::nullopt},
        {{"--chrome-ax-probe"}, "--chrome-ax-probe"}, // the program path takes part like any argument
        {{"Pondrel", "x", "--rescore-all-history"}, "--rescore-all-history"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selected(c.arguments), c.winner) << c.arguments.join(' ').toStdString();
}

TEST(VelmorEntryProcess, BuildIdentityPrintsOneLineOfSortedJson) {
    QTemporaryDir home;
    const PondrelRun run = runPondrel({"--self-test", "--build-identity"}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(run.out.endsWith("}\n"));
    EXPECT_EQ(run.out.count('\n'), 1);
    EXPECT_TRUE(run.out.startsWith(R"({"apiBaseURL":"https:\/\/)")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(R"("version":"1.0.0"})"));
    EXPECT_FALSE(QFile::exists(home.path() + "/.velmor-coach/velmor.log"))
        << "a runner starts no application";
}

// The share images render on the offscreen platform, with no display to open: seven files in the
// fixed folder, and one line naming it.
TEST(VelmorEntryProcess, RenderSharesTestWritesItsImagesWithoutADisplay) {
    QTemporaryDir home;
    const QString folder = QStringLiteral("/tmp/quorrin-share-render-test");
    for (const char* name : {"01-daily-static.png", "04-weekly-og.png", "07-milestone-firstpattern-og.png"})
        QFile::remove(folder + "/" + name);
    const PondrelRun run = runPondrel({"--render-shares-test"}, home.path(), [](QProcessEnvironment& env) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
    });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.out), "rendered → " + folder + "\n");
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const char* name :
         {"01-daily-static.png", "02-daily-og.png", "03-weekly-static.png", "04-weekly-og.png",
          "05-milestone-total-og.png", "06-milestone-anniversary-og.png", "07-milestone-firstpattern-og.png"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(QFile::exists(home.path() + "/.velmor-coach/velmor.log"))
        << "a runner starts no application";
}

// Without a display the application says what it needs and ends with status 1; the switches that need
// no display still run.
TEST(VelmorEntryProcess, WithoutADisplayTheApplicationSaysSoAndTheSwitchesStillRun) {
    QTemporaryDir home;
    const std::pair<const char*, std::function<void(QProcessEnvironment&)>> sessions[] = {
        {"no display at all",
         [](QProcessEnvironment& env) {
             for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                 env.remove(name);
         }},
        {"a display nobody serves",
         [](QProcessEnvironment& env) {
             env.remove("QT_QPA_PLATFORM");
             env.remove("WAYLAND_DISPLAY");
             env.insert("DISPLAY", ":97");
         }},
    };
    for (const auto& [name, adjust] : sessions) {
        const PondrelRun app = runPondrel({}, home.path(), adjust);
        EXPECT_EQ(app.exitCode, 1) << name << "\n" << app.err.toStdString();
        EXPECT_TRUE(app.err.contains("Pondrel needs a graphical session")) << name << "\n"
                                                                           << app.err.toStdString();

        const PondrelRun scan = runPondrel({"--privacy-scan-test", "mail", "a@b.co"}, home.path(), adjust);
        EXPECT_EQ(scan.exitCode, 0) << name << "\n" << scan.err.toStdString();
        EXPECT_EQ(scan.out, "mail [REDACTED_EMAIL]\n") << name;

        const PondrelRun identity = runPondrel({"--build-identity"}, home.path(), adjust);
        EXPECT_EQ(identity.exitCode, 0) << name;
        EXPECT_TRUE(identity.out.startsWith("{")) << name;
    }
}

// Started by an opener that has gone (its pipe closed), the program must not die of its first log
// line: it ends the way it would have, here with status 1 for want of a display.
TEST(VelmorEntryProcess, AClosedStandardErrorDoesNotKillTheProgram) {
    QTemporaryDir home;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]); // nobody reads: every write gets EPIPE (and SIGPIPE unless ignored)
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    std::vector<QByteArray> strings;
    for (const QString& entry : env.toStringList())
        strings.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& s : strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    QByteArray program = pondrelProgram().toLocal8Bit();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(VelmorEntryProcess, ApplicationLogsTheBannerAndQuitsCleanlyOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        QTemporaryDir home;
        QProcess process;
        // A bus of its own: on the session's bus it would meet a Pondrel that a desktop test runs
        // meanwhile, hand itself over to that one and end before any signal.
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.isRunning());
        QProcessEnvironment env = bus.environment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(pondrelProgram(), {});
        ASSERT_TRUE(process.waitForStarted(10000));

        const QString log = home.path() + "/.velmor-coach/velmor.log";
        for (int i = 0; i < 200 && !QFile::exists(log); ++i)
            QThread::msleep(25);
        QThread::msleep(300); // let the event loop start
        const qint64 pid = process.processId();
        ::kill(static_cast<pid_t>(pid), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), 0);

        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QByteArray banner =
            "] ==== Quorrin Velmorith starting (pid " + QByteArray::number(pid) + ") ====\n";
        EXPECT_TRUE(text.contains(banner)) << text.toStdString();
    }
}
