// Pictures of every onboarding state (light, dark, largest text) under build/ui-gallery/onboarding/.
#include "OnboardingTestSupport.h"

#include "support/AdwaitaIconTheme.h"
#include "ui/design/BrandButton.h"
#include "ui/onboarding/AspirationScreen.h"
#include "ui/onboarding/CaptureScreen.h"
#include "ui/onboarding/DemoScreen.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ui/onboarding/LauncherRows.h"
#include <QVariantAnimation>

#include "ui/design/BrandControls.h"
#include "ui/onboarding/CloseScreen.h"

namespace {

class OnboardingGalleryTest : public OnboardingTest {
protected:
    // A fresh window on `screen`, after `prepare`.
    void save(const QString& name, OnboardingScreen screen,
              const std::function<void(OnboardingWindow&)>& prepare = {}) {
        saveGalleryVariants(
            [&]() -> std::unique_ptr<QWidget> {
                OnboardingWindow::Dependencies d;
                d.defaults = &defaults;
                d.analytics = &analytics;
                d.signedIn = [this] { return signedIn; };
                d.accessibility = accessibility;
                d.workspace = workspace;
                d.trayHosts = trayHosts;
                d.wayland = [this] { return wayland; };
                d.rewriteService = rewriteService;
                d.trustPollInterval = std::chrono::milliseconds(10'000);
                d.launchers = launchers;
                auto w = std::make_unique<OnboardingWindow>(std::move(d));
                if (screen != OnboardingScreen::aspiration)
                    w->render(screen);
                if (prepare)
                    prepare(*w);
                return w;
            },
            QStringLiteral("onboarding"), name);
    }
    // Browser launchers without page accessibility, for the capture screen's rows.
    void withBrowserLaunchers() {
        ChromiumLaunchers::Paths paths;
        paths.dataHome = tree.filePath("home");
        paths.dataDirs = {tree.filePath("system")};
        paths.backupFolder = tree.filePath("backups");
        paths.procRoot = tree.filePath("proc");
        QDir().mkpath(tree.filePath("system/applications"));
        QDir().mkpath(paths.procRoot);
        for (const auto& [file, name] : {std::pair{"chromium.desktop", "Chromium"},
                                         std::pair{"google-chrome.desktop", "Google Chrome"}}) {
            QFile entry(tree.filePath("system/applications/") + file);
            if (entry.open(QIODevice::WriteOnly))
                entry.write(QByteArray("[Desktop Entry]\nName=") + name + "\nExec=/usr/bin/" +
                            QByteArray(file).chopped(8) + " %U\n");
        }
        launchers = std::make_shared<ChromiumLaunchers>(paths, accessibility);
    }
    AdwaitaIconTheme pin;
    QTemporaryDir tree;
    std::shared_ptr<ChromiumLaunchers> launchers;
};

TEST_F(OnboardingGalleryTest, EveryScreenState) {
    save("1-aspiration", OnboardingScreen::aspiration);
    save("2-demo-sample", OnboardingScreen::demo);
    save("2-demo-rewrite", OnboardingScreen::demo,
         [](OnboardingWindow& w) { w.demoScreen()->handleChordFired(); });
    save("2-demo-quant-accepted", OnboardingScreen::aspiration, [](OnboardingWindow& w) {
        w.aspirationScreen()->onChosen(OnboardingLens::quant, OnboardingFlow::LensChoice::explicitly);
        w.demoScreen()->handleChordFired();
        w.demoScreen()->acceptRewrite();
    });
    save("3-login-empty", OnboardingScreen::login);
    save("4-capture-off", OnboardingScreen::capture);
    save("4-capture-waiting", OnboardingScreen::capture,
         [](OnboardingWindow& w) { w.captureScreen()->enableTapped(); });
    save("4-capture-on", OnboardingScreen::capture, [this](OnboardingWindow& w) {
        accessibility->setTrusted(true);
        w.captureScreen()->pollTick();
    });
    accessibility->setTrusted(false);
    withBrowserLaunchers();
    save("4-capture-browsers", OnboardingScreen::capture, [](OnboardingWindow& w) {
        LauncherRows* rows = w.captureScreen()->launcherRows();
        if (rows->isScanning()) {
            QSignalSpy done(rows, &LauncherRows::scanned);
            done.wait(5000);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleUi();
    });
    launchers.reset();
    // The switch slides to its start; the picture shows where it rests.
    const auto settledSwitch = [](OnboardingWindow& w) {
        if (QVariantAnimation* slide = w.closeScreen()->consentSwitch()->animation())
            slide->setCurrentTime(slide->totalDuration());
    };
    trayHosts->setStatusNotifierHost(true);
    save("5-close-tray", OnboardingScreen::close, settledSwitch);
    trayHosts->setStatusNotifierHost(false);
    save("5-close-no-tray", OnboardingScreen::close, settledSwitch);
    SUCCEED();
}

} // namespace
