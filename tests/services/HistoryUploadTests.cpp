#include "HistoryFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <future>
#include <thread>

namespace {

using Request = FakePondrelService::Request;
using Reply = FakePondrelService::Reply;

const QString syncPath = FakePondrelService::api(QStringLiteral("/history/sync"));

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

class HistoryUploadTest : public HistoryFixture {};

TEST_F(HistoryUploadTest, PendingDaysGoUpOnceAreAcknowledgedAndTheAccountIsReadBack) {
    scoredPrompt("2025-03-10");
    analysis("2025-03-10", QStringLiteral("task_management"), QStringLiteral("keep going"));
    scoredPrompt("2025-03-12", QStringLiteral("breadth_of_approach"));
    ASSERT_EQ(db.pendingHistoryDays().size(), 2);
    advance(60); // the analysis is older than the attempt: once sent, it is not sent again
    const QDateTime start = clock();
    // The clock moves on while the request is under way: the cursor keeps the attempt's start.
    service.script("POST", syncPath, [this](const Request&) {
        advance(30);
        return FakePondrelService::data(QJsonObject{});
    });

    await(client->pushAll());

    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    const Request& upload = sent[0];
    EXPECT_EQ(upload.header("Content-Type"), "application/json");
    EXPECT_EQ(upload.header("Authorization"), "Bearer " + token->toUtf8());
    const QByteArray requestId = upload.header("X-Request-Id");
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(requestId))
                    .hasMatch())
        << requestId.toStdString();
    EXPECT_EQ(upload.json().object(), json(R"({"surface":"desktop","days":[
        {"isoDate":"2025-03-10","scoresJson":"{\"task_management\":3}","promptCount":1,"breadthCount":0,
         "infoCount":0,"taskCount":1,"quantCount":0,"focusDimension":"task_management","tip":"keep going"},
        {"isoDate":"2025-03-12","scoresJson":"{}","promptCount":1,"breadthCount":1,"infoCount":0,"taskCount":0,
         "quantCount":0}]})"));

    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
    EXPECT_EQ(cursor(service.account().id), Iso8601::velmor().string(start));
    EXPECT_EQ(client->lastUploadAt(), start.addSecs(30));
    ASSERT_EQ(restores().size(), 1u) << "a successful upload reads the account's history back";
    EXPECT_EQ(restores()[0].query, "merge=1");

    const auto synced = events(QStringLiteral("history_synced"));
    ASSERT_EQ(synced.size(), 1u);
    EXPECT_EQ(synced[0].value("days_synced").toInt(), 2);
    EXPECT_EQ(synced[0].value("account_id").toString(), service.account().id);
    EXPECT_EQ(synced[0].value("attempt_id").toByteArray(), requestId);
    EXPECT_EQ(diagnostics("sync_up"), (QStringList{"started", "prepared", "succeeded"}));
    const auto prepared = lastDiagnostic("sync_up", "prepared");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->value("eligible_days").toInt(), 2);
    EXPECT_EQ(prepared->value("prompt_count").toInt(), 2);
    EXPECT_EQ(prepared->value("has_cursor").toBool(), false);
    EXPECT_TRUE(logText().contains("history sync-up: HTTP 200 (2 days)"));

    // Nothing changed since: nothing goes up, the account is still read back, the cursor stays.
    EXPECT_EQ(await(client->uploadOnce()), Outcome::succeeded);
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(restores().size(), 2u);
    EXPECT_EQ(cursor(service.account().id), Iso8601::velmor().string(start));
    EXPECT_EQ(diagnostics("sync_up").mid(3), (QStringList{"started", "prepared", "skipped/no_eligible_days"}));

    // A new score goes up alone, with today's days, and the account keeps it.
    service.restore("POST", syncPath);
    scoredPrompt("2025-03-11");
    EXPECT_EQ(await(client->uploadOnce()), Outcome::succeeded);
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(sentDays(uploads()[1]), QStringList{"2025-03-11"});
    ASSERT_EQ(service.historyDays(service.account().id).size(), 1);
    EXPECT_EQ(service.historyDays(service.account().id)[0].value("isoDate").toString(), "2025-03-11");
}

