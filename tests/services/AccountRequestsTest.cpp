#include "services/AccountRequests.h"

#include "Platform/http/testing/ScriptedHttpTransport.h"
#include "shell/BlockingTask.h"
#include "core/Config.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using Reply = FakePondrelService::Reply;

class AccountRequestsTest : public ::testing::Test {
protected:
    Config configWithBase(const QString& base) {
        Config::Values values = Config::Values::compiledDefaults();
        values.desktopAuthBaseURL = base;
        return Config(values);
    }

    template <typename T>
    T send(const QString& path, const QByteArray& method, const AccountRequests::Body& body,
           const std::optional<QString>& token = std::nullopt) {
        return BlockingTask::run([&] { return requests.request<T>(path, method, body, token); });
    }

    TempRoot root;
    FakePondrelService service;
    Config config{service.configValues()};
    AccountRequests requests{config, nullptr};
};

TEST_F(AccountRequestsTest, EndpointURLsKeepOnlyTheBaseURLsSchemeHostAndPort) {
    struct Case {
        QString base;
        std::optional<QString> expected; // none: refused
    };
    const QString path = QStringLiteral("/api/v2/saas/pondrel/auth/refresh");
    const std::vector<Case> cases = {
        {"https://api.quorrin.com", "https://api.quorrin.com/api/v2/saas/pondrel/auth/refresh"},
        {"https://api.quorrin.com/some/base/path?x=1",
         "https://api.quorrin.com/api/v2/saas/pondrel/auth/refresh"},
        {"https://api.quorrin.com:8443/", "https://api.quorrin.com:8443/api/v2/saas/pondrel/auth/refresh"},
        {"http://localhost:8080", "http://localhost:8080/api/v2/saas/pondrel/auth/refresh"},
        {"http://127.0.0.1:9/base", "http://127.0.0.1:9/api/v2/saas/pondrel/auth/refresh"},
        {"http://api.quorrin.com", std::nullopt},
        {"ftp://files.example", std::nullopt},
        {"not a url", std::nullopt},
        {"", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        const Config custom = configWithBase(c.base);
        const AccountRequests layer(custom, nullptr);
        if (c.expected) {
            EXPECT_EQ(layer.makeURL(path).toString(), *c.expected);
        } else {
            try {
                layer.makeURL(path);
                ADD_FAILURE() << "accepted";
            } catch (const AuthError& error) {
                EXPECT_EQ(error.kind(), AuthError::Kind::invalidBaseURL);
            }
        }
    }
}

TEST_F(AccountRequestsTest, ARefusedBaseURLSendsNothing) {
    auto transport = std::make_shared<ScriptedHttpTransport>();
    const Config plainHttp = configWithBase(QStringLiteral("http://api.quorrin.com"));
    const AccountRequests layer(plainHttp, transport);
    try {
        BlockingTask::run(
            [&] { return layer.request<std::optional<EmptyData>>(QStringLiteral("/x"), "POST", {}); });
        FAIL() << "no error";
    } catch (const AuthError& error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::invalidBaseURL);
    }
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(AccountRequestsTest, HeadersAndBodiesFollowTheTokenAndTheMap) {
    const QString path = FakePondrelService::api("/auth/anything");
    service.script("POST", path, FakePondrelService::data(QJsonValue::Null));
    service.script("PATCH", path, FakePondrelService::data(QJsonValue::Null));

    send<std::optional<EmptyData>>(path, "POST", {});
    send<std::optional<EmptyData>>(path, "PATCH", {{"a", "1"}, {"b", "two words"}},
                                   QStringLiteral("tok-123"));

    const auto calls = service.allCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "POST");
    EXPECT_EQ(calls[0].header("Content-Type"), "application/json");
    EXPECT_EQ(calls[0].body, "{}");
    EXPECT_TRUE(calls[0].header("Authorization").isEmpty());
    EXPECT_EQ(calls[1].method, "PATCH");
    EXPECT_EQ(calls[1].header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(calls[1].json().object(), (QJsonObject{{"a", "1"}, {"b", "two words"}}));
}

TEST_F(AccountRequestsTest, RepliesDecodeOrFailAsTheirStatusAndBodySay) {
    enum class Outcome { ok, decoding, server, requestFailed };
    struct Case {
        const char* name;
        Reply reply;
        Outcome outcome;
        QString message = {};
    };
    const std::vector<Case> cases = {
        {"data null", FakePondrelService::data(QJsonValue::Null), Outcome::ok},
        {"data anything", FakePondrelService::data(QJsonArray{1, 2}), Outcome::ok},
        {"2xx without data", Reply::json(200, QJsonDocument(QJsonObject{{"ok", true}})), Outcome::decoding},
        {"2xx not JSON", FakePondrelService::malformed(200), Outcome::decoding},
        {"2xx no body", FakePondrelService::empty(200), Outcome::decoding},
        {"refused with message", FakePondrelService::message(400, "Email already registered"),
         Outcome::server, "Email already registered"},
        {"5xx with message", FakePondrelService::message(503, "Down for maintenance"), Outcome::server,
         "Down for maintenance"},
        {"refused with empty message", FakePondrelService::message(401, ""), Outcome::requestFailed},
        {"refused with HTML", FakePondrelService::malformed(502), Outcome::requestFailed},
        {"refused without body", FakePondrelService::empty(500), Outcome::requestFailed},
        {"refused with non-text message", Reply::json(400, QJsonDocument(QJsonObject{{"message", 42}})),
         Outcome::requestFailed},
    };
    const QString path = FakePondrelService::api("/auth/forgot-password");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.script("POST", path, c.reply);
        try {
            send<std::optional<EmptyData>>(path, "POST", {{"email", "a@b.c"}});
            EXPECT_EQ(c.outcome, Outcome::ok);
        } catch (const DecodingError&) {
            EXPECT_EQ(c.outcome, Outcome::decoding);
        } catch (const AuthError& error) {
            if (c.outcome == Outcome::server) {
                EXPECT_EQ(error.kind(), AuthError::Kind::server);
                EXPECT_EQ(error.message(), c.message);
                EXPECT_FALSE(QString::fromStdString(error.what()).contains(c.message))
                    << "the service's words stay out of the error's description";
            } else {
                EXPECT_EQ(c.outcome, Outcome::requestFailed);
                EXPECT_EQ(error.kind(), AuthError::Kind::requestFailed);
            }
        }
    }
}

