#pragma once

#include <QString>

#include <functional>
#include <memory>

class BrandButton;
class QWidget;

// Which account form the login screen shows; the raw value is what events and logs carry.
enum class OnboardingLoginMode { signIn, signUp };

inline QString toString(OnboardingLoginMode mode) {
    return mode == OnboardingLoginMode::signIn ? QStringLiteral("sign_in") : QStringLiteral("sign_up");
}

// Screen 3 of the onboarding window: creating an account or signing in (or, for a user already
// signed in, the signed-in state). The window keeps the chrome around it: the window title, the
// "login_screen_shown" event and the primary button's title and enabled state, which it derives
// from mode(), inFlight() and legalConditionHolds() whenever it configures the button. The screen
// owns the form, the legal consent and the sign-in requests.
//
// Life: the window creates one screen through its factory (with the Frame below) when it is
// created and keeps it for its own life; build() is called on every render of screen 3. All calls
// are on the main thread.
class OnboardingLoginScreen {
public:
    // What the window hands its login screen. Every member stays valid while the screen lives.
    struct Frame {
        // The onboarding window: the parent of sheets and the window handed to social sign-in.
        QWidget* window = nullptr;
        // The window's primary button. The screen may read it (e.g. to move focus) but never sets its
        // title or enabled state: call configurePrimaryButton() after any change of mode(),
        // inFlight() or legalConditionHolds() instead. The screen keeps its own Google button's enabled
        // state in line with the consent when it does so.
        BrandButton* primaryButton = nullptr;
        // Re-applies the primary button's table to the current state.
        std::function<void()> configurePrimaryButton;
        // Renders screen 3 again (title, events, a fresh build()): after a change of mode.
        std::function<void()> renderLogin;
        // The last step of every successful sign-in: advances to the capture screen while onboarding
        // is not completed, else ends the sign-in window (stops the trust poll and the demo's chord,
        // logs, hides the window and runs onFinish).
        std::function<void()> finishAfterAuth;
    };

    virtual ~OnboardingLoginScreen() = default;

    // A freshly built view for the window's content area (the window takes ownership). Called on
    // every render of screen 3, signed in or not.
    virtual QWidget* build() = 0;
    // The form's mode; sign-up until the user switches.
    virtual OnboardingLoginMode mode() const = 0;
    // True while a sign-in or sign-up request runs (the primary button is disabled then).
    virtual bool inFlight() const = 0;
    // True when no terms consent is needed or it has been given.
    virtual bool legalConditionHolds() const = 0;
    // The primary button on screen 3 while nobody is signed in: submits the form; a success ends in
    // Frame::finishAfterAuth.
    virtual void submit() = 0;
};

// Makes the window's login screen; an empty factory leaves screen 3 empty (its primary button is
// disabled while nobody is signed in).
using OnboardingLoginScreenFactory =
    std::function<std::unique_ptr<OnboardingLoginScreen>(const OnboardingLoginScreen::Frame&)>;
