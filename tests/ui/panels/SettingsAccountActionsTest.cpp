// The account card's actions on a real account client talking to the fake service: what each
// sends, what the row shows afterwards and which alert reports it.
#include "SettingsTestSupport.h"

#include "ui/design/InsetLineEdit.h"
#include "ui/panels/PanelDialog.h"

#include "Platform/foundation/NotificationCenter.h"
#include "core/DesktopReauthRequested.h"
#include "services/AuthError.h"
#include "services/AuthManager.h"
#include "shell/BlockingTask.h"
#include "support/Eventually.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace settings_test;

namespace {

// The dialog's fields, in order.
QList<InsetLineEdit*> fieldsOf(QDialog& dialog) {
    return dialog.findChildren<InsetLineEdit*>();
}

class AccountActions : public SettingsFixture {
protected:
    AccountActions() {
        account = std::make_unique<AuthManager>([&] {
            AuthManager::Dependencies d;
            d.config = &serviceConfig;
            d.analytics = analytics.get();
            d.health = &health;
            return d;
        }());
        reauthToken = NotificationCenter::shared().addObserver(desktopReauthRequested,
                                                               [this](const Notification&) { ++reauths; });
    }
    ~AccountActions() override {
        NotificationCenter::shared().removeObserver(reauthToken);
        page.reset();
        account->waitForBackgroundWork();
    }

    void signIn() {
        BlockingTask::run(
            [&] { account->signInNative(service.account().email, service.account().password); });
        account->waitForBackgroundWork();
        service.clearCalls();
    }
    // The page over the account client; each dialog is answered by `answer` (fill, then accept or not).
    SettingsPanelView& buildWithAccount() {
        SettingsPanelView::Services s = services();
        s.useAccount(*account);
        s.runDialog = [this](QDialog& dialog) {
            ++dialogs;
            lastTitle = static_cast<PanelDialog&>(dialog).titleText();
            return answer ? answer(dialog) : int(QDialog::Rejected);
        };
        return build(std::move(s));
    }
    bool alerted() {
        return eventually([&] { return !alerts.isEmpty(); });
    }
    QJsonObject body(const QByteArray& method, const QString& path) {
        const auto sent = service.calls(method, FakePondrelService::api(path));
        return sent.empty() ? QJsonObject() : QJsonDocument::fromJson(sent.back().body).object();
    }

