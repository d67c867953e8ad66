#include "services/FeedbackClient.h"

#include "AccountFixture.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"

#include <QJsonObject>
#include <QSysInfo>

namespace {

using SubmitError = FeedbackClient::SubmitError;

class FeedbackClientTest : public AccountFixture {
protected:
    const QString path = FakePondrelService::api("/feedback");
    const QString refreshPath = FakePondrelService::api("/auth/refresh");

    FeedbackClient client(std::shared_ptr<HttpTransport> transport = nullptr) {
        FeedbackClient::Dependencies d;
        d.tokens = &manager();
        d.config = &config;
        d.transport = std::move(transport);
        d.analytics = &analytics;
        d.bundle = &bundle;
        return FeedbackClient(d);
    }

    // Submits on a worker; the error, if any.
    std::optional<SubmitError> submit(FeedbackClient::Kind kind, std::optional<int> rating,
                                      std::optional<QString> comment,
                                      std::shared_ptr<HttpTransport> transport = nullptr) {
        return onWorker([&]() -> std::optional<SubmitError> {
            try {
                client(transport).submit(kind, rating, comment);
                return std::nullopt;
            } catch (const SubmitError& error) {
                return error;
            }
        });
    }
};

TEST_F(FeedbackClientTest, TheBodyCarriesTheKindContextAndOnlyMeaningfulRatingsAndNotes) {
    bundle.infoDictionary.insert("CFBundleShortVersionString", "2.4.1");
    signIn();
    struct Case {
        FeedbackClient::Kind kind;
        std::optional<int> rating;
        std::optional<QString> comment;
        std::optional<int> sentRating;
        std::optional<QString> sentComment;
        int reportedRating;
    };
    const std::vector<Case> cases = {
        {FeedbackClient::Kind::review, 5, QStringLiteral("  Great\napp \n"), 5, QStringLiteral("Great\napp"),
         5},
        {FeedbackClient::Kind::idea, 0, QStringLiteral(" \n\t "), std::nullopt, std::nullopt, 0},
        {FeedbackClient::Kind::bug, -2, std::nullopt, std::nullopt, std::nullopt, -2},
        {FeedbackClient::Kind::bug, std::nullopt, QStringLiteral("crash"), std::nullopt,
         QStringLiteral("crash"), 0},
    };
    for (const Case& c : cases) {
        service.clearCalls();
        EXPECT_FALSE(submit(c.kind, c.rating, c.comment));
        const auto calls = service.calls("POST", path);
        ASSERT_EQ(calls.size(), 1u);
        QJsonObject expected{{"kind", FeedbackClient::toString(c.kind)},
                             {"surface", "sidebar"},
                             {"context", QJsonObject{{"app_version", "2.4.1"},
                                                     {"os_version", QSysInfo::prettyProductName()}}}};
        if (c.sentRating)
            expected.insert("rating", *c.sentRating);
        if (c.sentComment)
            expected.insert("comment", *c.sentComment);
        EXPECT_EQ(calls[0].json().object(), expected);
        EXPECT_EQ(calls[0].header("Content-Type"), "application/json");
        EXPECT_TRUE(calls[0].header("Authorization").startsWith("Bearer access-"));

        analytics.waitUntilIdle();
        const auto event = analyticsClient->captures().back();
        EXPECT_EQ(event.name, "feedback_submitted");
        EXPECT_EQ(event.properties.value("kind"), FeedbackClient::toString(c.kind));
        EXPECT_EQ(event.properties.value("rating").toInt(), c.reportedRating);
        EXPECT_EQ(event.properties.value("has_comment").toBool(), c.sentComment.has_value());
        EXPECT_EQ(event.properties.value("surface"), "sidebar");
    }
    EXPECT_TRUE(logText().contains("feedback submit: HTTP 201 (kind=review)"));
}

TEST_F(FeedbackClientTest, AMissingVersionIsSentAsAQuestionMark) {
    bundle.infoDictionary.insert("CFBundleShortVersionString", 7);
    signIn();
    EXPECT_FALSE(submit(FeedbackClient::Kind::idea, std::nullopt, std::nullopt));
    EXPECT_EQ(service.calls("POST", path)[0].json().object()["context"].toObject()["app_version"], "?");
}

TEST_F(FeedbackClientTest, A401LeadsToOneForcedRefreshAndOneRetryWithTheNewToken) {
    signIn();
    const QString oldToken = *onWorker([this] { return manager().validAccessToken(); });
    service.revokeAccessTokens(); // the service no longer takes the token the client holds

    EXPECT_FALSE(submit(FeedbackClient::Kind::bug, 3, QStringLiteral("note")));
    const auto calls = service.calls("POST", path);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].header("Authorization"), "Bearer " + oldToken.toUtf8());
    EXPECT_NE(calls[1].header("Authorization"), calls[0].header("Authorization"));
    EXPECT_EQ(calls[1].body, calls[0].body) << "the identical body is sent again";
    EXPECT_EQ(service.callCount("POST", refreshPath), 1u);
    EXPECT_TRUE(logText().contains("feedback submit: refreshing auth after HTTP 401"));
}

