#include "ShareFixture.h"

#include "Platform/foundation/Text.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"

#include <QElapsedTimer>

#include <chrono>

namespace {

using namespace ShareTiles;
using namespace std::chrono_literals;
using Reply = FakePondrelService::Reply;
using Client = ShareLandingClient;

class ShareServiceTest : public ShareFixture {
protected:
    static Client::DailyShareInputs litDay() {
        return day({lit("task_management", 4), rewrite("quantitative"), lit("quantitative", 2)});
    }
    std::vector<FakePondrelService::Request> posts() const {
        return service.calls("POST", "/api/share-create");
    }
    // Starts one share of each kind with `client`.
    static void shareAll(Client& client) {
        client.createDailyShare(litDay());
        client.createWeeklyShare(week());
        client.createMilestoneShare(milestone({lit("breadth_of_approach", 5)}));
    }
};

TEST_F(ShareServiceTest, EachKindIsPostedAsJSONWithoutAnAccountAndLoggedOnce) {
    Config::shared().setShareDisplayName("Ada Secretname");
    auto client = makeClient();
    Client::DailyShareInputs daily = litDay();
    daily.ogImagePngBase64 = "iVBORw0KGgoSECRETIMAGE";
    const std::vector<std::pair<QString, QJsonObject>> expected{
        {"0123456789abcd-20250314", *client->buildDailyPayload(daily)},
        {"0123456789abcd-202511", *client->buildWeeklyPayload(week())},
        {"0123456789abcd-tp100-20250314",
         *client->buildMilestonePayload(milestone({lit("breadth_of_approach", 5)}))},
    };
    client->createDailyShare(daily);
    client->createWeeklyShare(week());
    client->createMilestoneShare(milestone({lit("breadth_of_approach", 5)}));
    client->waitForBackgroundWork();

    const auto calls = posts();
    ASSERT_EQ(calls.size(), 3u);
    for (const FakePondrelService::Request& call : calls) {
        EXPECT_EQ(call.header("Content-Type"), "application/json");
        EXPECT_TRUE(call.header("Authorization").isEmpty());
        EXPECT_FALSE(call.body.contains('\n')) << "compact JSON";
    }
    for (const auto& [id, payload] : expected) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(service.sharePayload(id), payload) << "accepted by the service as built";
        EXPECT_EQ(payload.value("displayName"), "Ada Secretname");
    }
    QStringList lines = shareLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"share-landing daily: OK", "share-landing milestone: OK",
                                  "share-landing weekly: OK"}));
    for (const char* secret : {"Secretname", "SECRETIMAGE", "ORDER FROM CHAOS", "202511", "task_management"})
        EXPECT_FALSE(logText().contains(secret)) << secret;
}

TEST_F(ShareServiceTest, ThePathOfTheBaseIsReplaced) {
    for (const char* suffix : {"/x/y/", "/x/y", "/", "/x/y/?q=1"}) {
        SCOPED_TRACE(suffix);
        service.clearCalls();
        auto client = makeClient(service.baseURL() + suffix);
        client->createDailyShare(litDay());
        client->waitForBackgroundWork();
        ASSERT_EQ(service.allCalls().size(), 1u);
        EXPECT_EQ(service.allCalls()[0].path, "/api/share-create");
        EXPECT_TRUE(service.allCalls()[0].query.isEmpty());
    }
    EXPECT_EQ(shareLines(), QStringList(4, "share-landing daily: OK"));
}

