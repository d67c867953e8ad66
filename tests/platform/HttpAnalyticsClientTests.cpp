#include "Platform/analytics/HttpAnalyticsClient.h"

#include "Platform/http/CurlHttpTransport.h"
#include "support/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

class HttpAnalyticsClientTest : public ::testing::Test {
protected:
    HttpAnalyticsClientTest() {
        server.route("POST", "/batch/", LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"status", 1}})));
    }

    std::unique_ptr<HttpAnalyticsClient> makeClient(int flushAt = 20) {
        auto client = std::make_unique<HttpAnalyticsClient>(std::make_shared<CurlHttpTransport>(), [this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockMs.load()));
        });
        AnalyticsClientConfiguration configuration;
        configuration.projectKey = QStringLiteral("key-123");
        configuration.host = server.baseURL() + QStringLiteral("/");
        configuration.flushAt = flushAt;
        client->setup(configuration);
        return client;
    }

    static QJsonArray batchOf(const LoopbackServer::Request& request) {
        return request.json().object().value("batch").toArray();
    }

    std::vector<int> sentIndexes() const {
        std::vector<int> indexes;
        for (const auto& request : server.requests())
            for (const QJsonValue& event : batchOf(request))
                indexes.push_back(event.toObject().value("properties").toObject().value("i").toInt());
        return indexes;
    }

    template <typename P> static bool eventually(P predicate, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (predicate())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return predicate();
    }

    std::atomic<long long> clockMs{1'000'000};
    LoopbackServer server;
};

TEST_F(HttpAnalyticsClientTest, TwentyEventsMakeOneBatch) {
    auto client = makeClient();
    client->identify(QStringLiteral("install-1"), QVariantMap{{"locale", "en_GB"}});
    for (int i = 1; i < 19; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 19}}, QVariantMap{{"capture_state", "verified"}});
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    const LoopbackServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/batch/"));
    EXPECT_TRUE(request.header("Content-Type").startsWith("application/json"));
    const QJsonObject body = request.json().object();
    EXPECT_EQ(QStringList(body.keys()), (QStringList{"api_key", "batch"}));
    EXPECT_EQ(body.value("api_key").toString(), QStringLiteral("key-123"));
    const QJsonArray batch = body.value("batch").toArray();
    ASSERT_EQ(batch.size(), 20);
    EXPECT_EQ(batch[0].toObject().value("event").toString(), QStringLiteral("$identify"));
    EXPECT_EQ(batch[0].toObject().value("properties").toObject().value("$set").toObject().value("locale"), "en_GB");
    const QJsonObject last = batch[19].toObject();
    EXPECT_EQ(QStringList(last.keys()), (QStringList{"distinct_id", "event", "properties", "timestamp"}));
    EXPECT_EQ(last.value("distinct_id").toString(), QStringLiteral("install-1"));
    EXPECT_EQ(last.value("properties").toObject().value("i").toInt(), 19);
    EXPECT_EQ(last.value("properties").toObject().value("$set").toObject().value("capture_state"), "verified");
    EXPECT_TRUE(last.value("timestamp").toString().endsWith('Z'));
    EXPECT_FALSE(server.waitForRequests(2, 300ms));
}

TEST_F(HttpAnalyticsClientTest, TheFlushIntervalSendsWhatIsBuffered) {
    auto client = makeClient();
    for (int i = 0; i < 3; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    clockMs += 29'999;
    client->checkFlushTimer();
    EXPECT_FALSE(server.waitForRequests(1, 1500ms)) << "neither the timer nor the client's own tick is due yet";
    clockMs += 1;
    client->checkFlushTimer();
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_EQ(sentIndexes(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HttpAnalyticsClientTest, NothingLeavesWhileOptedOut) {
    auto client = makeClient();
    for (int i = 0; i < 5; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    client->optOut();
    for (int i = 0; i < 25; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    client->flush();
    clockMs += 60'000;
    client->checkFlushTimer();
    EXPECT_FALSE(server.waitForRequests(1, 1500ms));
    EXPECT_EQ(client->queuedCount(), 0u);

    client->optIn();
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 99}}, {});
    client->flush();
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_EQ(sentIndexes(), (std::vector<int>{99}));
}

TEST_F(HttpAnalyticsClientTest, EventsFlushedBeforeAnOptOutStillGoOut) {
    auto client = makeClient();
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 1}}, {});
    client->flush();
    client->optOut();
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 2}}, {});
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_FALSE(server.waitForRequests(2, 500ms));
    EXPECT_EQ(sentIndexes(), (std::vector<int>{1}));
}

