#pragma once

#include "ui/onboarding/OnboardingLoginScreen.h"

#include <QLabel>
#include <QStringList>

// A login screen a test drives: it writes down every call the window makes ("build", "mode",
// "inFlight", "legal", "submit"), answers with the state the test sets, and keeps the Frame so the
// test can act as the screen (switch mode, finish a sign-in). Its view is a label "login screen".
class RecordingLoginScreen final : public OnboardingLoginScreen {
public:
    explicit RecordingLoginScreen(const Frame& frame) : frame(frame) {}

    // A factory for the window that leaves the last screen made in `*made`.
    static OnboardingLoginScreenFactory factory(RecordingLoginScreen** made) {
        return [made](const Frame& frame) {
            auto screen = std::make_unique<RecordingLoginScreen>(frame);
            if (made)
                *made = screen.get();
            return screen;
        };
    }

    QWidget* build() override {
        calls << QStringLiteral("build");
        return new QLabel(QStringLiteral("login screen"));
    }
    OnboardingLoginMode mode() const override {
        calls << QStringLiteral("mode");
        return currentMode;
    }
    bool inFlight() const override {
        calls << QStringLiteral("inFlight");
        return requestInFlight;
    }
    bool legalConditionHolds() const override {
        calls << QStringLiteral("legal");
        return legalHolds;
    }
    void submit() override {
        calls << QStringLiteral("submit");
        ++submissions;
        if (onSubmit)
            onSubmit();
    }

    // Acting as the screen.
    void switchMode(OnboardingLoginMode mode) {
        currentMode = mode;
        frame.renderLogin();
    }
    void setInFlight(bool on) {
        requestInFlight = on;
        frame.configurePrimaryButton();
    }
    void setLegalHolds(bool holds) {
        legalHolds = holds;
        frame.configurePrimaryButton();
    }

    Frame frame;
    OnboardingLoginMode currentMode = OnboardingLoginMode::signUp;
    bool requestInFlight = false;
    bool legalHolds = true;
    int submissions = 0;
    std::function<void()> onSubmit; // e.g. sign in, then frame.finishAfterAuth()
    mutable QStringList calls;
};
