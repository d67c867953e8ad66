// The account card's actions: sign-out or a sign-in request, and the profile, password and
// verification dialogs with the alerts that report each outcome.
#include "SettingsPanelView.h"

#include "ui/design/WorkerTask.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/OnboardingSignInScreen.h"
#include "ui/panels/PanelDialog.h"
#include "ui/panels/SettingsText.h"

#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/NotificationCenter.h"
#include "core/DesktopReauthRequested.h"
#include "services/AuthError.h"
#include "services/AuthManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <thread>

namespace {

void requestSignIn() {
    NotificationCenter::shared().post(desktopReauthRequested);
}

} // namespace

void SettingsPanelView::runOnWorker(std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    runOnWorkerFor(this, std::move(work), std::move(done));
}

QString SettingsPanelView::accountErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        switch (e.kind()) {
        case AuthError::Kind::server:
            return e.message();
        case AuthError::Kind::invalidBaseURL:
            return QStringLiteral("Couldn't reach the sign-in service.");
        case AuthError::Kind::couldNotStart:
            return QStringLiteral("Couldn't start sign-in. Try again.");
        case AuthError::Kind::invalidCallback:
            return QStringLiteral("Sign-in didn't complete. Try again.");
        case AuthError::Kind::requestFailed:
            return QStringLiteral("Sign-in failed. Check your details and try again.");
        }
    } catch (...) {
    }
    return errorText(error);
}

InsetLineEdit* SettingsPanelView::makeDialogTextField(const QString& value, bool secure) {
    auto* field = new InsetLineEdit;
    field->setSecure(secure);
    field->setText(value);
    field->setFont(SettingsText::textFont(12));
    field->setFixedSize(320, 34);
    Layer* layer = Layer::ensure(field);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    setAdaptiveColors(field, QuorrinBrand::surface(), QuorrinBrand::gray300());
    setAdaptiveTextColor(field, QuorrinBrand::textOnLight());
    return field;
}

QWidget* SettingsPanelView::dialogStack(const std::vector<std::pair<QString, InsetLineEdit*>>& fields) {
    auto* stack = new QWidget;
    stack->setObjectName(QStringLiteral("dialogStack"));
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    for (const auto& [label, field] : fields) {
        layout->addWidget(
            SettingsText::label(label, SettingsText::textFont(10, 500), QuorrinBrand::gray500(), stack));
        field->setParent(stack);
        field->setAccessibleName(label);
        layout->addWidget(field);
    }
    stack->adjustSize();
    return stack;
}

std::pair<bool, QString> SettingsPanelView::passwordStrengthMessage(const QString& password,
                                                                    const QStringList& userInputs) {
    return OnboardingSignInScreen::passwordStrengthMessage(
        password, userInputs, QStringLiteral("Use a mix of uppercase, lowercase, numbers, and symbols."));
}

void SettingsPanelView::accountButtonTapped() {
    if (!signedIn() || !services_.account) {
        requestSignIn();
        return;
    }
    AuthManager* account = services_.account;
    // Sign-out never fails: the local session goes whatever the service answers.
    runOnWorker([account] { account->signOut(); }, [this](std::exception_ptr) { refreshAccountRow(); });
}

void SettingsPanelView::editProfileTapped() {
    const std::optional<AuthUser> user = signedInUser();
    if (!user || !services_.account) {
        requestSignIn();
        return;
    }
    InsetLineEdit* email = makeDialogTextField(user->email, false);
    InsetLineEdit* first = makeDialogTextField(user->firstName.value_or(QString()), false);
    InsetLineEdit* last = makeDialogTextField(user->lastName.value_or(QString()), false);
    InsetLineEdit* display = makeDialogTextField(user->displayName.value_or(QString()), false);
    PanelDialog dialog(QStringLiteral("Edit Pondrel profile"),
                       QStringLiteral("Email changes require verification."),
                       dialogStack({{QStringLiteral("Email"), email},
                                    {QStringLiteral("First name"), first},
                                    {QStringLiteral("Last name"), last},
                                    {QStringLiteral("Display name"), display}}),
                       QStringLiteral("Save"), QStringLiteral("Cancel"), PanelDialog::Style::plain, this);
    email->setFocus(Qt::OtherFocusReason);
    if (services_.runDialog(dialog) != QDialog::Accepted)
        return;
    // Sent as typed: spaces and empty fields included.
    const QString e = email->text(), f = first->text(), l = last->text(), d = display->text();
    AuthManager* account = services_.account;
    runOnWorker([account, e, f, l, d] { account->updateProfile(e, f, l, d); },
                [this](std::exception_ptr error) {
                    if (error) {
                        services_.alert(QStringLiteral("Profile update failed"), accountErrorText(error));
                        return;
                    }
                    refreshAccountRow();
                    services_.alert(QStringLiteral("Profile updated"),
                                    QStringLiteral("Your Pondrel profile has been saved."));
                });
}

void SettingsPanelView::changePasswordTapped() {
    const std::optional<AuthUser> user = signedInUser();
    if (!user || !services_.account) {
        requestSignIn();
        return;
    }
    InsetLineEdit* current = makeDialogTextField(QString(), true);
    InsetLineEdit* fresh = makeDialogTextField(QString(), true);
    InsetLineEdit* confirm = makeDialogTextField(QString(), true);
    PanelDialog dialog(QStringLiteral("Change password"),
                       QStringLiteral("You will be signed out on all devices after this change."),
                       dialogStack({{QStringLiteral("Current password"), current},
                                    {QStringLiteral("New password"), fresh},
                                    {QStringLiteral("Confirm new password"), confirm}}),
                       QStringLiteral("Change password"), QStringLiteral("Cancel"), PanelDialog::Style::plain,
                       this);
    current->setFocus(Qt::OtherFocusReason);
    if (services_.runDialog(dialog) != QDialog::Accepted)
        return;
    const QString currentValue = current->text(), newValue = fresh->text();
    if (newValue != confirm->text()) {
        services_.alert(QStringLiteral("Passwords do not match"),
                        QStringLiteral("Enter the same new password twice."));
        return;
    }
    const auto [ok, message] = passwordStrengthMessage(
        newValue, {user->email, user->firstName.value_or(QString()), user->lastName.value_or(QString())});
    if (!ok) {
        services_.alert(QStringLiteral("Use a stronger password"), message);
        return;
    }
    AuthManager* account = services_.account;
    runOnWorker([account, currentValue, newValue] { account->changePassword(currentValue, newValue); },
                [this](std::exception_ptr error) {
                    if (error) {
                        services_.alert(QStringLiteral("Password change failed"), accountErrorText(error));
                        return;
                    }
                    refreshAccountRow();
                    services_.alert(QStringLiteral("Password changed"),
                                    QStringLiteral("Sign in again with your new password."));
                });
}

void SettingsPanelView::resendVerificationTapped() {
    if (!signedInUser() || !services_.account) {
        requestSignIn();
        return;
    }
    AuthManager* account = services_.account;
    runOnWorker([account] { account->resendEmailVerification(); },
                [this](std::exception_ptr error) {
                    if (error)
                        services_.alert(QStringLiteral("Verification failed"), accountErrorText(error));
                    else
                        services_.alert(QStringLiteral("Verification email sent"),
                                        QStringLiteral("Check your email for a verification link."));
                });
}
