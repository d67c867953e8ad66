#include "Platform/foundation/CancellationError.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"
#include "support/QtPrinting.h"
#include "core/ScoringActivity.h"
#include "services/PondrelLlmClient.h"
#include "shell/BlockingTask.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/LoopbackServer.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

inline void PrintTo(const QJsonObject& json, std::ostream* os) {
    *os << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using Failure = AnalysisHealthTelemetry::Failure;
using Operation = AnalysisHealthTelemetry::Operation;

const QString scorePath = QStringLiteral("/api/v2/saas/pondrel/llm/score");
const QString rewritePath = QStringLiteral("/api/v2/saas/pondrel/llm/rewrite");

QJsonObject object(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

LoopbackServer::Reply reply(int status, const char* body) {
    return LoopbackServer::Reply::text(status, QByteArray(body));
}

// What a call ended in, as one line a table can hold.
QString outcome(const std::exception_ptr& failure) {
    if (!failure)
        return QStringLiteral("ok");
    try {
        std::rethrow_exception(failure);
    } catch (const PondrelLlmError& error) {
        return QStringLiteral("llm: ") + error.description();
    } catch (const PondrelLlmTransportError& error) {
        return QStringLiteral("transport: ") + toString(error.error());
    } catch (const PondrelLlmJsonError&) {
        return QStringLiteral("json reader");
    } catch (const CancellationError&) {
        return QStringLiteral("cancelled");
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("not an exception");
    }
}

// Runs a blocking client call on a worker thread, as every caller must.
std::exception_ptr failureOf(const std::function<void()>& call) {
    try {
        BlockingTask::run([&call] { call(); });
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The account client as the scoring client sees it: a current token, replaced by the next one
// when a forced refresh succeeds.
class TokenScript : public AccessTokenSource {
public:
    std::optional<QString> validAccessToken() override {
        std::lock_guard lock(mutex);
        ++lookups;
        return current;
    }
    bool forceRefreshAccessToken() override {
        std::lock_guard lock(mutex);
        ++refreshes;
        if (refreshSucceeds)
            current = afterRefresh;
        return refreshSucceeds;
    }
    AccessTokenSource& source() { return *this; }

    std::mutex mutex;
    std::optional<QString> current = QStringLiteral("tok-1");
    std::optional<QString> afterRefresh = QStringLiteral("tok-2");
    bool refreshSucceeds = true;
    int lookups = 0;
    int refreshes = 0;
};

class ConsentScript {
public:
    AnalyticsConsent::Snapshot get() {
        std::lock_guard lock(mutex);
        return snapshot;
    }
    void set(bool granted) {
        std::lock_guard lock(mutex);
        snapshot = {granted, snapshot.generation + 1};
    }

private:
    std::mutex mutex;
    AnalyticsConsent::Snapshot snapshot{true, 7};
};

const QDateTime fixedNow = QDateTime::fromString(QStringLiteral("2025-03-04T10:00:00Z"), Qt::ISODate);

class PondrelLlmClientTest : public ::testing::Test {
protected:
    PondrelLlmClientTest() {
        Config::Values values = Config::Values::compiledDefaults();
        values.desktopAuthBaseURL = server.baseURL();
        config = std::make_unique<Config>(values);
        server.route("POST", scorePath, reply(200, R"({"data":{"content":{}}})"));
        server.route("POST", rewritePath,
                     reply(200, R"({"data":{"result":{"rewritten":"r","whyThisLens":"w"}}})"));
    }

    ~PondrelLlmClientTest() override {
        ScoringActivity::clearInstallReservation();
        ScoringActivity::setUptimeSource({});
    }

    PondrelLlmClient makeClient(std::shared_ptr<HttpTransport> transport,
                                std::chrono::milliseconds timeout = PondrelLlmClient::defaultRequestTimeout) {
        return PondrelLlmClient(
            std::move(transport), tokens.source(), [this] { return baseURL(); }, health, timeout);
    }

    QString baseURL() {
        std::lock_guard lock(baseMutex);
        return base ? *base : config->desktopAuthBaseURL();
    }

    QString log() const {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    AnalysisHealthTelemetry::Counts counts(Operation operation) const {
        const auto state = health.state();
        const auto it = state.counts.find(operation);
        return it == state.counts.end() ? AnalysisHealthTelemetry::Counts{} : it->second;
    }

    qint64 inFlight(Operation operation) const {
        const auto state = health.state();
        const auto it = state.inFlight.find(operation);
        return it == state.inFlight.end() ? 0 : it->second;
    }

    std::exception_ptr scoreOnce() {
        return failureOf([this] {
            client.scoreBatch("2025-03-04", "task_management", {{"1", "t", "s", "x"}});
        });
    }

    TempRoot root;
    LoopbackServer server;
    std::unique_ptr<Config> config;
    std::mutex baseMutex;
    std::optional<QString> base; // overrides the configured base URL when set
    TokenScript tokens;
    ConsentScript consent;
    AnalysisHealthTelemetry health{[this] { return consent.get(); }, [] { return fixedNow; }};
    PondrelLlmClient client = makeClient(HttpTransport::shared());
};

// One call of each operation with the body it must send.
struct Golden {
    const char* name;
    std::function<void(const PondrelLlmClient&)> call;
    QString path;
    const char* body;
};

TEST_F(PondrelLlmClientTest, EachOperationPostsItsBodyWithTheBearerToken) {
    const std::vector<Golden> table{
        {"batch",
         [](const PondrelLlmClient& c) {
             c.scoreBatch("2025-03-04", "quantitative",
                          {{"12", "2025-03-04T09:00:00.123Z", "com.anthropic.claude", "first [EMAIL]"},
                           {"13", "2025-03-04T09:05:00.000Z", "chatgpt.com", "second"}});
         },
         scorePath,
         R"({"operation":"batch","surface":"desktop","isoDate":"2025-03-04","activePracticeDimension":"quantitative",
             "prompts":[{"localId":"12","ts":"2025-03-04T09:00:00.123Z","source":"com.anthropic.claude","text":"first [EMAIL]"},
                        {"localId":"13","ts":"2025-03-04T09:05:00.000Z","source":"chatgpt.com","text":"second"}]})"},
        {"empty batch", [](const PondrelLlmClient& c) { c.scoreBatch("2025-03-04", "task_management", {}); },
         scorePath,
         R"({"operation":"batch","surface":"desktop","isoDate":"2025-03-04","activePracticeDimension":"task_management",
             "prompts":[]})"},
        {"mentor", [](const PondrelLlmClient& c) { c.mentorWeakestDimension("2025-03-05", "draft text"); },
         scorePath,
         R"({"operation":"mentor","surface":"desktop","isoDate":"2025-03-05","text":"draft text"})"},
        {"rewrite",
         [](const PondrelLlmClient& c) {
             c.rewrite("2025-03-05", "draft", "breadth_of_approach", CoachingVoice::analytical);
         },
         rewritePath,
         R"({"isoDate":"2025-03-05","text":"draft","measure":"breadth_of_approach","voice":"analytical"})"},
        {"rollup",
         [](const PondrelLlmClient& c) {
             c.rollup(
                 "2025-03-03", "task_management",
                 {{"information_management", 3},
                  {"task_management", 3},
                  {"breadth_of_approach", 2},
                  {"quantitative", 0}},
                 {object(
                      R"({"index":0,"topDimension":"task_management","scores":{"task_management":4},"rationale":null})"),
                  object(
                      R"({"index":2,"topDimension":"quantitative","scores":{"quantitative":2},"rationale":"why"})")},
                 {object(R"({"index":2,"text":"a redacted candidate"})")});
         },
         scorePath,
         R"({"operation":"rollup","isoDate":"2025-03-03","activePracticeDimension":"task_management",
             "aggregateScores":{"information_management":3,"task_management":3,"breadth_of_approach":2,"quantitative":0},
             "promptSummaries":[{"index":0,"topDimension":"task_management","scores":{"task_management":4},"rationale":null},
                                {"index":2,"topDimension":"quantitative","scores":{"quantitative":2},"rationale":"why"}],
             "candidates":[{"index":2,"text":"a redacted candidate"}]})"},
        {"coach with strength only",
         [](const PondrelLlmClient& c) {
             c.coachHeadline("2025-03-05", std::nullopt, QStringLiteral("quantitative"),
                             GreetingHeadline::Mode::evening, 4, CoachingVoice::minimal);
         },
         scorePath,
         R"({"operation":"coach","isoDate":"2025-03-05","mode":"evening","evidenceCountThisWeek":4,"voice":"minimal",
             "strengthDimension":"quantitative"})"},
        {"coach with both",
         [](const PondrelLlmClient& c) {
             c.coachHeadline("2025-03-05", QStringLiteral("task_management"), QStringLiteral("quantitative"),
                             GreetingHeadline::Mode::morning, 0, CoachingVoice::socratic);
         },
         scorePath,
         R"({"operation":"coach","isoDate":"2025-03-05","mode":"morning","evidenceCountThisWeek":0,"voice":"socratic",
             "focusDimension":"task_management","strengthDimension":"quantitative"})"},
    };

    for (const Golden& golden : table) {
        SCOPED_TRACE(golden.name);
        server.clearRequests();
        ASSERT_EQ(outcome(failureOf([&] { golden.call(client); })), "ok");
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].path, golden.path);
        EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
        EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok-1");
        EXPECT_EQ(seen[0].json().object(), object(golden.body)) << seen[0].body.toStdString();
    }
}