// A refused or failed upload keeps every day pending and the cursor unset; only the failures a
// later attempt may cure are retried.
TEST_F(HistoryUploadTest, FailedUploadsKeepTheirDaysPendingAndOnlyTransientOnesAreRetried) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;             // from the fake service
        std::optional<HttpResponse> transport;  // or straight from the transport
        Outcome outcome;
        QString reason;
        int status; // 0: a transport failure
    };
    const std::vector<Case> table{
        {"server error", FakePondrelService::message(500, "boom"), std::nullopt, Outcome::retryable, "http", 500},
        {"unavailable", FakePondrelService::empty(503), std::nullopt, Outcome::retryable, "http", 503},
        {"request time-out", FakePondrelService::empty(408), std::nullopt, Outcome::retryable, "http", 408},
        {"too many requests", FakePondrelService::empty(429), std::nullopt, Outcome::retryable, "http", 429},
        {"unauthorised", FakePondrelService::message(401, "no"), std::nullopt, Outcome::skipped, "http", 401},
        {"forbidden", FakePondrelService::empty(403), std::nullopt, Outcome::skipped, "http", 403},
        {"bad request", FakePondrelService::empty(400), std::nullopt, Outcome::skipped, "http", 400},
        {"not found", FakePondrelService::empty(404), std::nullopt, Outcome::skipped, "http", 404},
        {"not http", std::nullopt, ScriptedHttpTransport::reply(0), Outcome::retryable, "http", -1},
        {"timed out", std::nullopt, ScriptedHttpTransport::failure(HttpResponse::TransportError::timeout),
         Outcome::retryable, "network", 0},
        {"no connection", std::nullopt, ScriptedHttpTransport::failure(HttpResponse::TransportError::connection),
         Outcome::retryable, "network", 0},
    };
    scoredPrompt("2025-03-10");
    const auto pending = db.pendingHistoryDays();
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        makeClient();
        scheduler->entries.clear();
        const std::size_t failedBefore = events("history_sync_failed").size();
        if (row.reply) {
            overrideSend({});
            service.script("POST", syncPath, *row.reply);
        } else {
            const HttpResponse response = *row.transport;
            overrideSend([response](const HttpRequest&) { return response; });
        }
        const std::size_t restoresBefore = restores().size();

        await(client->pushAll());

        EXPECT_EQ(db.pendingHistoryDays(), pending);
        EXPECT_FALSE(cursor(service.account().id));
        EXPECT_FALSE(client->lastUploadAt());
        EXPECT_EQ(restores().size(), restoresBefore) << "no read-back after a failure";
        const auto failed = lastDiagnostic("sync_up", "failed");
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->value("reason_code").toString(), row.reason);
        const auto tracked = events("history_sync_failed");
        ASSERT_EQ(tracked.size(), failedBefore + 1);
        EXPECT_EQ(tracked.back().value("stage").toString(), "sync_up");
        if (row.status == 0) {
            EXPECT_EQ(tracked.back().value("reason_code").toString(), "network");
            EXPECT_TRUE(logText().contains("history sync-up failed: "));
        } else {
            EXPECT_EQ(tracked.back().value("http_status").toInt(), row.status);
            EXPECT_EQ(failed->value("http_status").toInt(), row.status);
            EXPECT_TRUE(logText().contains(QStringLiteral("history sync-up: HTTP %1 (1 days)").arg(row.status)));
        }
        if (row.outcome == Outcome::retryable) {
            EXPECT_EQ(scheduler->liveDelays(), std::vector<double>{60}) << "retried after 60 s";
        } else {
            EXPECT_EQ(scheduler->liveCount(), 0u) << "not retried";
        }
    }
    EXPECT_EQ(tokenLookups, static_cast<int>(table.size())) << "no forced token refresh";
}