TEST_F(HttpAnalyticsClientTest, AtMostAThousandEventsWaitAndTheOldestGoFirst) {
    auto client = makeClient(100'000);
    for (int i = 0; i < 1005; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    EXPECT_EQ(client->queuedCount(), 1000u);
    client->flush();
    ASSERT_TRUE(eventually([&] { return sentIndexes().size() >= 1000; }));
    const std::vector<int> sent = sentIndexes();
    ASSERT_EQ(sent.size(), 1000u);
    EXPECT_EQ(sent.front(), 5);
    EXPECT_EQ(sent.back(), 1004);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
    for (const auto& request : server.requests())
        EXPECT_LE(batchOf(request).size(), static_cast<qsizetype>(HttpAnalyticsClient::maxBatchSize));
}

TEST_F(HttpAnalyticsClientTest, AFailedBatchIsKeptForTheNextFlush) {
    server.routeSequence("POST", "/batch/",
                         {LoopbackServer::Reply::text(503, "down"), LoopbackServer::Reply::text(200, "{}")});
    auto client = makeClient();
    for (int i = 0; i < 3; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    client->flush();
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    ASSERT_TRUE(eventually([&] { return client->queuedCount() == 3; }));
    EXPECT_FALSE(server.waitForRequests(2, 1500ms)) << "no retry before the next flush";

    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 3}}, {});
    client->flush();
    ASSERT_TRUE(server.waitForRequests(2, 10s));
    ASSERT_TRUE(eventually([&] { return client->queuedCount() == 0; }));
    const auto requests = server.requests();
    EXPECT_EQ(batchOf(requests[1]).size(), 4);
    QJsonArray retried;
    for (int i = 0; i < 3; ++i)
        retried.append(batchOf(requests[1])[i]);
    EXPECT_EQ(retried, batchOf(requests[0])) << "the same events, timestamps included, in order";
}

TEST_F(HttpAnalyticsClientTest, ARefusedBatchIsNotRetried) {
    server.route("POST", "/batch/", LoopbackServer::Reply::text(400, "bad"));
    auto client = makeClient();
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 1}}, {});
    client->flush();
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    ASSERT_TRUE(eventually([&] { return client->queuedCount() == 0; }));
    client->flush();
    EXPECT_FALSE(server.waitForRequests(2, 500ms));
}

TEST_F(HttpAnalyticsClientTest, CallersNeverWaitForTheNetwork) {
    LoopbackServer::Reply slow = LoopbackServer::Reply::text(200, "{}");
    slow.delay = 4s;
    server.route("POST", "/batch/", slow);
    auto client = makeClient(1);
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 0}}, {});
    ASSERT_TRUE(server.waitForRequests(1, 10s)); // the delivery thread is now stuck in the exchange
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < 50; ++i)
        client->capture(QStringLiteral("tick"), QVariantMap{{"i", i}}, {});
    client->flush();
    client->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(HttpAnalyticsClientTest, ResetStartsAFreshAnonymousIdentity) {
    auto client = makeClient(3);
    client->identify(QStringLiteral("install-1"), {});
    client->reset();
    client->capture(QStringLiteral("tick"), {}, {});
    client->capture(QStringLiteral("tick"), {}, {});
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    const QJsonArray batch = batchOf(server.requests()[0]);
    EXPECT_EQ(batch[0].toObject().value("distinct_id").toString(), QStringLiteral("install-1"));
    const QString fresh = batch[1].toObject().value("distinct_id").toString();
    EXPECT_NE(fresh, QStringLiteral("install-1"));
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_EQ(batch[2].toObject().value("distinct_id").toString(), fresh);
}

TEST_F(HttpAnalyticsClientTest, NothingIsBufferedBeforeSetUp) {
    HttpAnalyticsClient client(std::make_shared<CurlHttpTransport>());
    client.capture(QStringLiteral("tick"), {}, {});
    client.flush();
    EXPECT_EQ(client.queuedCount(), 0u);
}

} // namespace

namespace {

// The quit's wait: it ends when the flushed batch has been answered, or at its limit while the
// service is still answering.
TEST_F(HttpAnalyticsClientTest, WaitForDeliveryEndsWithTheFlushedBatchOrAtItsLimit) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    server.route("POST", "/batch/", [&](const LoopbackServer::Request&) {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return open; });
        return LoopbackServer::Reply::json(200, QJsonDocument(QJsonObject{{"status", 1}}));
    });
    auto client = makeClient();
    EXPECT_TRUE(client->waitForDelivery(50ms)) << "nothing flushed: nothing to wait for";
    client->capture(QStringLiteral("tick"), QVariantMap{{"i", 1}}, {});
    client->flush();
    EXPECT_FALSE(client->waitForDelivery(100ms)) << "the reply has not come";
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(client->waitForDelivery(5s));
    EXPECT_EQ(sentIndexes(), std::vector<int>{1});
}

} // namespace
