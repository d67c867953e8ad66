#pragma once

#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/onboarding/OnboardingLoginScreen.h"

#include <QLabel>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class Analytics;
class AuthManager;
class Workspace;

// The account screen of onboarding: sign up or sign in by e-mail (or Google), with the terms consent
// inline while it is needed. The account client blocks, so each request runs on a worker thread and
// its result comes back on the GUI thread, dropped when the screen is gone.
class OnboardingSignInScreen final : public QObject, public OnboardingLoginScreen {
    Q_OBJECT
public:
    // Collaborators; an empty field takes the production default named beside it.
    struct Services {
        AuthManager* account = nullptr;       // AuthManager::shared()
        Analytics* analytics = nullptr;       // Analytics::shared()
        std::function<void()> restoreHistory; // HistoryClient::shared().restoreThenSync()
        std::shared_ptr<Workspace> workspace; // Workspace::current()
        std::function<bool()> legalIsCurrent; // LegalAcceptance::isCurrent
        std::function<void()> recordLegal;    // LegalAcceptance::record
    };

    OnboardingSignInScreen(const Frame& frame, Services services);
    ~OnboardingSignInScreen() override;

    QWidget* build() override;
    OnboardingLoginMode mode() const override { return mode_; }
    bool inFlight() const override { return inFlight_; }
    bool legalConditionHolds() const override { return !legalNeeded_ || legalAccepted_; }
    void submit() override;

    // Actions of the screen's controls.
    void toggleLoginModeTapped();
    void loginLegalToggled(bool on);
    void forgotPasswordTapped();
    void googleSignInTapped();
    void appleSignInTapped();
    // The ghost "Cancel" beside the status line while Google waits in the browser.
    void cancelGoogleTapped();
    void showLoginError(const QString& message);

    // The sign-up password rule, on the password as typed. `classMessage` is what a password with
    // too few kinds of characters is told (the settings page words it its own way).
    static std::pair<bool, QString> passwordStrengthMessage(
        const QString& password, const QStringList& userInputs,
        const QString& classMessage = QStringLiteral("Use uppercase, lowercase, numbers, and symbols."));
    // The "sign_in_failed" properties for an error.
    static QVariantMap signInFailureProperties(const std::exception_ptr& error, const QString& method,
                                               const QString& mode);
    // A provider's answer that the user cancelled (the browser's or Apple's sheet), not a failure.
    static bool isUserCancellation(const std::exception_ptr& error);
    // The message the status line shows for a failed sign-in.
    static QString failureMessage(const std::exception_ptr& error, bool signUp);

    // The controls of the latest build (null once gone), for tests and the window's focus.
    BrandLabel* statusLine() const { return status_; }
    InsetLineEdit* emailField() const { return email_; }
    InsetLineEdit* passwordField() const { return password_; }
    InsetLineEdit* firstNameField() const { return firstName_; }
    InsetLineEdit* lastNameField() const { return lastName_; }
    BrandButton* googleButton() const { return google_; }
    BrandButton* toggleButton() const { return toggle_; }
    BrandButton* forgotButton() const { return forgot_; }
    BrandButton* cancelButton() const { return cancel_; }
    BrandSwitch* legalSwitch() const { return legalSwitch_; }
    QLabel* legalLabel() const { return legalLabel_; }
    bool legalNeeded() const { return legalNeeded_; }

private:
    bool signedIn() const;
    QWidget* buildSignedIn(QWidget* root);
    QWidget* makeLoginLegalRow();
    void setStatus(const QString& text, int role);
    void completeSignIn(const QString& email);
    void setInFlight(bool on);
    enum class OAuthKind { apple, google };
    void runOAuthSignIn(OAuthKind kind);
    void setGoogleWaiting(bool waiting);
    // Runs `work` on a worker; `done` gets its error (null on success) on the GUI thread.
    void runOnWorker(std::function<void()> work, std::function<void(std::exception_ptr)> done);

    Frame frame_;
    Services s_;
    OnboardingLoginMode mode_ = OnboardingLoginMode::signUp;
    bool legalNeeded_ = false;
    bool legalAccepted_ = false;
    bool inFlight_ = false;
    bool googleWaiting_ = false;
    // The name and e-mail texts live here so they carry over every rebuild.
    QString firstNameText_, lastNameText_, emailText_;

    QPointer<BrandLabel> status_;
    QPointer<InsetLineEdit> email_, password_, firstName_, lastName_;
    QPointer<BrandButton> google_, toggle_, forgot_, cancel_;
    QPointer<BrandSwitch> legalSwitch_;
    QPointer<QLabel> legalLabel_;
};
