// The capture screen's browser rows over a private XDG tree and a private process table.
#include "OnboardingTestSupport.h"

#include "ui/onboarding/CaptureScreen.h"
#include "ui/onboarding/LauncherRows.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class LauncherRowsTest : public OnboardingTest {
protected:
    LauncherRowsTest() {
        paths.dataHome = tree.filePath("home");
        paths.dataDirs = {tree.filePath("system")};
        paths.backupFolder = tree.filePath("backups");
        paths.procRoot = tree.filePath("proc");
        QDir().mkpath(tree.filePath("home/applications"));
        QDir().mkpath(tree.filePath("system/applications"));
        QDir().mkpath(paths.procRoot);
        write(tree.filePath("system/applications/chromium.desktop"),
              "[Desktop Entry]\nName=Chromium\nExec=/usr/bin/chromium %U\n");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A running Chromium main process started without the flag.
    void runChromium(pid_t pid) {
        write(paths.procRoot + QStringLiteral("/%1/cmdline").arg(pid), QByteArray("/usr/bin/chromium\0", 18));
        write(paths.procRoot + QStringLiteral("/%1/comm").arg(pid), "chromium\n");
        accessibility->addApplication(pid);
    }
    CaptureScreen* captureWithRows() {
        launchers = std::make_shared<ChromiumLaunchers>(paths, accessibility);
        OnboardingWindow& w = makeWith(launchers);
        w.render(OnboardingScreen::capture);
        return w.captureScreen();
    }
    OnboardingWindow& makeWith(std::shared_ptr<ChromiumLaunchers> l) {
        OnboardingWindow::Dependencies d;
        d.defaults = &defaults;
        d.analytics = &analytics;
        d.signedIn = [this] { return signedIn; };
        d.accessibility = accessibility;
        d.workspace = workspace;
        d.trayHosts = trayHosts;
        d.wayland = [] { return false; };
        d.rewriteService = rewriteService;
        d.trustPollInterval = std::chrono::milliseconds(10'000);
        d.launchers = std::move(l);
        window = std::make_unique<OnboardingWindow>(std::move(d));
        return *window;
    }
    QStringList settledRows(LauncherRows* rows) {
        if (rows->isScanning()) {
            QSignalSpy done(rows, &LauncherRows::scanned);
            EXPECT_TRUE(done.wait(5000));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return rows->rowTexts();
    }

    QTemporaryDir tree;
    ChromiumLaunchers::Paths paths;
    std::shared_ptr<ChromiumLaunchers> launchers;
};

TEST_F(LauncherRowsTest, ConsentAddsTheFlagAndTheRowGoes) {
    CaptureScreen* capture = captureWithRows();
    LauncherRows* rows = capture->launcherRows();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(settledRows(rows),
              QStringList{"Chromium shows pages to Pondrel only when started with accessibility on. "
                          "Add that to its launcher, for your account only? Undo puts it back."});
    EXPECT_FALSE(window->primaryButton()->isEnabled()); // still the trust alone decides
    ASSERT_TRUE(rows->press("Turn on for Chromium"));
    EXPECT_TRUE(settledRows(rows).isEmpty());
    QFile own(tree.filePath("home/applications/chromium.desktop"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(own.readAll().contains("--force-renderer-accessibility %U"));
}

TEST_F(LauncherRowsTest, ARunningBrowserAsksForARestartWithUndoAndAFailureSaysWhatToDo) {
    accessibility->setTrusted(true);
    runChromium(4321);
    CaptureScreen* capture = captureWithRows();
    LauncherRows* rows = capture->launcherRows();
    settledRows(rows);
    ASSERT_TRUE(rows->press("Turn on for Chromium"));
    EXPECT_EQ(settledRows(rows), QStringList{"Quit Chromium and open it again to finish."});
    EXPECT_TRUE(rows->isRescanTimerActive());
    EXPECT_TRUE(window->primaryButton()->isEnabled());
    ASSERT_TRUE(rows->press("Undo"));
    EXPECT_FALSE(QFileInfo::exists(tree.filePath("home/applications/chromium.desktop")));
    EXPECT_EQ(settledRows(rows),
              QStringList{"Chromium shows pages to Pondrel only when started with "
                          "accessibility on. Add that to its launcher, for your account only? "
                          "Undo puts it back."}); // one row per browser: the consent again

    // A launcher that cannot be written: the row says how to start the browser by hand.
    QDir(tree.filePath("home/applications")).removeRecursively();
    write(tree.filePath("home/applications"), "not a folder");
    ASSERT_TRUE(rows->press("Turn on for Chromium"));
    EXPECT_TRUE(settledRows(rows).contains(
        "Couldn't change Chromium's launcher. Start it with --force-renderer-accessibility."));
}

} // namespace
