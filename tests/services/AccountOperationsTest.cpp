#include "AccountFixture.h"

#include <QJsonObject>
#include <future>

namespace {

class AccountOperationsTest : public AccountFixture {
protected:
    QJsonObject lastBody(const QByteArray& method, const QString& path) {
        const auto calls = service.calls(method, path);
        return calls.empty() ? QJsonObject() : calls.back().json().object();
    }
};

TEST_F(AccountOperationsTest, SignUpAddsAttributionWithoutOverridingWhatTheUserTyped) {
    const QString path = FakePondrelService::api("/auth/native/signup");
    const AuthUser user = onWorker(
        [this] { return manager().signUpNative("grace@example.com", "pw1", "Grace", "Hopper", ""); });
    EXPECT_EQ(user.email, "grace@example.com");
    EXPECT_TRUE(manager().isSignedIn());
    EXPECT_EQ(lastBody("POST", path), (QJsonObject{{"email", "grace@example.com"},
                                                   {"password", "pw1"},
                                                   {"firstName", "Grace"},
                                                   {"lastName", "Hopper"},
                                                   {"displayName", ""}}));

    std::unique_lock lock(mutex);
    attribution = {{"email", "attacker@example.com"},
                   {"displayName", "campaign"},
                   {"gclid", "abc"},
                   {"googleConsent", "{\"ad_storage\":\"granted\"}"}};
    lock.unlock();
    onWorker([this] { return manager().signUpNative("kay@example.com", "pw2", "Kay", "Ess", "K"); });
    const QJsonObject body = lastBody("POST", path);
    EXPECT_EQ(body.value("email"), "kay@example.com");
    EXPECT_EQ(body.value("displayName"), "K");
    EXPECT_EQ(body.value("gclid"), "abc");
    EXPECT_EQ(body.value("googleConsent"), "{\"ad_storage\":\"granted\"}");
    EXPECT_EQ(body.size(), 7);
}

TEST_F(AccountOperationsTest, OperationsThatNeedASessionSendNothingWhenSignedOut) {
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"changePassword", [this] { manager().changePassword("a", "b"); }},
        {"updateProfile", [this] { manager().updateProfile("e", "f", "l", "d"); }},
        {"resendEmailVerification", [this] { manager().resendEmailVerification(); }},
        {"deleteAccount", [this] { manager().deleteAccount(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            onWorker([&] {
                operation();
                return 0;
            });
            ADD_FAILURE() << "no error";
        } catch (const AuthError& error) {
            EXPECT_EQ(error.kind(), AuthError::Kind::requestFailed);
        }
    }
    EXPECT_EQ(service.allCalls().size(), 0u);
}

TEST_F(AccountOperationsTest, APasswordChangeSignsOutOnlyWhenTheServiceAcceptsIt) {
    signIn();
    const QString path = FakePondrelService::api("/auth/change-password");
    const QString token = *onWorker([this] { return manager().validAccessToken(); });

    try {
        onWorker([this] {
            manager().changePassword("wrong", "new password");
            return 0;
        });
        FAIL() << "accepted";
    } catch (const AuthError& error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::server);
        EXPECT_EQ(error.message(), "Current password is incorrect.");
    }
    EXPECT_TRUE(manager().isSignedIn());

    onWorker([this] {
        manager().changePassword(service.account().password, "new password");
        return 0;
    });
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(storedSession());
    const auto calls = service.calls("POST", path);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(calls[1].json().object(), (QJsonObject{{"currentPassword", service.account().password},
                                                     {"newPassword", "new password"}}));
    // The new password works.
    EXPECT_NO_THROW(
        onWorker([this] { return manager().signInNative(service.account().email, "new password"); }));
}