TEST_F(AccountRequestsTest, ATransportFailureIsThrownAsSuch) {
    int closedPort = 0;
    {
        FakePondrelService gone;
        closedPort = gone.server().port();
    }
    const Config unreachable = configWithBase(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    const AccountRequests layer(unreachable, nullptr);
    try {
        BlockingTask::run([&] { return layer.request<std::optional<EmptyData>>("/x", "POST", {}); });
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind(), HttpResponse::TransportError::connection);
    }
}

TEST_F(AccountRequestsTest, SessionPayloadsDecodeStrictly) {
    const QJsonObject user{{"id", "u1"}, {"email", "a@b.c"}, {"firstName", QJsonValue::Null}};
    const QJsonObject good{{"accessToken", "a"},
                           {"accessExpiresAt", "2030-01-01T00:00:00Z"},
                           {"refreshToken", "r"},
                           {"refreshExpiresAt", "2030-02-01T00:00:00.000Z"},
                           {"user", user}};
    const SessionPayload payload = SessionPayload::fromJson(good);
    EXPECT_EQ(payload.user.id, "u1");
    EXPECT_FALSE(payload.user.firstName.has_value());

    const auto without = [&](const QString& key) {
        QJsonObject copy = good;
        copy.remove(key);
        return copy;
    };
    QJsonObject noEmail = good;
    noEmail["user"] = QJsonObject{{"id", "u1"}};
    QJsonObject wrongType = good;
    wrongType["user"] = QJsonObject{{"id", "u1"}, {"email", "a@b.c"}, {"emailVerified", "yes"}};
    QJsonObject numericToken = good;
    numericToken["accessToken"] = 12;
    for (const QJsonObject& bad : {without("accessToken"), without("refreshExpiresAt"), without("user"),
                                   noEmail, wrongType, numericToken}) {
        SCOPED_TRACE(QJsonDocument(bad).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_THROW(SessionPayload::fromJson(bad), DecodingError);
    }

    // The stored form round-trips, writing optional keys only when they hold a value.
    const AuthCredentials credentials = AuthCredentials::from(payload);
    EXPECT_EQ(AuthCredentials::fromJsonData(credentials.toJsonData()), credentials);
    EXPECT_FALSE(credentials.toJson().value("user").toObject().contains("firstName"));
}

TEST(QueryValueTest, FirstItemOfTheNameWinsAndComesBackDecoded) {
    const QUrl url(QStringLiteral("quorrin-velmorith://oauth?code=a%2Fb%20c&code=second&flag&empty="));
    EXPECT_EQ(queryValue(url, "code"), QStringLiteral("a/b c"));
    EXPECT_EQ(queryValue(url, "flag"), std::nullopt);
    EXPECT_EQ(queryValue(url, "empty"), QString());
    EXPECT_EQ(queryValue(url, "missing"), std::nullopt);
    EXPECT_EQ(queryValue(QUrl("quorrin-velmorith://oauth"), "code"), std::nullopt);
}

} // namespace
