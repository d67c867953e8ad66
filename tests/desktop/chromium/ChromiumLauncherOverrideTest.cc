// The launcher override with the real Chromium: a private system entry starts the tests' Chromium
// without page accessibility (its windows show empty frames, and the scan lists it as running
// without the flag); after the override, the desktop's launcher (gio launch) starts one whose page
// is read over AT-SPI.
#include "../DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "support/AtspiReader.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"
#include "support/RequiredPrograms.h"
#include "support/TempRoot.h"
#include "transcript/ChromeAXAdapter.h"
#include "transcript/ChromiumLaunchers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

// The main process of the Chromium whose command line names `profile`; 0 when none runs.
pid_t mainProcessWith(const QString& profile) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray args = cmdline.readAll();
        const QByteArray program = args.left(args.indexOf('\0'));
        if (args.contains(profile.toUtf8()) && !args.contains("--type=") && program.contains("chromium"))
            return pid;
    }
    return 0;
}

class ChromiumLauncherOverrideTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("gio"));
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ax = std::make_shared<AtspiAccessibility>();
        ASSERT_TRUE(ax->isProcessTrusted());
        ChromiumBrowser::servePage(server, "<html><head><title>Launcher page</title></head><body>"
                                           "<p>Hello from the launcher test</p></body></html>");
        paths.dataHome = tree.filePath("home");
        paths.dataDirs = {tree.filePath("system")};
        paths.backupFolder = tree.filePath("backups");
        QDir().mkpath(tree.filePath("home/applications"));
        QDir().mkpath(tree.filePath("system/applications"));
        QStringList exec{"chromium",
                         "--disable-gpu",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync",
                         "--password-store=basic",
                         "--user-data-dir=" + profile.path(),
                         "--window-size=800,600"};
        if (geteuid() == 0)
            exec << "--no-sandbox"
                 << "--test-type";
        QFile entry(tree.filePath("system/applications/chromium.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Chromium\nExec=" + exec.join(' ').toUtf8() +
                    " %U\n");
    }
    void TearDown() override { quit(); }

    // Starts the entry through the desktop's launcher, on the page; the browser's main process.
    pid_t launch(const QString& entry) {
        QProcess gio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LD_PRELOAD");
        env.insert("DISPLAY", testDisplay());
        env.insert("XDG_DATA_HOME", paths.dataHome);
        env.insert("XDG_DATA_DIRS", paths.dataDirs.join(':'));
        gio.setProcessEnvironment(env);
        // A file, not a pipe: the browser outlives gio, and a closed pipe would end it.
        gio.setStandardOutputFile(tree.filePath("launch.log"), QIODevice::Append);
        gio.setStandardErrorFile(tree.filePath("launch.log"), QIODevice::Append);
        gio.start("gio", {"launch", entry, QStringLiteral("http://127.0.0.1:%1/").arg(server.port())});
        gio.waitForFinished(15000);
        launchOutput = "exit " + QByteArray::number(gio.exitCode());
        pid_t pid = 0;
        waitUntil([&] { return (pid = mainProcessWith(profile.path())) != 0; }, 15s);
        QFile log(tree.filePath("launch.log"));
        if (log.open(QIODevice::ReadOnly))
            launchOutput += ": " + log.readAll().right(1500);
        return pid;
    }
    // Whether some window of `pid` shows the page, waited for up to `timeout`.
    bool showsPage(pid_t pid, std::chrono::milliseconds timeout) {
        return waitUntil(
            [&] {
                const auto windows = ax->copyAttributeValues(ax->application(pid), "AXWindows", 0, 16);
                if (!windows.ok())
                    return false;
                for (const AXElement& window : windows.value)
                    if (ChromeAXAdapter::windowShowsWebContent(window))
                        return true;
                return false;
            },
            timeout);
    }
    bool windowShown(pid_t pid) {
        return waitUntil([&] { return ax->copyAttributeValue(ax->application(pid), "AXFocusedWindow").ok(); },
                         30s);
    }
    void quit() {
        if (const pid_t pid = mainProcessWith(profile.path())) {
            ::kill(pid, SIGTERM);
            waitUntil([&] { return mainProcessWith(profile.path()) == 0; }, 10s);
            if (const pid_t left = mainProcessWith(profile.path()))
                ::kill(left, SIGKILL);
        }
    }

    QTemporaryDir tree;
    QTemporaryDir profile;
    QByteArray launchOutput;
    LoopbackServer server;
    ChromiumLaunchers::Paths paths;
    std::shared_ptr<AtspiAccessibility> ax;
};

TEST_F(ChromiumLauncherOverrideTest, TheOverrideStartsABrowserThatShowsItsPage) {
    ChromiumLaunchers launchers(paths, ax);
    const pid_t plain = launch(tree.filePath("system/applications/chromium.desktop"));
    ASSERT_NE(plain, 0) << "Chromium did not start from its entry: " << launchOutput.toStdString();
    ASSERT_TRUE(windowShown(plain));
    EXPECT_FALSE(showsPage(plain, 3s)) << "a Chromium without the flag showed its page";
    const auto before = launchers.scan();
    ASSERT_EQ(before.launchers.size(), 1u);
    bool listed = false;
    for (const auto& running : before.running)
        listed = listed || (running.pid == plain && running.name == "Chromium");
    EXPECT_TRUE(listed) << "the running browser without the flag was not found";
    quit();

    ASSERT_EQ(launchers.applyOverride("chromium.desktop"), std::nullopt);
    const pid_t flagged = launch(tree.filePath("home/applications/chromium.desktop"));
    ASSERT_NE(flagged, 0) << "Chromium did not start from the override";
    ASSERT_TRUE(windowShown(flagged));
    EXPECT_TRUE(showsPage(flagged, 20s)) << "the override's Chromium shows no page";
    const auto after = launchers.scan();
    EXPECT_TRUE(after.launchers.empty());
    for (const auto& running : after.running)
        EXPECT_NE(running.pid, flagged);
}

} // namespace