TEST_F(HistoryUploadTest, RetriesClimbTheLadderAndASuccessPutsItBack) {
    scoredPrompt("2025-03-10");
    service.script("POST", syncPath, FakePondrelService::empty(503));
    await(client->pushAll());
    std::vector<double> delays;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(scheduler->liveCount(), 1u);
        delays.push_back(scheduler->liveDelays()[0]);
        const std::size_t attempts = uploads().size();
        scheduler->fireNext();
        ASSERT_TRUE(waitUntil([&] { return uploads().size() > attempts && scheduler->liveCount() == 1; }));
    }
    EXPECT_EQ(delays, (std::vector<double>{60, 120, 240, 480, 900, 900}));
    EXPECT_EQ(diagnostics("debounce").count("scheduled/retry"), 7);

    service.restore("POST", syncPath);
    scheduler->fireNext();
    ASSERT_TRUE(waitUntil([&] { return client->retryDelay() == 60 && !client->isSyncInFlight(); }));
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());

    scoredPrompt("2025-03-11");
    service.script("POST", syncPath, FakePondrelService::empty(503));
    await(client->pushAll());
    EXPECT_EQ(scheduler->liveDelays(), std::vector<double>{60});

    // Signed out, an attempt without a token is retryable, but nothing is scheduled for it.
    client->cancelPendingSync("termination");
    signOut();
    await(client->pushAll());
    EXPECT_EQ(diagnostics("sync_up").last(), "skipped/no_access_token");
    EXPECT_EQ(scheduler->liveCount(), 0u);
}

TEST_F(HistoryUploadTest, AnAccountOrBaseURLThatChangesBeforeTheReplyAcknowledgesNothing) {
    addSecondAccount();
    struct Case {
        const char* name;
        std::function<void()> change;
        QString reason;
    };
    const std::vector<Case> table{
        {"signed out", [this] { signOut(); }, "account_changed"},
        {"another account", [this] { signIn("user-2"); }, "account_changed"},
        {"another base URL", [this] { setEnvironment(service.baseURL() + "/"); }, "environment_changed"},
    };
    scoredPrompt("2025-03-10");
    const auto pending = db.pendingHistoryDays();
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        signIn(service.account().id);
        setEnvironment(service.baseURL());
        makeClient();
        scheduler->entries.clear();
        service.script("POST", syncPath, [&row](const Request&) {
            row.change();
            return FakePondrelService::data(QJsonObject{});
        });
        const std::size_t restoresBefore = restores().size();

        EXPECT_EQ(await(client->uploadOnce()), Outcome::skipped);
        EXPECT_EQ(db.pendingHistoryDays(), pending);
        EXPECT_FALSE(cursor(service.account().id));
        EXPECT_EQ(restores().size(), restoresBefore);
        const auto failed = lastDiagnostic("sync_up", "failed");
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->value("reason_code").toString(), row.reason);
        EXPECT_EQ(failed->value("http_status").toInt(), 200);
        EXPECT_EQ(failed->value("account_id").toString(), service.account().id) << "the attempt's account";
    }
}

TEST_F(HistoryUploadTest, MoreThanAThousandDaysGoInChunksUnderOneRequestId) {
    // 1,001 scored days, each pending, written in one go beside the store.
    StoreFixtures::RawDb raw(root.path() + "/store.db", QString::fromLatin1(Database::testKey));
    ASSERT_TRUE(raw.exec("BEGIN;"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                         "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                         "SELECT strftime('%Y-%m-%dT12:00:00.000Z', '2022-01-01', '+' || i || ' days'), "
                         "'com.openai.chat', 'p', 'p', 1, 'none' FROM n;"
                         "INSERT INTO prompt_top_dimensions (prompt_id, dimension) SELECT id, 'quantitative' FROM prompts;"
                         "INSERT INTO history_sync_state (key, value) SELECT 'dirty:' || substr(ts, 1, 10), 'T' FROM prompts;"
                         "COMMIT;"));
    ASSERT_EQ(db.pendingHistoryDays().size(), 1001);

    // The second request fails: nothing is acknowledged, though the first chunk was accepted.
    service.scriptSequence("POST", syncPath, {FakePondrelService::data(QJsonObject{}), FakePondrelService::empty(503)});
    EXPECT_EQ(await(client->uploadOnce()), Outcome::retryable);
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(sentDays(uploads()[0]).size(), 1000);
    EXPECT_EQ(sentDays(uploads()[1]), QStringList{"2024-09-27"});
    EXPECT_EQ(db.pendingHistoryDays().size(), 1001);
    EXPECT_FALSE(cursor(service.account().id));

    service.clearCalls();
    service.restore("POST", syncPath);
    EXPECT_EQ(await(client->uploadOnce()), Outcome::succeeded);
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sentDays(sent[0]).size(), 1000);
    EXPECT_EQ(sentDays(sent[0]).first(), "2022-01-01");
    EXPECT_EQ(sentDays(sent[1]), QStringList{"2024-09-27"});
    EXPECT_EQ(sent[0].header("X-Request-Id"), sent[1].header("X-Request-Id"));
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
    EXPECT_EQ(events("history_synced").back().value("days_synced").toInt(), 1001);
    EXPECT_EQ(service.historyDays(service.account().id).size(), 1001);
}

