#include "Platform/http/CurlHttpTransport.h"

#include "support/LoopbackServer.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class CurlHttpTransportTest : public ::testing::Test {
protected:
    HttpRequest request(const QByteArray& method, const QString& path) {
        HttpRequest r;
        r.method = method;
        r.url = QUrl(server.baseURL() + path);
        r.timeout = std::chrono::seconds(10);
        return r;
    }

    LoopbackServer server;
    CurlHttpTransport transport;
};

TEST_F(CurlHttpTransportTest, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    LoopbackServer::Reply reply = LoopbackServer::Reply::json(201, QJsonDocument(QJsonObject{{"ok", true}}));
    reply.headers = {{"X-Reply", "yes"}};
    server.route("PATCH", "/api/thing", reply);

    HttpRequest r = request("PATCH", "/api/thing?x=1");
    r.headers = {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}};
    r.body = R"({"name":"value"})";
    const HttpResponse response = transport.send(r);

    EXPECT_TRUE(response.isSuccess()) << response.errorMessage.toStdString();
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.header("x-reply"), QByteArray("yes"));
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value("ok"), true);

    const auto seen = server.requests("PATCH", "/api/thing");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, QStringLiteral("x=1"));
    EXPECT_EQ(seen[0].header("authorization"), QByteArray("Bearer abc"));
    EXPECT_EQ(seen[0].body, QByteArray(R"({"name":"value"})"));
    EXPECT_TRUE(seen[0].header("Expect").isEmpty());
}

TEST_F(CurlHttpTransportTest, StatusesAreAnswersNotTransportErrors) {
    server.route("GET", "/fail", LoopbackServer::Reply::text(503, "busy"));
    for (const char* method : {"GET", "POST", "DELETE"}) {
        const HttpResponse response = transport.send(request(method, "/fail"));
        EXPECT_TRUE(response.hasResponse()) << method;
        EXPECT_FALSE(response.isSuccess()) << method;
        EXPECT_EQ(response.status, QByteArray(method) == "GET" ? 503 : 404) << method;
    }
    EXPECT_EQ(server.requests("POST", "/fail")[0].body, QByteArray());
}

TEST_F(CurlHttpTransportTest, TransportFailuresAreClassified) {
    LoopbackServer::Reply slow = LoopbackServer::Reply::text(200, "late");
    slow.delay = std::chrono::seconds(3);
    server.route("GET", "/slow", slow);
    HttpRequest timed = request("GET", "/slow");
    timed.timeout = std::chrono::milliseconds(300);
    const HttpResponse timeout = transport.send(timed);
    EXPECT_EQ(timeout.error, HttpResponse::TransportError::timeout);
    EXPECT_EQ(timeout.status, 0);
    EXPECT_TRUE(timeout.body.isEmpty());

    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    HttpRequest refused;
    refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    EXPECT_EQ(transport.send(refused).error, HttpResponse::TransportError::connection);

    HttpRequest wrongScheme;
    wrongScheme.url = QUrl(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(transport.send(wrongScheme).error, HttpResponse::TransportError::invalidRequest);
}

TEST_F(CurlHttpTransportTest, ConcurrentCallsAreIndependent) {
    server.route("POST", "/echo", [](const LoopbackServer::Request& in) {
        return LoopbackServer::Reply::text(200, in.body);
    });
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                HttpRequest r = request("POST", "/echo");
                r.body = QByteArray::number(t * 100 + i);
                const HttpResponse response = transport.send(r);
                if (response.isSuccess() && response.body == r.body)
                    ++good;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good, 80);
}

} // namespace
