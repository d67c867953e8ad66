#pragma once

#include "ui/onboarding/CloseScreen.h"
#include "ui/onboarding/OnboardingDemoRewrite.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingLoginScreen.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Accessibility;
class AspirationScreen;
class BrandButton;
class BrandLabel;
class CaptureScreen;
class ChromiumLaunchers;
class DemoKeyMonitor;
class DemoScreen;
class QScrollArea;
class TrayHostWatch;
class Workspace;

// The onboarding window: a fixed 640 × 740 window that takes a new user through aspiration, demo,
// login, capture and close; opened on the login screen it is the sign-in window of an onboarded
// user who is signed out. It ends in one of three ways, each followed by onFinish (once):
// completion ("Done →"), a finished re-authentication, or the window manager's close (which hides
// the window and records nothing).
class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;             // standard unless set
        Analytics* analytics = nullptr;               // shared unless set
        std::function<bool()> signedIn;               // required
        std::shared_ptr<Accessibility> accessibility; // current() unless set
        std::shared_ptr<Workspace> workspace;         // current() unless set
        std::shared_ptr<TrayHostWatch> trayHosts;     // current() unless set
        std::function<bool()> wayland;                // DisplaySession unless set
        QString rewriteChord;                         // the mentor's default chord as texts show it
        QString popoverChord;                         // the popover's chord as the menu titles it
        OnboardingLoginScreenFactory loginScreen;     // empty: screen 3 stays empty
        OnboardingDemoRewrite::Service rewriteService;
        std::chrono::milliseconds trustPollInterval{1000};
        std::shared_ptr<ChromiumLaunchers> launchers; // none: the capture screen lists no browsers
    };

    explicit OnboardingWindow(Dependencies dependencies, QWidget* parent = nullptr);
    ~OnboardingWindow() override;

    std::function<void()> onFinish;

    // Centres, unminimises, raises and activates; logs what the window system made of it.
    void present();
    void render(OnboardingScreen screen);
    void primaryTapped();
    void advanceFromCurrentScreen();
    void backTapped();
    void skipTapped();
    void finishAfterAuth();
    void configurePrimaryButton();

    const OnboardingFlow& flow() const { return flow_; }
    BrandButton* primaryButton() const { return primary_; }
    BrandButton* backButton() const { return back_; }
    BrandButton* skipButton() const { return skip_; }
    BrandLabel* stepLabel() const { return stepLabel_; }
    const std::vector<QWidget*>& stepSegments() const { return segments_; }
    QWidget* currentView() const { return current_; }
    AspirationScreen* aspirationScreen() const;
    DemoScreen* demoScreen() const;
    CaptureScreen* captureScreen() const;
    CloseScreen* closeScreen() const { return close_; }
    OnboardingLoginScreen* loginScreen() const { return login_.get(); }
    OnboardingDemoRewrite& demoRewrite() { return *rewrite_; }
    bool isDemoKeyMonitorInstalled() const { return keyMonitor_ != nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildChrome();
    void updateStepper();
    QWidget* buildScreen(OnboardingScreen screen);
    void complete();
    void stopScreenWork();
    void finish();
    OnboardingLoginMode loginMode() const;
    bool trusted() const;

    Dependencies d_;
    OnboardingFlow flow_;
    std::unique_ptr<OnboardingLoginScreen> login_;
    OnboardingDemoRewrite* rewrite_ = nullptr;
    std::unique_ptr<DemoKeyMonitor> keyMonitor_;
    bool finished_ = false;

    BrandButton* skip_ = nullptr;
    BrandButton* back_ = nullptr;
    BrandButton* primary_ = nullptr;
    BrandLabel* stepLabel_ = nullptr;
    std::vector<QWidget*> segments_;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> current_;
    QPointer<AspirationScreen> aspiration_;
    QPointer<DemoScreen> demo_;
    QPointer<CaptureScreen> capture_;
    QPointer<CloseScreen> close_;
};