TEST_F(HistoryUploadTest, ASecondAccountOnTheSameStoreIsKeptOutAndTheFirstKeepsItsData) {
    scoredPrompt("2025-03-10");
    EXPECT_EQ(await(client->uploadOnce()), Outcome::succeeded);
    const QList<QJsonObject> firstOnServer = service.historyDays(service.account().id);
    const std::optional<QString> firstCursor = cursor(service.account().id);
    ASSERT_EQ(firstOnServer.size(), 1);

    scoredPrompt("2025-03-11"); // pending, and it stays so
    const auto pending = db.pendingHistoryDays();
    addSecondAccount();
    service.setHistoryDays("user-2", {json(R"({"isoDate":"2025-03-09","scoresJson":"{}","promptCount":4,
        "breadthCount":4,"infoCount":0,"taskCount":0,"quantCount":0})")});
    service.clearCalls();
    signIn("user-2");
    const QStringList promptsBefore = rows("SELECT id, ts, source FROM prompts ORDER BY id;");

    for (int attempt = 0; attempt < 2; ++attempt) {
        await(client->pushAll());
        EXPECT_EQ(diagnostics("sync_up").last(), "skipped/owner_mismatch");
    }
    EXPECT_EQ(await(client->restoreDown(std::nullopt)), std::nullopt);
    EXPECT_EQ(diagnostics("restore_down").last(), "skipped/owner_mismatch");

    EXPECT_TRUE(service.allCalls().empty()) << "nothing is sent for the second account";
    EXPECT_EQ(scheduler->liveCount(), 0u) << "and nothing is retried";
    EXPECT_EQ(db.pendingHistoryDays(), pending);
    EXPECT_EQ(rows("SELECT id, ts, source FROM prompts ORDER BY id;"), promptsBefore);
    EXPECT_FALSE(cursor("user-2"));
    EXPECT_EQ(cursor(service.account().id), firstCursor);
    EXPECT_EQ(service.historyDays(service.account().id), firstOnServer);

    // The base URL is part of the claim: the first account at another server is kept out as well.
    signIn(service.account().id);
    setEnvironment(service.baseURL() + "/v2");
    await(client->pushAll());
    EXPECT_EQ(diagnostics("sync_up").last(), "skipped/owner_mismatch");
    EXPECT_TRUE(service.allCalls().empty());
}

TEST_F(HistoryUploadTest, LocalChangesAreDebouncedFortyFiveSecondsAfterAnUpload) {
    scoredPrompt("2025-03-10");
    client->syncUp();
    client->syncUp();
    client->syncUp();
    EXPECT_EQ(scheduler->liveDelays(), std::vector<double>{0}) << "the first change goes out at once";
    EXPECT_EQ(diagnostics("debounce"), (QStringList{"scheduled/local_change", "coalesced", "coalesced"}));
    const auto scheduled = lastDiagnostic("debounce", "scheduled");
    EXPECT_EQ(scheduled->value("delay_seconds").toDouble(), 0.0);

    scheduler->fireNext();
    ASSERT_TRUE(waitUntil([&] { return client->lastUploadAt().has_value() && !client->isSyncInFlight(); }));
    EXPECT_EQ(uploads().size(), 1u) << "three changes, one upload";
    EXPECT_EQ(diagnostics("debounce").last(), "fired");

    const QDateTime uploaded = *client->lastUploadAt();
    const std::vector<std::pair<qint64, double>> table{{10, 35}, {50, 0}, {0, 45}, {-5, 45}};
    for (const auto& [after, delay] : table) {
        SCOPED_TRACE(after);
        setClock(uploaded.addSecs(after));
        client->syncUp();
        EXPECT_EQ(scheduler->liveDelays(), std::vector<double>{delay});
        client->cancelPendingSync("restore_then_sync");
        EXPECT_EQ(diagnostics("debounce").last(), "cancelled/restore_then_sync");
    }

    // The analysis stores its scores on workers: a call from there is carried to the main thread.
    setClock(uploaded.addSecs(100));
    std::thread([this] { client->syncUp(); }).join();
    EXPECT_EQ(scheduler->liveCount(), 0u);
    ASSERT_TRUE(waitUntil([&] { return scheduler->liveCount() == 1; }));
    EXPECT_TRUE(client->hasPendingSync());
}

TEST_F(HistoryUploadTest, AnUploadAskedForWhileOneRunsDefersAndFollowsAtOnce) {
    scoredPrompt("2025-03-10");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    service.script("POST", syncPath, [released](const Request&) {
        released.wait();
        return FakePondrelService::data(QJsonObject{});
    });

    QFuture<void> first = client->pushAll();
    ASSERT_TRUE(waitUntil([&] { return client->isSyncInFlight() && uploads().size() == 1; }));
    scoredPrompt("2025-03-11"); // a change while the first upload runs
    EXPECT_EQ(await(client->uploadOnce()), Outcome::deferred);
    EXPECT_EQ(diagnostics("sync_up").last(), "deferred/in_flight");

    service.restore("POST", syncPath);
    release.set_value();
    await(first);
    ASSERT_TRUE(waitUntil([&] { return uploads().size() == 2 && !client->isSyncInFlight(); }));
    EXPECT_EQ(sentDays(uploads()[1]), QStringList{"2025-03-11"}) << "the follow-up sends the new change";
    ASSERT_TRUE(waitUntil([&] { return db.pendingHistoryDays().isEmpty(); }));
    EXPECT_EQ(scheduler->liveCount(), 0u) << "the follow-up is not debounced";
}

TEST_F(HistoryUploadTest, ADayScoredAgainDuringItsUploadStaysPending) {
    scoredPrompt("2025-03-10");
    service.script("POST", syncPath, [this](const Request&) {
        scoredPrompt("2025-03-10"); // a new change token for the day being sent
        return FakePondrelService::data(QJsonObject{});
    });
    EXPECT_EQ(await(client->uploadOnce()), Outcome::succeeded);
    EXPECT_EQ(db.pendingHistoryDays().keys(), QStringList{"2025-03-10"});
}

TEST_F(HistoryUploadTest, TheFlushAtQuitUploadsOnlyWhatIsPendingAndEndsAllScheduling) {
    // A cursor and nothing pending: nothing to do.
    scoredPrompt("2025-03-10");
    EXPECT_EQ(await(client->uploadOnce()), Outcome::succeeded);
    service.clearCalls();
    await(client->flushForTermination());
    EXPECT_TRUE(service.allCalls().empty());
    EXPECT_TRUE(client->isTerminating());
    client->syncUp();
    EXPECT_EQ(scheduler->liveCount(), 0u) << "nothing is scheduled after the flush";

    // A scheduled upload and no cursor, but no day to send: cancelled, and nothing uploaded.
    db.forgetEverything();
    defaults.removePersistentDomain();
    makeClient();
    client->syncUp();
    ASSERT_EQ(scheduler->liveCount(), 1u);
    await(client->flushForTermination());
    EXPECT_EQ(diagnostics("debounce").last(), "cancelled/termination_flush");
    EXPECT_EQ(scheduler->liveCount(), 0u);
    EXPECT_TRUE(service.allCalls().empty());

    // An attempt under way: the flush waits for it in 20 ms steps, then uploads without a read-back.
    makeClient();
    scoredPrompt("2025-03-11");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    service.script("POST", syncPath, [released](const Request&) {
        released.wait();
        return FakePondrelService::data(QJsonObject{});
    });
    QFuture<void> running = client->pushAll();
    ASSERT_TRUE(waitUntil([&] { return uploads().size() == 1; }));
    scoredPrompt("2025-03-12");
    QFuture<void> flush = client->flushForTermination();
    EXPECT_EQ(scheduler->liveDelays(), std::vector<double>{0.02});
    service.restore("POST", syncPath);
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return running.isFinished(); }));
    while (!flush.isFinished()) {
        ASSERT_TRUE(waitUntil([&] { return scheduler->liveCount() > 0 || flush.isFinished(); }));
        if (!flush.isFinished()) {
            EXPECT_EQ(scheduler->liveDelays(), std::vector<double>{0.02});
            scheduler->fireNext();
        }
    }
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(sentDays(uploads()[1]), QStringList{"2025-03-12"}) << "the day changed while the first upload ran";
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
    EXPECT_TRUE(restores().empty()) << "no read-back once the flush has begun";
}