TEST_F(FeedbackClientTest, ASecond401FailsWithoutAnotherRefresh) {
    signIn();
    service.script("POST", path, FakePondrelService::message(401, "Unauthorized"));
    const std::optional<SubmitError> error = submit(FeedbackClient::Kind::review, 4, std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SubmitError::Kind::requestFailed);
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(service.callCount("POST", path), 2u);
    EXPECT_EQ(service.callCount("POST", refreshPath), 1u);
    EXPECT_TRUE(logText().contains("feedback submit: HTTP 401"));
    EXPECT_FALSE(capturedEvents().contains("feedback_submitted"));
}

TEST_F(FeedbackClientTest, A401WhoseRefreshIsRefusedMeansNotSignedIn) {
    signIn();
    service.script("POST", path, FakePondrelService::message(401, "Unauthorized"));
    service.script("POST", refreshPath, FakePondrelService::message(401, "expired"));
    const std::optional<SubmitError> error = submit(FeedbackClient::Kind::review, std::nullopt, std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SubmitError::Kind::notSignedIn);
    EXPECT_EQ(service.callCount("POST", path), 1u);
    EXPECT_FALSE(manager().isSignedIn());
}

TEST_F(FeedbackClientTest, OutcomesByStatus) {
    signIn();
    struct Case {
        FakePondrelService::Reply reply;
        std::optional<int> failedStatus; // none: accepted
    };
    const std::vector<Case> cases = {
        {FakePondrelService::empty(204), std::nullopt},
        {FakePondrelService::malformed(200), std::nullopt}, // the body is not read
        {FakePondrelService::message(500, "boom"), 500},
        {FakePondrelService::empty(404), 404},
        {FakePondrelService::empty(302), 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.status);
        service.script("POST", path, c.reply);
        const std::optional<SubmitError> error = submit(FeedbackClient::Kind::idea, 2, std::nullopt);
        EXPECT_EQ(error.has_value(), c.failedStatus.has_value());
        if (error && c.failedStatus) {
            EXPECT_EQ(error->kind(), SubmitError::Kind::requestFailed);
            EXPECT_EQ(error->status(), *c.failedStatus);
        }
    }
    EXPECT_TRUE(logText().contains("feedback submit: HTTP 500\n") ||
                logText().contains("feedback submit: HTTP 500"));
}

TEST_F(FeedbackClientTest, NoTokenOrNoConnectionFailsWithoutStatus) {
    const std::optional<SubmitError> signedOut = submit(FeedbackClient::Kind::bug, 1, std::nullopt);
    ASSERT_TRUE(signedOut);
    EXPECT_EQ(signedOut->kind(), SubmitError::Kind::notSignedIn);
    EXPECT_EQ(service.allCalls().size(), 0u);

    signIn();
    auto transport = std::make_shared<ScriptedHttpTransport>([](const HttpRequest&) {
        return ScriptedHttpTransport::failure(HttpResponse::TransportError::timeout);
    });
    const std::optional<SubmitError> offline = submit(FeedbackClient::Kind::bug, 1, std::nullopt, transport);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->kind(), SubmitError::Kind::requestFailed);
    EXPECT_EQ(offline->status(), -1);
    ASSERT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(transport->requests()[0].timeout, std::chrono::seconds(60));
    EXPECT_TRUE(logText().contains("feedback submit failed: network error (timeout)"));
}

} // namespace
