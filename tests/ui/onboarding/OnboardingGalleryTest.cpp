// Pictures of every onboarding state (light, dark, largest text) under build/ui-gallery/onboarding/.
#include "OnboardingTestSupport.h"

#include "support/AdwaitaIconTheme.h"
#include "ui/design/BrandButton.h"
#include "ui/onboarding/AspirationScreen.h"
#include "ui/onboarding/CaptureScreen.h"
#include "ui/onboarding/DemoScreen.h"

#include <QPlainTextEdit>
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
                auto w = std::make_unique<OnboardingWindow>(std::move(d));
                if (screen != OnboardingScreen::aspiration)
                    w->render(screen);
                if (prepare)
                    prepare(*w);
                return w;
            },
            QStringLiteral("onboarding"), name);
    }
    AdwaitaIconTheme pin;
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