TEST_F(HistoryUploadTest, TheTerminationRecordReportsThePendingStateAndCancels) {
    scoredPrompt("2025-03-10");
    client->syncUp();
    client->recordTermination();
    const auto report = lastDiagnostic("lifecycle", "terminating");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->value("pending_sync").toBool(), true);
    EXPECT_EQ(report->value("sync_in_flight").toBool(), false);
    EXPECT_EQ(report->value("pending_days").toInt(), 1);
    EXPECT_EQ(diagnostics("debounce").last(), "cancelled/termination");
    EXPECT_EQ(scheduler->liveCount(), 0u);
    EXPECT_FALSE(client->isTerminating());
}

TEST_F(HistoryUploadTest, AnAddressThatIsNoURLIsSkipped) {
    scoredPrompt("2025-03-10");
    setEnvironment("not a url");
    EXPECT_EQ(await(client->uploadOnce()), Outcome::skipped);
    EXPECT_EQ(diagnostics("sync_up").last(), "skipped/invalid_url");
    EXPECT_FALSE(client->isSyncInFlight());
    db.close();
    setEnvironment(service.baseURL());
    EXPECT_EQ(await(client->uploadOnce()), Outcome::retryable);
    EXPECT_EQ(diagnostics("sync_up").last(), "skipped/database_unavailable");
    signOut();
    signIn(service.account().id);
    {
        std::lock_guard lock(mutex);
        account.reset();
    }
    EXPECT_EQ(await(client->uploadOnce()), Outcome::skipped);
    EXPECT_EQ(diagnostics("sync_up").last(), "skipped/no_account");
    EXPECT_TRUE(service.allCalls().empty());
}

} // namespace

