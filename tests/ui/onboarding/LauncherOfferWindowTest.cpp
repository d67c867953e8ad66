// The browser launchers' offer outside the onboarding, over a private XDG tree and process table.
#include "OnboardingTestSupport.h"

#include "ui/onboarding/LauncherOfferWindow.h"
#include "ui/onboarding/LauncherRows.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <array>
#include <vector>

namespace {

class LauncherOfferWindowTest : public OnboardingTest {
protected:
    LauncherOfferWindowTest() {
        paths.dataHome = tree.filePath("home");
        paths.dataDirs = {tree.filePath("system")};
        paths.backupFolder = tree.filePath("backups");
        paths.procRoot = tree.filePath("proc");
        QDir().mkpath(paths.procRoot);
        QDir().mkpath(tree.filePath("home/applications"));
        accessibility->setTrusted(true);
    }
    void entry(const char* file, const char* name, const char* exec) {
        const QString path = tree.filePath("system/applications/") + file;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray("[Desktop Entry]\nName=") + name + "\nExec=" + exec + "\n");
    }
    std::unique_ptr<LauncherOfferWindow> makeWindow() {
        return std::make_unique<LauncherOfferWindow>(
            std::make_shared<ChromiumLaunchers>(paths, accessibility));
    }
    // Offers (or, with `offer` false, only waits) until the scan is back.
    static bool settle(LauncherOfferWindow& window, bool offer = true) {
        QSignalSpy settled(&window, &LauncherOfferWindow::settled);
        if (offer && !window.offer())
            return false;
        const bool back = settled.wait(5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return back;
    }
    static QStringList rowTexts(const LauncherOfferWindow& window) {
        return window.rows() ? window.rows()->rowTexts() : QStringList{};
    }

    QTemporaryDir tree;
    ChromiumLaunchers::Paths paths;
};

const QString chromiumConsent =
    QStringLiteral("Chromium shows pages to Pondrel only when started with accessibility on. Add that to its "
                   "launcher, for your account only? Undo puts it back.");

// What a scan finds decides whether the window comes forward, and with which rows.
TEST_F(LauncherOfferWindowTest, ComesForwardOnlyWhenALauncherLacksTheFlag) {
    const struct {
        const char* name;
        std::vector<std::array<const char*, 3>> entries;
        QStringList rows;
    } cases[] = {
        {"one launcher without the flag",
         {{"chromium.desktop", "Chromium", "/usr/bin/chromium %U"},
          {"google-chrome.desktop", "Google Chrome",
           "/usr/bin/google-chrome --force-renderer-accessibility %U"}},
         {chromiumConsent}},
        {"every launcher flagged",
         {{"chromium.desktop", "Chromium", "/usr/bin/chromium --force-renderer-accessibility %U"},
          {"google-chrome.desktop", "Google Chrome",
           "/usr/bin/google-chrome --force-renderer-accessibility %U"}},
         {}},
        {"no browser installed", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tree.filePath("system")).removeRecursively();
        QDir().mkpath(tree.filePath("system/applications"));
        for (const auto& [file, name, exec] : c.entries)
            entry(file, name, exec);
        auto window = makeWindow();
        ASSERT_TRUE(settle(*window));
        EXPECT_EQ(rowTexts(*window), c.rows);
        EXPECT_EQ(window->isVisible(), !c.rows.isEmpty());
        if (!c.rows.isEmpty())
            EXPECT_EQ(window->windowTitle(), "Let browsers show their pages to Pondrel");
    }
}

// The consent writes the override and the window, with nothing left to offer, goes; the next
// offer finds nothing and shows nothing. Undo of the override brings the row back at the next offer.
TEST_F(LauncherOfferWindowTest, ConsentHidesTheWindowAndAnUndoneOverrideIsOfferedAgain) {
    entry("chromium.desktop", "Chromium", "/usr/bin/chromium %U");
    auto window = makeWindow();
    ASSERT_TRUE(settle(*window));
    ASSERT_TRUE(window->isVisible());

    QSignalSpy settled(window.get(), &LauncherOfferWindow::settled);
    ASSERT_TRUE(window->rows()->press("Turn on for Chromium"));
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_FALSE(window->isVisible());
    QFile override(tree.filePath("home/applications/chromium.desktop"));
    ASSERT_TRUE(override.open(QIODevice::ReadOnly));
    EXPECT_TRUE(override.readAll().contains("Exec=/usr/bin/chromium --force-renderer-accessibility %U"));

    ASSERT_TRUE(settle(*window));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rowTexts(*window), QStringList{});

    ASSERT_TRUE(ChromiumLaunchers(paths).removeOverride(QStringLiteral("chromium.desktop")));
    ASSERT_TRUE(settle(*window));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rowTexts(*window), QStringList{chromiumConsent});
}

// Closed by the user, the window drops its rows (no rescans while hidden); a new offer scans
// afresh and brings it back. Without launchers there is nothing to offer.
TEST_F(LauncherOfferWindowTest, AClosedOfferStopsAndANewOneStartsAfresh) {
    entry("chromium.desktop", "Chromium", "/usr/bin/chromium %U");
    auto window = makeWindow();
    ASSERT_TRUE(settle(*window));
    ASSERT_TRUE(window->isVisible());
    window->close();
    EXPECT_EQ(window->rows(), nullptr);
    ASSERT_TRUE(settle(*window));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rowTexts(*window), QStringList{chromiumConsent});

    LauncherOfferWindow none(nullptr);
    EXPECT_FALSE(none.offer());
    EXPECT_FALSE(none.isVisible());
}

TEST_F(LauncherOfferWindowTest, Gallery) {
    entry("chromium.desktop", "Chromium", "/usr/bin/chromium %U");
    entry("google-chrome.desktop", "Google Chrome", "/usr/bin/google-chrome %U");
    saveGalleryVariants(
        [&]() -> std::unique_ptr<QWidget> {
            auto window = makeWindow();
            EXPECT_TRUE(settle(*window));
            return window;
        },
        QStringLiteral("onboarding"), QStringLiteral("launcher-offer"));
}

} // namespace
