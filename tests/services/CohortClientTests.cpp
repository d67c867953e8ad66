#include "Platform/http/testing/ScriptedHttpTransport.h"
#include "services/CohortClient.h"
#include "shell/BlockingTask.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Reply = FakePondrelService::Reply;

class CohortClientTest : public ::testing::Test {
protected:
    std::unique_ptr<CohortClient> makeClient(std::optional<QString> base,
                                             std::shared_ptr<HttpTransport> transport = HttpTransport::shared()) {
        Config::Values values = service.configValues();
        values.cohortApiBaseURL = std::move(base);
        configs.push_back(std::make_unique<Config>(values));
        return std::make_unique<CohortClient>(CohortClient::Dependencies{configs.back().get(), std::move(transport)});
    }
    QString logText() const {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    std::optional<CohortClient::PercentileResponse> percentile(CohortClient& client) {
        return BlockingTask::run([&] { return client.fetchPercentile("install-1", "2025-03-14", "task"); });
    }

    TempRoot root;
    FakePondrelService service;
    std::vector<std::unique_ptr<Config>> configs;
};

TEST_F(CohortClientTest, ADaysSharesGoUpWithoutAnAccountAndTheOutcomeIsLogged) {
    service.script("POST", "/cohort/submit", FakePondrelService::data(QJsonObject{}));
    for (const QString& base : {service.baseURL(), service.baseURL() + "/"}) {
        SCOPED_TRACE(base.toStdString());
        service.clearCalls();
        auto client = makeClient(base);
        client->submit("install-1", "2025-03-14",
                       {{"breadth_of_approach", 0.5}, {"information_management", 0.25}, {"task_management", 0.25}}, 7);
        client->waitForBackgroundWork();
        const auto calls = service.calls("POST", "/cohort/submit");
        ASSERT_EQ(calls.size(), 1u) << "the same path with and without a trailing slash";
        EXPECT_EQ(calls[0].header("Content-Type"), "application/json");
        EXPECT_TRUE(calls[0].header("Authorization").isEmpty());
        EXPECT_EQ(calls[0].json().object(),
                  QJsonDocument::fromJson(R"({"installShareId":"install-1","isoDate":"2025-03-14","breadthShare":0.5,
                      "infoShare":0.25,"taskShare":0.25,"quantShare":0,"promptCount":7})")
                      .object());
    }
    EXPECT_TRUE(logText().contains("cohort-submit: ok (2025-03-14, 7 prompts)"));

    service.script("POST", "/cohort/submit", FakePondrelService::empty(503));
    auto client = makeClient(service.baseURL());
    client->submit("install-1", "2025-03-14", {}, 0);
    client->submit("install-1", "2025-03-14", {{"quantitative", std::nan("")}}, 1);
    client->waitForBackgroundWork();
    EXPECT_TRUE(logText().contains("cohort-submit: HTTP 503"));
    EXPECT_TRUE(logText().contains("cohort-submit: payload serialization failed"));
    EXPECT_EQ(service.callCount("POST", "/cohort/submit"), 2u) << "the last one and the refused one";
}

TEST_F(CohortClientTest, WithoutABaseURLNothingIsSentOrLogged) {
    for (const std::optional<QString>& base :
         {std::optional<QString>(), std::optional<QString>("not a url"), std::optional<QString>("/relative")}) {
        SCOPED_TRACE(base.value_or("<none>").toStdString());
        auto client = makeClient(base);
        client->submit("install-1", "2025-03-14", {{"quantitative", 1.0}}, 1);
        client->deleteAll("install-1");
        EXPECT_EQ(percentile(*client), std::nullopt);
        client->waitForBackgroundWork();
    }
    EXPECT_TRUE(service.allCalls().empty());
    EXPECT_FALSE(logText().contains("cohort-"));
}