namespace {

// The analysis may be the first to ask for the shared client, from one of its workers.
TEST_F(HistoryUploadTest, AClientMadeOnAWorkerStillWorksFromTheMainThread) {
    client.reset();
    std::thread([this] { client = std::make_unique<HistoryClient>(dependencies()); }).join();
    EXPECT_EQ(client->thread(), QCoreApplication::instance()->thread());
    scoredPrompt("2025-03-10");
    client->syncUp();
    ASSERT_EQ(scheduler->liveCount(), 1u);
    scheduler->fireNext();
    ASSERT_TRUE(waitUntil([&] { return db.pendingHistoryDays().isEmpty() && !client->isSyncInFlight(); }));
    EXPECT_EQ(uploads().size(), 1u);

    // The production scheduler: a single-shot timer on the main thread fires the debounced upload.
    HistoryClient::Dependencies timed = dependencies();
    timed.scheduler.reset();
    client = std::make_unique<HistoryClient>(timed);
    scoredPrompt("2025-03-11");
    client->syncUp();
    EXPECT_TRUE(client->hasPendingSync());
    ASSERT_TRUE(waitUntil([&] { return db.pendingHistoryDays().isEmpty() && !client->isSyncInFlight(); }));
    EXPECT_FALSE(client->hasPendingSync());
    EXPECT_EQ(uploads().size(), 2u);
}

} // namespace