    FakePondrelService service;
    Config serviceConfig{service.configValues()};
    AppHealthTelemetry health;
    std::unique_ptr<AuthManager> account;
    std::function<int(QDialog&)> answer;
    int dialogs = 0;
    QString lastTitle;
    int reauths = 0;
    quint64 reauthToken = 0;
};

// Signed out, every action asks the shell for its sign-in window and opens nothing.
TEST_F(AccountActions, SignedOutEveryActionRequestsSignIn) {
    buildWithAccount();
    ASSERT_EQ(page->accountButton()->text(), "Sign in");
    const std::function<void()> actions[] = {
        [&] { page->accountButton()->click(); },
        [&] { page->editProfileTapped(); },
        [&] { page->changePasswordTapped(); },
        [&] { page->resendVerificationTapped(); },
    };
    for (const auto& act : actions)
        act();
    settle();
    EXPECT_EQ(reauths, 4);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(service.allCalls().empty());
    EXPECT_TRUE(alerts.isEmpty());

    // Without any account client the same holds.
    build();
    page->editProfileTapped();
    EXPECT_EQ(reauths, 5);
}

TEST_F(AccountActions, SignOutTellsTheServiceAndRedrawsTheRow) {
    signIn();
    buildWithAccount();
    ASSERT_EQ(page->accountButton()->text(), "Sign out");
    page->accountButton()->click();
    ASSERT_TRUE(eventually([&] { return page->accountLabel()->text() == "Not signed in"; }));
    EXPECT_EQ(page->accountButton()->text(), "Sign in");
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/logout")), 1u);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_TRUE(alerts.isEmpty()) << "sign-out reports nothing";
}

// The profile goes as typed (spaces and empty fields included); a refusal shows the service's words.
TEST_F(AccountActions, ProfileIsSentUntrimmedAndAFailureChangesNothing) {
    signIn();
    buildWithAccount();
    QStringList shownValues;
    answer = [&](QDialog& dialog) {
        const auto fields = fieldsOf(dialog);
        for (InsetLineEdit* f : fields)
            shownValues << f->text();
        fields[0]->setText(QStringLiteral("  new@example.com "));
        fields[1]->setText(QString());
        fields[3]->setText(QStringLiteral(" Ana "));
        return int(QDialog::Accepted);
    };
    page->editProfileTapped();
    ASSERT_TRUE(alerted());
    EXPECT_EQ(lastTitle, "Edit Pondrel profile");
    EXPECT_EQ(shownValues.size(), 4);
    EXPECT_EQ(shownValues.value(0), service.account().email);
    EXPECT_EQ(alerts.takeFirst(), "Profile updated|Your Pondrel profile has been saved.");
    const QJsonObject sent = body("PATCH", "/auth/profile");
    EXPECT_EQ(sent.value("email").toString(), "  new@example.com ");
    EXPECT_EQ(sent.value("firstName").toString(), "");
    EXPECT_EQ(sent.value("displayName").toString(), " Ana ");
    EXPECT_TRUE(sent.contains("lastName"));

    // Cancel sends nothing.
    service.clearCalls();
    answer = [](QDialog&) { return int(QDialog::Rejected); };
    page->editProfileTapped();
    settle();
    EXPECT_EQ(service.callCount("PATCH", FakePondrelService::api("/auth/profile")), 0u);
    EXPECT_TRUE(alerts.isEmpty());

    // The service's "message" verbatim; the held profile stays.
    const std::optional<AuthUser> before = account->user();
    service.script(
        "PATCH", FakePondrelService::api("/auth/profile"),
        FakePondrelService::message(409, QStringLiteral("That email is already taken — try another.")));
    answer = [](QDialog&) { return int(QDialog::Accepted); };
    page->editProfileTapped();
    ASSERT_TRUE(alerted());
    EXPECT_EQ(alerts.takeFirst(), "Profile update failed|That email is already taken — try another.");
    EXPECT_EQ(account->user(), before);
    EXPECT_TRUE(account->isSignedIn());
}

// Validation answers before anything is sent; a valid change signs out.
TEST_F(AccountActions, PasswordRulesSendNothingAndAChangeSignsOut) {
    signIn();
    buildWithAccount();
    const AuthUser user = *account->user();
    const QString emailPart = user.email.section(u'@', 0, 0);
    const struct {
        QString fresh, confirm;
        QString alert;
    } refused[] = {
        {"Abcdefgh1!xy", "Abcdefgh1!xz", "Passwords do not match|Enter the same new password twice."},
        {"Short1!aB", "Short1!aB", "Use a stronger password|Use at least 12 characters."},
        {"Zz9!-x" + emailPart.toUpper() + "-long", "Zz9!-x" + emailPart.toUpper() + "-long",
         "Use a stronger password|Avoid using your name or email in your password."},
        {"plainletters42", "plainletters42",
         "Use a stronger password|Use a mix of uppercase, lowercase, numbers, and symbols."},
    };
    for (const auto& c : refused) {
        answer = [&](QDialog& dialog) {
            const auto fields = fieldsOf(dialog);
            EXPECT_TRUE(fields[0]->isSecure() && fields[1]->isSecure() && fields[2]->isSecure());
            fields[1]->setText(c.fresh);
            fields[2]->setText(c.confirm);
            return int(QDialog::Accepted);
        };
        page->changePasswordTapped();
        settle();
        ASSERT_EQ(alerts.size(), 1) << c.fresh.toStdString();
        EXPECT_EQ(alerts.takeFirst(), c.alert);
    }
    EXPECT_TRUE(service.allCalls().empty());

    // The service refuses the current password: its words, still signed in.
    service.script("POST", FakePondrelService::api("/auth/change-password"),
                   FakePondrelService::message(400, QStringLiteral("Current password is incorrect")));
    answer = [&](QDialog& dialog) {
        const auto fields = fieldsOf(dialog);
        fields[1]->setText(QStringLiteral("Longer-pass-42"));
        fields[2]->setText(QStringLiteral("Longer-pass-42"));
        return int(QDialog::Accepted);
    };
    page->changePasswordTapped();
    ASSERT_TRUE(alerted());
    EXPECT_EQ(alerts.takeFirst(), "Password change failed|Current password is incorrect");
    EXPECT_TRUE(account->isSignedIn());

    service.restore("POST", FakePondrelService::api("/auth/change-password"));
    answer = [&](QDialog& dialog) {
        const auto fields = fieldsOf(dialog);
        fields[0]->setText(service.account().password);
        fields[1]->setText(QStringLiteral("Longer-pass-42"));
        fields[2]->setText(QStringLiteral("Longer-pass-42"));
        return int(QDialog::Accepted);
    };
    page->changePasswordTapped();
    ASSERT_TRUE(alerted());
    EXPECT_EQ(lastTitle, "Change password");
    EXPECT_EQ(alerts.takeFirst(), "Password changed|Sign in again with your new password.");
    const QJsonObject sent = body("POST", "/auth/change-password");
    EXPECT_EQ(sent.value("currentPassword").toString(), service.account().password);
    EXPECT_EQ(sent.value("newPassword").toString(), "Longer-pass-42");
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_EQ(page->accountLabel()->text(), "Not signed in");
}

TEST_F(AccountActions, VerificationReportsEitherOutcome) {
    signIn();
    buildWithAccount();
    page->resendVerificationTapped();
    ASSERT_TRUE(alerted());
    EXPECT_EQ(alerts.takeFirst(), "Verification email sent|Check your email for a verification link.");
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/verify-email/resend")), 1u);

    service.script("POST", FakePondrelService::api("/auth/verify-email/resend"),
                   FakePondrelService::empty(500));
    page->resendVerificationTapped();
    ASSERT_TRUE(alerted());
    EXPECT_EQ(alerts.takeFirst(), "Verification failed|Sign-in failed. Check your details and try again.");
}

// A result that comes back after the page went is dropped.
TEST_F(AccountActions, ALateResultForAGonePageIsDropped) {
    signIn();
    buildWithAccount();
    service.script(
        "POST", FakePondrelService::api("/auth/verify-email/resend"),
        FakePondrelService::delayed(FakePondrelService::data(QJsonValue()), std::chrono::milliseconds(300)));
    page->resendVerificationTapped();
    page.reset();
    ASSERT_TRUE(eventually([&] {
        return service.callCount("POST", FakePondrelService::api("/auth/verify-email/resend")) == 1u;
    }));
    QTest::qWait(500);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST(AccountErrorText, EachKindHasItsSentence) {
    const struct {
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(AuthError::server(QStringLiteral("Nope."))), "Nope."},
        {std::make_exception_ptr(AuthError(AuthError::Kind::invalidBaseURL)),
         "Couldn't reach the sign-in service."},
        {std::make_exception_ptr(AuthError(AuthError::Kind::couldNotStart)),
         "Couldn't start sign-in. Try again."},
        {std::make_exception_ptr(AuthError(AuthError::Kind::invalidCallback)),
         "Sign-in didn't complete. Try again."},
        {std::make_exception_ptr(AuthError(AuthError::Kind::requestFailed)),
         "Sign-in failed. Check your details and try again."},
        {std::make_exception_ptr(std::runtime_error("connection refused")), "connection refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPanelView::accountErrorText(c.error), c.text);
}

} // namespace
