#pragma once

#include "ui/onboarding/OnboardingLens.h"
#include "ui/onboarding/OnboardingLoginScreen.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>

class Analytics;
class UserDefaults;

// The five screens, always in this order; the value is the step shown and reported.
enum class OnboardingScreen { aspiration = 1, demo = 2, login = 3, capture = 4, close = 5 };

// The onboarding window's state machine without its views: which screen shows, what the chrome
// and the primary button say on it, where Back, Skip and the primary button lead, and the events,
// log lines and settings of the flow. Main thread.
class OnboardingFlow {
public:
    struct Environment {
        UserDefaults* defaults = nullptr; // standard domain unless set
        Analytics* analytics = nullptr;   // shared unless set
        std::function<bool()> signedIn;   // credentials and a profile held
        std::function<bool()> trusted;    // accessibility trust now
    };
    enum class LensChoice { explicitly, skipped, skippedTop };
    struct PrimaryButton {
        bool visible = false;
        QString title;
        bool enabled = false;
    };
    // What the login screen says about itself; `present` false while no login screen exists.
    struct LoginState {
        bool present = false;
        OnboardingLoginMode mode = OnboardingLoginMode::signUp;
        bool inFlight = false;
        bool legalHolds = false;
    };
    enum class Forward { stay, render, complete };
    struct Advance {
        Forward kind = Forward::stay;
        OnboardingScreen next = OnboardingScreen::aspiration;
    };

    static constexpr int stepCount = 5;

    explicit OnboardingFlow(Environment environment);

    static QString screenName(OnboardingScreen screen);
    // Onboarding is needed when it was never completed, or nobody is signed in.
    static bool shouldShow(const UserDefaults& defaults, bool signedIn);
    bool completed() const;

    // Login for an onboarded user who is signed out, else aspiration.
    OnboardingScreen initialScreen() const;
    OnboardingScreen current() const { return current_; }

    // Makes `screen` current: logs it, reports its first view and, before completion, each login mode
    // once.
    void enter(OnboardingScreen screen, OnboardingLoginMode loginMode);

    QString windowTitle(OnboardingLoginMode loginMode) const;
    QString stepHead() const; // "Step N "
    QString stepTail() const; // "/ 5"
    bool backVisible() const { return current_ != OnboardingScreen::aspiration; }
    bool skipVisible() const {
        return current_ == OnboardingScreen::aspiration || current_ == OnboardingScreen::demo;
    }
    PrimaryButton primaryButton(const LoginState& login) const;

    std::optional<OnboardingScreen> backTarget() const;
    // Where Skip leads (none: nothing); on the aspiration screen it also chooses breadth.
    std::optional<OnboardingScreen> skip();
    // The primary button's forward move (not the sign-in of a signed-out login screen).
    Advance advance() const;
    // Whether the primary button submits the login form instead of advancing.
    bool primarySubmitsLogin() const;

    void chooseLens(OnboardingLens lens, LensChoice choice);
    OnboardingLens selectedLens() const { return selectedLens_; }
    bool lensExplicitlyChosen() const { return lensExplicitlyChosen_; }

    // Completion's bookkeeping: applies the consent choice (waiting for it), reports, logs and
    // stores the completion and the lens.
    void complete(bool analyticsOptIn);
    void logClosedWithoutCompletion() const;

    // Whether the capture screen has asked the desktop to turn accessibility on (kept for the
    // window's life).
    bool captureHasPromptedOS = false;

private:
    UserDefaults& defaults() const;
    Analytics& analytics() const;
    bool signedIn() const { return environment_.signedIn && environment_.signedIn(); }
    bool trusted() const { return environment_.trusted && environment_.trusted(); }

    Environment environment_;
    OnboardingScreen current_ = OnboardingScreen::aspiration;
    std::set<int> viewedScreens_;
    std::set<QString> recordedLoginModes_;
    OnboardingLens selectedLens_ = OnboardingLens::breadth;
    bool lensExplicitlyChosen_ = false;
};