// One answer of the service and what the operation makes of it.
struct Decoding {
    const char* name;
    QString path;
    int status;
    const char* body;
    std::function<QString(const PondrelLlmClient&)> call; // the result, printed
    QString expected;                                     // that text, or the failure's outcome()
};

QString printed(const std::optional<QString>& text) {
    return text ? "\"" + *text + "\"" : QStringLiteral("none");
}
QString printed(const QJsonObject& json) {
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

QString batch(const PondrelLlmClient& c) {
    return printed(c.scoreBatch("2025-03-04", "quantitative", {}).content);
}
QString mentor(const PondrelLlmClient& c) {
    return printed(c.mentorWeakestDimension("2025-03-04", "d"));
}
QString rewrite(const PondrelLlmClient& c) {
    const auto result = c.rewrite("2025-03-04", "d", "quantitative", CoachingVoice::direct);
    return result.rewritten + " | " + result.whyThisLens;
}
QString rollup(const PondrelLlmClient& c) {
    return printed(c.rollup("2025-03-04", "quantitative", {}, {}, {}));
}
QString coach(const PondrelLlmClient& c) {
    return printed(c.coachHeadline("2025-03-04", std::nullopt, std::nullopt, GreetingHeadline::Mode::morning,
                                   1, CoachingVoice::direct));
}

TEST_F(PondrelLlmClientTest, AnswersAreCheckedMemberByMember) {
    const std::vector<Decoding> table{
        {"batch content returned whole", scorePath, 200,
         R"({"data":{"content":{"prompts":[{"localId":"1","dimension":"Quantitative","scores":{"quantitative":9}}]},"extra":1}})",
         batch, R"({"prompts":[{"dimension":"Quantitative","localId":"1","scores":{"quantitative":9}}]})"},
        {"batch empty content", scorePath, 200, R"({"data":{"content":{}}})", batch, "{}"},
        {"batch data is an array", scorePath, 200, R"({"data":[{"content":{}}]})", batch,
         "llm: decode error: missing data"},
        {"batch data missing", scorePath, 200, R"({"content":{}})", batch, "llm: decode error: missing data"},
        {"batch content missing", scorePath, 200, R"({"data":{}})", batch,
         "llm: decode error: missing content"},
        {"batch content is a string", scorePath, 200, R"({"data":{"content":"{}"}})", batch,
         "llm: decode error: missing content"},

        {"mentor weakest", scorePath, 200, R"({"data":{"content":{"weakestDimension":"task_management"}}})",
         mentor, "\"task_management\""},
        {"mentor no weakest", scorePath, 200, R"({"data":{"content":{}}})", mentor, "none"},
        {"mentor weakest is a number", scorePath, 200, R"({"data":{"content":{"weakestDimension":2}}})",
         mentor, "none"},
        {"mentor without content", scorePath, 200, R"({"data":{"weakestDimension":"quantitative"}})", mentor,
         "llm: decode error: missing mentor content"},
        {"mentor data is null", scorePath, 200, R"({"data":null})", mentor,
         "llm: decode error: missing mentor content"},

        {"rewrite", rewritePath, 200, R"({"data":{"result":{"rewritten":"better","whyThisLens":"because"}}})",
         rewrite, "better | because"},
        {"rewrite without why", rewritePath, 200, R"({"data":{"result":{"rewritten":"better"}}})", rewrite,
         "llm: decode error: missing rewrite result"},
        {"rewrite why is a number", rewritePath, 200,
         R"({"data":{"result":{"rewritten":"b","whyThisLens":3}}})", rewrite,
         "llm: decode error: missing rewrite result"},
        {"rewrite result is a string", rewritePath, 200, R"({"data":{"result":"better"}})", rewrite,
         "llm: decode error: missing rewrite result"},
        {"rewrite data missing", rewritePath, 200, R"({"result":{"rewritten":"b","whyThisLens":"w"}})",
         rewrite, "llm: decode error: missing rewrite data"},

        {"rollup content whole", scorePath, 200,
         R"({"data":{"content":{"focus_dimension":"TASK_management","x":[1]}}})", rollup,
         R"({"focus_dimension":"TASK_management","x":[1]})"},
        {"rollup without content", scorePath, 200, R"({"data":{"content":[]}})", rollup,
         "llm: decode error: missing rollup content"},

        {"coach headline", scorePath, 200, R"({"data":{"content":{"headline":"Ask before you act."}}})",
         coach, "\"Ask before you act.\""},
        {"coach empty headline is present", scorePath, 200, R"({"data":{"content":{"headline":""}}})", coach,
         "\"\""},
        {"coach headline is a number", scorePath, 200, R"({"data":{"content":{"headline":5}}})", coach,
         "none"},
        {"coach without data", scorePath, 200, R"({"message":"ok"})", coach,
         "llm: decode error: missing coach content"},

        {"an array is no object", scorePath, 200, "[]", batch, "llm: decode error: non-object response"},
        {"an empty body is no JSON", scorePath, 200, "", batch, "json reader"},
        {"text is no JSON", scorePath, 200, "<html>ok</html>", coach, "json reader"},
        {"rewrite array", rewritePath, 200, "[1]", rewrite, "llm: decode error: non-object response"},
        {"any 2xx is an answer", scorePath, 201, R"({"data":{"content":{"headline":"h"}}})", coach, "\"h\""},
        {"3xx is a failure", scorePath, 302, R"({"data":{"content":{}}})", batch, "llm: http 302"},
        {"a message is not read", scorePath, 422, R"({"message":"prompt too long"})", batch, "llm: http 422"},
        {"rewrite 500", rewritePath, 500, "oops", rewrite, "llm: http 500"},
    };

    for (const Decoding& row : table) {
        SCOPED_TRACE(row.name);
        server.route("POST", row.path, reply(row.status, row.body));
        QString result;
        const std::exception_ptr failure = failureOf([&] { result = row.call(client); });
        EXPECT_EQ(failure ? outcome(failure) : result, row.expected);
    }
}

TEST_F(PondrelLlmClientTest, NonSuccessStatusesAreLoggedWithThePathAndNotRetried) {
    server.route("POST", scorePath, reply(500, R"({"message":"boom"})"));
    EXPECT_EQ(outcome(scoreOnce()), "llm: http 500");
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(log().contains("pondrel-llm: /llm/score HTTP 500")) << log().toStdString();
    EXPECT_FALSE(log().contains("boom"));
    EXPECT_EQ(tokens.refreshes, 0);
}

TEST_F(PondrelLlmClientTest, A401IsAnsweredWithOneRefreshAndOneRepeat) {
    struct Case {
        const char* name;
        std::vector<LoopbackServer::Reply> replies;
        bool refreshSucceeds;
        std::optional<QString> afterRefresh;
        QString expected;
        std::size_t requests;
        std::optional<Failure> bucket; // none: one completion
    };
    const std::vector<Case> table{
        {"repeat succeeds",
         {reply(401, "{}"), reply(200, R"({"data":{"content":{"headline":"h"}}})")},
         true,
         "tok-2",
         "ok",
         2,
         std::nullopt},
        {"repeat is 401 again",
         {reply(401, "{}"), reply(401, "{}"), reply(200, "{}")},
         true,
         "tok-2",
         "llm: http 401",
         2,
         Failure::auth},
        {"repeat fails otherwise",
         {reply(401, "{}"), reply(503, "{}")},
         true,
         "tok-2",
         "llm: http 503",
         2,
         Failure::http},
        {"refresh fails", {reply(401, "{}"), reply(200, "{}")}, false, "tok-2", "llm: not signed in", 1, Failure::auth},
        {"no token after refresh",
         {reply(401, "{}"), reply(200, "{}")},
         true,
         std::nullopt,
         "llm: not signed in",
         1,
         Failure::auth},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        consent.set(true); // a new generation: fresh counters
        Logger::resetForTesting();
        QFile::remove(Logger::fileURL());
        server.clearRequests();
        server.routeSequence("POST", scorePath, row.replies);
        {
            std::lock_guard lock(tokens.mutex);
            tokens.current = "tok-1";
            tokens.afterRefresh = row.afterRefresh;
            tokens.refreshSucceeds = row.refreshSucceeds;
            tokens.refreshes = 0;
        }
        std::optional<QString> headline;
        const std::exception_ptr failure = failureOf([&] {
            headline = client.coachHeadline("2025-03-04", std::nullopt, std::nullopt,
                                            GreetingHeadline::Mode::morning, 1, CoachingVoice::direct);
        });
        EXPECT_EQ(outcome(failure), row.expected);
        if (!failure) {
            EXPECT_EQ(headline, QStringLiteral("h"));
        }
        EXPECT_EQ(tokens.refreshes, 1);
        EXPECT_EQ(log().count("pondrel-llm: /llm/score refreshing auth after HTTP 401"), 1);

        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), row.requests);
        EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok-1");
        if (seen.size() == 2) {
            EXPECT_EQ(seen[1].header("Authorization"), "Bearer tok-2");
            EXPECT_EQ(seen[1].body, seen[0].body);
        }

        // The refresh and repeat are one observed call: one attempt, ended once, in its bucket.
        AnalysisHealthTelemetry::Counts expected;
        expected.attempts = 1;
        expected.completions = row.bucket ? 0 : 1;
        expected.transportSuccesses = row.bucket ? 0 : 1;
        if (row.bucket)
            expected.failures = {{*row.bucket, 1}};
        EXPECT_EQ(counts(Operation::coach), expected);
        EXPECT_EQ(inFlight(Operation::coach), 0);
        EXPECT_EQ(ScoringActivity::count(), 0);
    }
}