TEST_F(CohortClientTest, APercentileAnswerIsReadFieldByField) {
    using Response = CohortClient::PercentileResponse;
    struct Case {
        const char* name;
        Reply reply;
        std::optional<Response> expected;
        QString logged;
    };
    const std::vector<Case> table{
        {"whole answer", FakePondrelService::data(QJsonObject{{"cohortSize", 250}, {"percentile", 81}, {"dim", "task"}}),
         Response{250, 81, "task"}, "cohort-percentile: cohort=250, percentile=81, dim=task"},
        {"no percentile yet",
         FakePondrelService::data(QJsonObject{{"cohortSize", 250}, {"percentile", QJsonValue::Null}}),
         Response{250, std::nullopt, "task"}, "cohort-percentile: cohort=250, percentile=null, dim=task"},
        {"odd members", FakePondrelService::data(QJsonObject{{"cohortSize", "many"}, {"percentile", 50.5}, {"dim", 3}}),
         Response{0, std::nullopt, "task"}, "cohort-percentile: cohort=0, percentile=null, dim=task"},
        {"no data", Reply::text(200, R"({"cohortSize":250})"), std::nullopt, "cohort-percentile: parse failure"},
        {"data not an object", FakePondrelService::data(QJsonArray{}), std::nullopt,
         "cohort-percentile: parse failure"},
        {"not JSON", FakePondrelService::malformed(200), std::nullopt, "cohort-percentile: parse failure"},
        {"refused", FakePondrelService::message(500, "down"), std::nullopt, "cohort-percentile: non-2xx response"},
    };
    auto client = makeClient(service.baseURL() + "/");
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        service.clearCalls();
        service.script("GET", "/cohort/percentile", row.reply);
        const qsizetype before = logText().size();
        EXPECT_EQ(percentile(*client), row.expected);
        EXPECT_TRUE(logText().mid(before).contains(row.logged)) << logText().mid(before).toStdString();
        const auto calls = service.calls("GET", "/cohort/percentile");
        ASSERT_EQ(calls.size(), 1u);
        QStringList items = calls[0].query.split('&');
        items.sort();
        EXPECT_EQ(items, (QStringList{"dim=task", "installShareId=install-1", "isoDate=2025-03-14"}));
    }
}

TEST_F(CohortClientTest, EachRequestHasItsOwnShortTimeOut) {
    // A percentile answer slower than 1.5 s is given up.
    service.script("GET", "/cohort/percentile",
                   FakePondrelService::delayed(FakePondrelService::data(QJsonObject{{"cohortSize", 1}}),
                                               std::chrono::milliseconds(3000)));
    auto client = makeClient(service.baseURL());
    EXPECT_EQ(percentile(*client), std::nullopt);
    EXPECT_TRUE(logText().contains("cohort-percentile: request failed — "));

    auto scripted = std::make_shared<ScriptedHttpTransport>(
        [](const HttpRequest&) { return ScriptedHttpTransport::failure(HttpResponse::TransportError::timeout); });
    auto offline = makeClient("https://cohort.invalid/api", scripted);
    offline->submit("install-1", "2025-03-14", {}, 0);
    offline->waitForBackgroundWork();
    EXPECT_EQ(percentile(*offline), std::nullopt);
    offline->deleteAll("install 1/2");
    offline->waitForBackgroundWork();
    const auto requests = scripted->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].timeout, std::chrono::milliseconds(4000));
    EXPECT_EQ(requests[1].timeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(requests[2].timeout, std::chrono::milliseconds(6000));
    EXPECT_EQ(requests[1].url.query(QUrl::FullyEncoded), "installShareId=install-1&isoDate=2025-03-14&dim=task");
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].url.toString(QUrl::FullyEncoded), "https://cohort.invalid/api/cohort/install%201%2F2")
        << "the install id is one path component";
    EXPECT_TRUE(logText().contains("cohort-submit: failed — "));
    EXPECT_TRUE(logText().contains("cohort-delete: failed — "));
}

TEST_F(CohortClientTest, DeletingTheInstallsDataLogsTheAnswer) {
    auto client = makeClient(service.baseURL());
    service.script("DELETE", "/cohort/install-1", FakePondrelService::empty(204));
    client->deleteAll("install-1");
    client->waitForBackgroundWork();
    EXPECT_EQ(service.callCount("DELETE", "/cohort/install-1"), 1u);
    EXPECT_TRUE(logText().contains("cohort-delete: ok"));

    client->deleteAll("install-2"); // no route: 404
    client->waitForBackgroundWork();
    EXPECT_TRUE(logText().contains("cohort-delete: HTTP 404"));
}

TEST(CohortDimTest, TheStrongestMeasureIsTheLargestPositiveShare) {
    EXPECT_EQ(CohortDim::strongestDim({}), std::nullopt);
    EXPECT_EQ(CohortDim::strongestDim({{"task_management", 0}, {"quantitative", 0}}), std::nullopt);
    EXPECT_EQ(CohortDim::strongestDim({{"task_management", -1}, {"quantitative", 0.2}}), "quantitative");
    EXPECT_EQ(CohortDim::strongestDim({{"breadth_of_approach", 0.5}, {"information_management", 0.3},
                                       {"task_management", 0.2}}),
              "breadth_of_approach");
    EXPECT_EQ(CohortDim::serverNames().value("information_management"), "info");
    EXPECT_EQ(CohortDim::displayNames().value("quantitative"), "QUANT");
    EXPECT_EQ(CohortDim::serverNames().keys(), CohortDim::displayNames().keys());
}

} // namespace