TEST_F(AccountOperationsTest, AccountDeletionAndVerificationResendSendTheirFixedBodies) {
    signIn();
    onWorker([this] {
        manager().resendEmailVerification();
        return 0;
    });
    const auto resend = service.calls("POST", FakePondrelService::api("/auth/verify-email/resend"));
    ASSERT_EQ(resend.size(), 1u);
    EXPECT_EQ(resend[0].body, "{}");
    EXPECT_EQ(resend[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(manager().isSignedIn());

    service.script("POST", FakePondrelService::api("/auth/delete-account"),
                   FakePondrelService::message(500, "no"));
    EXPECT_THROW(onWorker([this] {
                     manager().deleteAccount();
                     return 0;
                 }),
                 AuthError);
    EXPECT_TRUE(manager().isSignedIn()) << "a refused deletion keeps the session";

    service.restore("POST", FakePondrelService::api("/auth/delete-account"));
    onWorker([this] {
        manager().deleteAccount();
        return 0;
    });
    EXPECT_EQ(lastBody("POST", FakePondrelService::api("/auth/delete-account")),
              (QJsonObject{{"confirmation", "DELETE"}}));
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(service.findAccount(service.account().email));
}

TEST_F(AccountOperationsTest, APasswordResetAsksWithoutAToken) {
    onWorker([this] {
        manager().requestPasswordReset(" Ada@Example.com ");
        return 0;
    });
    const auto calls = service.calls("POST", FakePondrelService::api("/auth/forgot-password"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].json().object(), (QJsonObject{{"email", " Ada@Example.com "}})) << "sent as typed";
    EXPECT_TRUE(calls[0].header("Authorization").isEmpty());
    EXPECT_FALSE(manager().isSignedIn());
}

TEST_F(AccountOperationsTest, AProfileUpdateReplacesTheUserEverywhere) {
    signIn();
    const int before = deliveredNotifications();
    const AuthUser updated = onWorker(
        [this] { return manager().updateProfile("ada@example.org", "Augusta", "King", "Countess"); });

    EXPECT_EQ(updated.email, "ada@example.org");
    EXPECT_EQ(updated.displayName, "Countess");
    EXPECT_EQ(lastBody("PATCH", FakePondrelService::api("/auth/profile")),
              (QJsonObject{{"email", "ada@example.org"},
                           {"firstName", "Augusta"},
                           {"lastName", "King"},
                           {"displayName", "Countess"}}));
    EXPECT_EQ(manager().user(), updated);
    EXPECT_EQ(AuthCredentials::fromJsonData(*storedSession()).user, updated);
    EXPECT_EQ(AuthManager::storedAccountName(), "Countess");
    EXPECT_EQ(deliveredNotifications() - before, 1);

    relaunch();
    EXPECT_EQ(manager().user(), updated);
}

TEST_F(AccountOperationsTest, AProfileUpdateAnsweredAfterSignOutWritesNothing) {
    signIn();
    const QString path = FakePondrelService::api("/auth/profile");
    service.script("PATCH", path, [this](const FakePondrelService::Request&) {
        FakePondrelService::Account changed = service.account();
        changed.displayName = QStringLiteral("Late");
        return FakePondrelService::delayed(
            FakePondrelService::data(QJsonObject{{"user", FakePondrelService::userJson(changed)}}),
            std::chrono::milliseconds(300));
    });
    auto update =
        std::async(std::launch::async, [this] { return manager().updateProfile("e", "f", "l", "Late"); });
    ASSERT_TRUE(service.server().waitForRequests(2, std::chrono::seconds(5))); // login, then the update
    manager().signOutLocal();
    const int before = deliveredNotifications();

    EXPECT_EQ(update.get().displayName, "Late");
    EXPECT_FALSE(manager().isSignedIn());
    EXPECT_FALSE(storedSession());
    EXPECT_FALSE(UserDefaults::standard().contains(AuthManager::authUserKey));
    EXPECT_EQ(deliveredNotifications(), before);
}

TEST_F(AccountOperationsTest, AProfileWhoseKeychainWriteFailsKeepsTheOldProfile) {
    signIn();
    const AuthUser before = *manager().user();
    root.keychain().failWith(InMemoryKeychain::Operation::Update, KeychainStatus::authFailed);
    EXPECT_THROW(onWorker([this] { return manager().updateProfile("x@example.com", "X", "Y", "Z"); }),
                 KeychainError);
    EXPECT_EQ(manager().user(), before);
    EXPECT_EQ(AuthCredentials::fromJsonData(*storedSession()).user, before);
}

// MARK: consent sync

class ConsentSyncTest : public AccountFixture {
protected:
    const QString path = FakePondrelService::api("/auth/google-consent");
    void setConsent(std::optional<QString> consent) {
        std::lock_guard lock(mutex);
        if (consent)
            attribution.insert("googleConsent", *consent);
        else
            attribution.remove("googleConsent");
    }
    void settle() { manager().waitForBackgroundWork(); }
};

TEST_F(ConsentSyncTest, OneRequestPerUserAndConsentUntilARelaunch) {
    setConsent("{\"ad_user_data\":\"granted\"}");
    signIn(); // starts a sync of its own
    settle();
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    });
    auto calls = service.calls("POST", path);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].json().object(), (QJsonObject{{"googleConsent", "{\"ad_user_data\":\"granted\"}"}}));
    EXPECT_TRUE(calls[0].header("Authorization").startsWith("Bearer access-"));

    relaunch(); // the start-up sync sends again
    settle();
    EXPECT_EQ(service.callCount("POST", path), 2u);
}

TEST_F(ConsentSyncTest, AConsentChangedWhileSendingIsSentRightAfter) {
    signIn();
    settle();
    service.scriptSequence("POST", path,
                           {FakePondrelService::delayed(FakePondrelService::data(QJsonValue::Null),
                                                        std::chrono::milliseconds(200)),
                            FakePondrelService::data(QJsonValue::Null)});
    setConsent("first");
    auto sync = std::async(std::launch::async, [this] { manager().syncGoogleConsent(); });
    ASSERT_TRUE(service.server().waitForRequests(2, std::chrono::seconds(5)));
    setConsent("second");
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    }); // returns at once: one loop at a time
    sync.get();
    const auto calls = service.calls("POST", path);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].json().object().value("googleConsent"), "first");
    EXPECT_EQ(calls[1].json().object().value("googleConsent"), "second");
}

TEST_F(ConsentSyncTest, AFailedSendWithAnUnchangedConsentLogsOnceAndStops) {
    signIn();
    settle();
    service.script("POST", path, FakePondrelService::message(401, "Unauthorized"));
    setConsent("value");
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    });
    EXPECT_EQ(service.callCount("POST", path), 1u) << "a 401 is not retried";
    EXPECT_EQ(logText().count("auth consent sync failed; will retry on session recovery"), 1);
    // The next start tries again.
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    });
    EXPECT_EQ(service.callCount("POST", path), 2u);
}

TEST_F(ConsentSyncTest, NothingIsSentWithoutAConsentOrWithoutAUser) {
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    });
    setConsent("value");
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    }); // nobody signed in
    setConsent(std::nullopt);
    signIn();
    settle();
    onWorker([this] {
        manager().syncGoogleConsent();
        return 0;
    });
    EXPECT_EQ(service.callCount("POST", path), 0u);
}

} // namespace