TEST_F(PondrelLlmClientTest, NothingIsSentWithoutATokenOrAUsableURL) {
    {
        std::lock_guard lock(tokens.mutex);
        tokens.current = std::nullopt;
    }
    EXPECT_EQ(outcome(scoreOnce()), "llm: not signed in");
    EXPECT_EQ(outcome(failureOf([&] { client.rewrite("d", "t", "quantitative", CoachingVoice::direct); })),
              "llm: not signed in");
    EXPECT_EQ(tokens.refreshes, 0);
    EXPECT_EQ(counts(Operation::batch).failureCount(Failure::auth), 1);

    {
        std::lock_guard lock(tokens.mutex);
        tokens.current = "tok-1";
    }
    for (const QString& bad : {QString(), QStringLiteral("not a url"), QStringLiteral("https://exa mple.com"),
                               QStringLiteral("api.quorrin.com")}) {
        SCOPED_TRACE(bad.toStdString());
        {
            std::lock_guard lock(baseMutex);
            base = bad;
        }
        EXPECT_EQ(outcome(scoreOnce()), "llm: decode error: bad url");
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(counts(Operation::batch).failureCount(Failure::decode), 4);

    // The base URL is read again for every request, and joined without adding a slash.
    {
        std::lock_guard lock(baseMutex);
        base = server.baseURL() + "/v";
    }
    server.route("POST", "/v" + scorePath, reply(200, R"({"data":{"content":{}}})"));
    EXPECT_EQ(outcome(scoreOnce()), "ok");
    EXPECT_EQ(server.requests("POST", "/v" + scorePath).size(), 1u);
}

TEST(PondrelLlmFailureBucketTest, EveryFailureFallsIntoItsBucket) {
    const std::vector<std::pair<std::exception_ptr, Failure>> table{
        {std::make_exception_ptr(PondrelLlmError::http(401)), Failure::auth},
        {std::make_exception_ptr(PondrelLlmError::http(403)), Failure::auth},
        {std::make_exception_ptr(PondrelLlmError::http(408)), Failure::timeout},
        {std::make_exception_ptr(PondrelLlmError::http(504)), Failure::timeout},
        {std::make_exception_ptr(PondrelLlmError::http(400)), Failure::http},
        {std::make_exception_ptr(PondrelLlmError::http(413)), Failure::http},
        {std::make_exception_ptr(PondrelLlmError::http(500)), Failure::http},
        {std::make_exception_ptr(PondrelLlmError::http(-1)), Failure::http},
        {std::make_exception_ptr(PondrelLlmError::signedOut()), Failure::auth},
        {std::make_exception_ptr(PondrelLlmError::decode("missing data")), Failure::decode},
        {std::make_exception_ptr(PondrelLlmError::empty()), Failure::decode},
        {std::make_exception_ptr(PondrelLlmTransportError(HttpResponse::TransportError::timeout, "t")),
         Failure::timeout},
        {std::make_exception_ptr(PondrelLlmTransportError(HttpResponse::TransportError::connection, "c")),
         Failure::network},
        {std::make_exception_ptr(PondrelLlmTransportError(HttpResponse::TransportError::tls, "s")),
         Failure::network},
        {std::make_exception_ptr(PondrelLlmTransportError(HttpResponse::TransportError::other, "o")),
         Failure::network},
        {std::make_exception_ptr(PondrelLlmJsonError("illegal value")), Failure::decode},
        {std::make_exception_ptr(CancellationError()), Failure::decode},
        {std::make_exception_ptr(std::runtime_error("anything")), Failure::decode},
        {std::make_exception_ptr(42), Failure::decode},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(outcome(table[i].first).toStdString());
        EXPECT_EQ(PondrelLlmClient::failureBucket(table[i].first), table[i].second) << "row " << i;
    }
    EXPECT_EQ(PondrelLlmError::http(-1).description(), "http -1");
    EXPECT_EQ(PondrelLlmError::empty().description(), "empty response");
}

TEST_F(PondrelLlmClientTest, TransportFailuresReachTheCallerAndAreCountedInTheirBuckets) {
    LoopbackServer::Reply slow = reply(200, R"({"data":{"content":{}}})");
    slow.delay = std::chrono::seconds(3);
    server.route("POST", scorePath, slow);
    const PondrelLlmClient impatient = makeClient(HttpTransport::shared(), std::chrono::milliseconds(300));
    EXPECT_EQ(outcome(failureOf([&] { impatient.scoreBatch("d", "quantitative", {}); })),
              "transport: timeout");
    EXPECT_EQ(counts(Operation::batch).failureCount(Failure::timeout), 1);

    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    {
        std::lock_guard lock(baseMutex);
        base = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    }
    EXPECT_EQ(outcome(scoreOnce()), "transport: connection");
    EXPECT_EQ(counts(Operation::batch).failureCount(Failure::network), 1);
    EXPECT_EQ(counts(Operation::batch).transportSuccesses, 0);
    EXPECT_EQ(inFlight(Operation::batch), 0);

    // An answer that is not HTTP at all counts as status -1.
    auto scripted = std::make_shared<ScriptedHttpTransport>(
        [](const HttpRequest&) { return ScriptedHttpTransport::reply(0); });
    const PondrelLlmClient odd = makeClient(scripted);
    EXPECT_EQ(outcome(failureOf([&] { odd.mentorWeakestDimension("d", "t"); })), "llm: http -1");
    EXPECT_EQ(counts(Operation::mentor).failureCount(Failure::http), 1);
    ASSERT_EQ(scripted->requests().size(), 1u);
    EXPECT_EQ(scripted->requests()[0].timeout, std::chrono::milliseconds(60'000));
}

TEST_F(PondrelLlmClientTest, DuringAnInstallReservationScoringCallsSendAndCountNothing) {
    double uptime = 1000;
    ScoringActivity::setUptimeSource([&uptime] { return uptime; });
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());

    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"batch",
         [&] {
             client.scoreBatch("d", "quantitative", {{"1", "t", "s", "x"}});
         }},
        {"mentor", [&] { client.mentorWeakestDimension("d", "t"); }},
        {"rollup", [&] { client.rollup("d", "quantitative", {}, {}, {}); }},
        {"coach",
         [&] {
             client.coachHeadline("d", std::nullopt, std::nullopt, GreetingHeadline::Mode::morning, 1,
                                  CoachingVoice::direct);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcome(failureOf(call)), "cancelled");
        EXPECT_EQ(ScoringActivity::count(), 0);
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(tokens.lookups, 0);
    EXPECT_TRUE(health.state().counts.empty());

    // Rewrites are not scoring calls: the reservation does not hold them back.
    EXPECT_EQ(outcome(failureOf([&] { client.rewrite("d", "t", "quantitative", CoachingVoice::direct); })),
              "ok");
    EXPECT_EQ(server.requests("POST", rewritePath).size(), 1u);

    uptime += 61;
    EXPECT_EQ(outcome(scoreOnce()), "ok");
    EXPECT_EQ(counts(Operation::batch).attempts, 1);
}

TEST_F(PondrelLlmClientTest, ObservedCallsCountThemselvesWhileTheyRunAndRecordTheirOutcome) {
    int activityDuringCall = -1;
    qint64 inFlightDuringCall = -1;
    server.route("POST", scorePath, [&](const LoopbackServer::Request&) {
        activityDuringCall = ScoringActivity::count();
        inFlightDuringCall = inFlight(Operation::batch);
        return reply(200, R"({"data":{"content":{"prompts":[]}}})");
    });
    const auto result = BlockingTask::run([&] {
        return client.scoreBatch("d", "quantitative",
                                 {{"1", "t", "s", "a"}, {"2", "t", "s", "b"}, {"3", "t", "s", "c"}});
    });
    EXPECT_EQ(result.content, object(R"({"prompts":[]})"));
    EXPECT_EQ(activityDuringCall, 1);
    EXPECT_EQ(inFlightDuringCall, 1);
    EXPECT_EQ(ScoringActivity::count(), 0);

    AnalysisHealthTelemetry::Counts expected;
    expected.attempts = 1;
    expected.inputs = 3;
    expected.completions = 1;
    expected.transportSuccesses = 1;
    EXPECT_EQ(counts(Operation::batch), expected);
    EXPECT_EQ(inFlight(Operation::batch), 0);
    EXPECT_EQ(health.state().lastSuccess.at(Operation::batch), fixedNow);

    // The other observed operations report under their own names and input counts; rewrites not at all.
    server.route("POST", scorePath, reply(200, R"({"data":{"content":{}}})"));
    BlockingTask::run([&] {
        client.mentorWeakestDimension("d", "t");
        client.rollup("d", "quantitative", {}, {object("{}"), object("{}")}, {object("{}")});
        client.coachHeadline("d", std::nullopt, std::nullopt, GreetingHeadline::Mode::morning, 9,
                             CoachingVoice::direct);
        client.rewrite("d", "t", "quantitative", CoachingVoice::direct);
    });
    for (const auto& [operation, inputs] : std::vector<std::pair<Operation, qint64>>{
             {Operation::mentor, 1}, {Operation::rollup, 2}, {Operation::coach, 0}}) {
        SCOPED_TRACE(AnalysisHealthTelemetry::toString(operation).toStdString());
        EXPECT_EQ(counts(operation).attempts, 1);
        EXPECT_EQ(counts(operation).inputs, inputs);
        EXPECT_EQ(counts(operation).completions, 1);
    }
    EXPECT_EQ(health.state().counts.size(), 4u);
    EXPECT_EQ(ScoringActivity::count(), 0);
}

TEST_F(PondrelLlmClientTest, FailedCallsAreCountedInTheirBucketAndPassedOnUnchanged) {
    struct Case {
        const char* name;
        LoopbackServer::Reply reply;
        QString expected;
        Failure bucket;
        qint64 transportSuccesses;
    };
    const std::vector<Case> table{
        {"server error", reply(500, R"({"data":{"content":{}}})"), "llm: http 500", Failure::http, 0},
        {"gateway time-out", reply(504, "{}"), "llm: http 504", Failure::timeout, 0},
        {"forbidden", reply(403, "{}"), "llm: http 403", Failure::auth, 0},
        {"a 2xx the decoder rejects", reply(200, R"({"data":[]})"), "llm: decode error: missing data",
         Failure::decode, 1},
        {"a 2xx that is no JSON", reply(200, "not json"), "json reader", Failure::decode, 1},
        {"a 2xx that is an array", reply(200, "[]"), "llm: decode error: non-object response",
         Failure::decode, 1},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        consent.set(true); // a new generation: fresh counters
        server.route("POST", scorePath, row.reply);
        EXPECT_EQ(outcome(scoreOnce()), row.expected);

        AnalysisHealthTelemetry::Counts expected;
        expected.attempts = 1;
        expected.inputs = 1;
        expected.transportSuccesses = row.transportSuccesses;
        expected.failures = {{row.bucket, 1}};
        EXPECT_EQ(counts(Operation::batch), expected);
        EXPECT_EQ(inFlight(Operation::batch), 0);
        EXPECT_EQ(health.state().lastSuccess.count(Operation::batch), 0u);
        EXPECT_EQ(ScoringActivity::count(), 0);
    }
}

TEST_F(PondrelLlmClientTest, ConsentWithdrawnDuringACallLeavesNoCounts) {
    server.route("POST", scorePath, [&](const LoopbackServer::Request&) {
        consent.set(false);
        return reply(200, R"({"data":{"content":{}}})");
    });
    EXPECT_EQ(outcome(scoreOnce()), "ok");
    EXPECT_TRUE(health.state().counts.empty());
    EXPECT_TRUE(health.state().inFlight.empty());
    EXPECT_EQ(ScoringActivity::count(), 0);

    // Granted again, a call counts from zero.
    consent.set(true);
    server.route("POST", scorePath, reply(200, R"({"data":{"content":{}}})"));
    EXPECT_EQ(outcome(scoreOnce()), "ok");
    EXPECT_EQ(counts(Operation::batch).attempts, 1);
    EXPECT_EQ(counts(Operation::batch).completions, 1);
}

TEST_F(PondrelLlmClientTest, OverlappingCallsAreEachInFlight) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.route("POST", scorePath, [released](const LoopbackServer::Request&) {
        released.wait();
        return reply(200, R"({"data":{"content":{}}})");
    });
    std::vector<std::future<QString>> calls;
    for (int i = 0; i < 2; ++i)
        calls.push_back(std::async(std::launch::async, [this] {
            return outcome(failureOf([this] {
                client.scoreBatch("d", "quantitative", {{"1", "t", "s", "x"}});
            }));
        }));
    // Both requests are held by the server until released, so the counts are those of two calls in flight.
    EXPECT_TRUE(server.waitForRequests(2, std::chrono::seconds(10)));
    EXPECT_EQ(inFlight(Operation::batch), 2);
    EXPECT_EQ(ScoringActivity::count(), 2);
    EXPECT_FALSE(ScoringActivity::reserveInstallIfIdle());
    release.set_value();
    for (auto& call : calls)
        EXPECT_EQ(call.get(), "ok");
    EXPECT_EQ(inFlight(Operation::batch), 0);
    EXPECT_EQ(counts(Operation::batch).completions, 2);
    EXPECT_EQ(ScoringActivity::count(), 0);
}

#ifndef QT_NO_DEBUG
TEST_F(PondrelLlmClientTest, ABlockingCallOnTheMainThreadIsAProgrammingError) {
    EXPECT_DEATH(client.rewrite("d", "t", "quantitative", CoachingVoice::direct), "main thread");
}
#endif

} // namespace