TEST_F(ShareServiceTest, AnAnswerOutside2xxLogsItsStatusAndOneLineOfItsBody) {
    // 600 graphemes of HTML with line breaks and combining accents; the log keeps the first 180 on one line.
    QStringList graphemes;
    for (int i = 0; i < 600; ++i)
        graphemes << (i % 10 == 9   ? QStringLiteral("\n")
                      : i % 10 == 4 ? QStringLiteral("e\u0301")
                      : i % 10 == 6 ? QStringLiteral("\r\n")
                                    : QString(QChar('a' + i % 26)));
    const QString excerpt = graphemes.mid(0, 180).join("").replace("\r\n", " ").replace("\n", " ");
    Reply html = Reply::text(503, graphemes.join("").toUtf8());
    html.contentType = "text/html";

    struct Case {
        const char* name;
        Reply reply;
        QString line;
    };
    const std::vector<Case> cases{
        {"201", Reply::text(201, "created"), "share-landing weekly: OK"},
        {"299", Reply::text(299, ""), "share-landing weekly: OK"},
        {"503 with a long page", html, "share-landing weekly: HTTP 503 \u2014 " + excerpt},
        {"300 is no success", Reply::text(300, "elsewhere"),
         "share-landing weekly: HTTP 300 \u2014 elsewhere"},
        {"no body", FakePondrelService::empty(404), "share-landing weekly: HTTP 404 \u2014 "},
        {"not UTF-8",
         Reply::text(500, "\xff\xfe"
                          "abc"),
         "share-landing weekly: HTTP 500 \u2014 "},
        {"a cut UTF-8 sequence", Reply::text(500, "abc\xe2\x82"), "share-landing weekly: HTTP 500 \u2014 "},
        {"a forged line",
         Reply::text(502, "a\nshare-landing daily: OK\r\u2028b\u2029c\u0085d\x7f"
                          "e\x1b[2J\tf"),
         "share-landing weekly: HTTP 502 \u2014 a share-landing daily: OK  b c d e [2J f"},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.script("POST", "/api/share-create", c.reply);
        const qsizetype before = logLines().size();
        client->createWeeklyShare(week());
        client->waitForBackgroundWork();
        EXPECT_EQ(logLines().mid(before), QStringList{c.line});
    }
    EXPECT_EQ(Text::graphemeCount(excerpt), 180);
}

TEST_F(ShareServiceTest, ATimeOutOrARefusedConnectionIsAPostError) {
    service.script(
        "POST", "/api/share-create",
        FakePondrelService::delayed(Reply::json(200, QJsonDocument(QJsonObject{{"ok", true}})), 2s));
    auto slow = makeClient(std::nullopt, 0.3);
    QElapsedTimer timer;
    timer.start();
    slow->createMilestoneShare(milestone({}));
    slow->waitForBackgroundWork();
    EXPECT_LT(timer.elapsed(), 1500) << "the 0.3 s bound, not the reply's 2 s";

    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    auto refused = makeClient(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    timer.restart();
    refused->createDailyShare(litDay());
    refused->waitForBackgroundWork();
    EXPECT_LT(timer.elapsed(), 1500) << "a refused connect fails at once";

    const QStringList lines = shareLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("share-landing milestone: POST error: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("share-landing daily: POST error: ")) << lines[1].toStdString();
}

TEST_F(ShareServiceTest, ACreateReturnsBeforeTheAnswer) {
    service.script(
        "POST", "/api/share-create",
        FakePondrelService::delayed(Reply::json(200, QJsonDocument(QJsonObject{{"ok", true}})), 2s));
    auto client = makeClient();
    QElapsedTimer timer;
    timer.start();
    shareAll(*client);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(shareLines().isEmpty()) << "nothing is logged before the answer";
    EXPECT_TRUE(service.server().waitForRequests(2, 1500ms)) << "two posts travel at once";
    client->waitForBackgroundWork();
    EXPECT_EQ(shareLines().size(), 3);
    EXPECT_EQ(shareLines().filter(": OK").size(), 3);
}

TEST_F(ShareServiceTest, ABaseThatIsNoUsableURLSendsNothing) {
    struct Case {
        QString base;
        QStringList lines; // for daily, weekly and milestone
    };
    const QStringList notConfigured{
        "share-landing: not configured (no share_landing_api_base_url); skipping POST",
        "share-landing: not configured; skipping weekly POST",
        "share-landing: not configured; skipping milestone POST"};
    const std::vector<Case> cases{
        {"not a url", notConfigured},
        {"", notConfigured},
        {"/api", notConfigured},
        {"127.0.0.1:8080", notConfigured},
        {"ftp://h",
         {"share-landing daily: POST error: ", "share-landing weekly: POST error: ",
          "share-landing milestone: POST error: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        auto client = makeClient(c.base);
        const qsizetype before = shareLines().size();
        client->createDailyShare(litDay());
        client->waitForBackgroundWork();
        client->createWeeklyShare(week());
        client->waitForBackgroundWork();
        client->createMilestoneShare(milestone({}));
        client->waitForBackgroundWork();
        const QStringList lines = shareLines().mid(before);
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(lines[i].startsWith(c.lines[i])) << lines[i].toStdString();
    }
    EXPECT_TRUE(service.allCalls().empty());
}

TEST_F(ShareServiceTest, TheRequestAndTheTransportsWordsAsTheLogKeepsThem) {
    auto transport = std::make_shared<ScriptedHttpTransport>([](const HttpRequest& request) {
        if (request.body.contains(R"("type":"s")")) {
            HttpResponse failed = ScriptedHttpTransport::failure(HttpResponse::TransportError::connection);
            failed.errorMessage = "refused\nshare-landing daily: OK\u0085";
            return failed;
        }
        if (request.body.contains(R"("type":"w")"))
            return ScriptedHttpTransport::reply(0); // an answer without a status
        return ScriptedHttpTransport::reply(204);
    });
    auto client = makeClient("https://share.example.com/base/", Client::defaultTimeoutSeconds, transport);
    shareAll(*client);
    client->waitForBackgroundWork();

    QStringList lines = shareLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"share-landing daily: POST error: refused share-landing daily: OK ",
                                  "share-landing milestone: OK", "share-landing weekly: no HTTP response"}));
    const std::vector<HttpRequest> requests = transport->requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const HttpRequest& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, QUrl("https://share.example.com/api/share-create"));
        EXPECT_EQ(request.timeout, 4000ms);
        EXPECT_EQ(request.headers, (HttpHeaders{{"Content-Type", "application/json"}}));
        EXPECT_TRUE(QJsonDocument::fromJson(request.body).isObject());
    }
}

TEST_F(ShareServiceTest, TheFakeShareServiceChecksWhatItIsSent) {
    const auto send = [&](const QByteArray& body, const QByteArray& type = "application/json") {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(service.baseURL() + "/api/share-create");
        request.headers = {{"Content-Type", type}};
        request.body = body;
        return HttpTransport::shared()->send(request);
    };
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        int status;
    };
    const std::vector<Case> cases{
        {"a day", R"({"id":"a-1","type":"s","version":"1.0","n":1})", "application/json", 200},
        {"the same id again", R"({"id":"a-1","type":"m","version":"1.0","n":2})", "application/json", 200},
        {"not JSON", "id=a-1", "application/json", 400},
        {"not an object", R"(["a-1"])", "application/json", 400},
        {"another content type", R"({"id":"a-1","type":"s","version":"1.0"})", "text/plain", 400},
        {"an id that is no string", R"({"id":1,"type":"s","version":"1.0"})", "application/json", 400},
        {"an unknown type", R"({"id":"a-2","type":"x","version":"1.0"})", "application/json", 400},
        {"another version", R"({"id":"a-2","type":"w","version":"2.0"})", "application/json", 400},
        {"a prompt key deep down",
         R"({"id":"a-2","type":"w","version":"1.0","a":[[[[[[[{"raw_prompt":1}]]]]]]]})", "application/json",
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResponse response = send(c.body, c.contentType);
        EXPECT_EQ(response.status, c.status);
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        EXPECT_TRUE(c.status == 200 ? (answer == QJsonObject{{"ok", true}})
                                    : answer.value("message").isString());
    }
    EXPECT_EQ(service.sharePayload("a-1")->value("n"), 2) << "the last payload per id";
    EXPECT_FALSE(service.sharePayload("a-2"));

    service.script("POST", "/api/share-create", FakePondrelService::message(503, "down"));
    EXPECT_EQ(send(R"({"id":"a-3","type":"s","version":"1.0"})").status, 503);
    service.restore("POST", "/api/share-create");
    EXPECT_EQ(send(R"({"id":"a-3","type":"s","version":"1.0"})").status, 200);
}

} // namespace
