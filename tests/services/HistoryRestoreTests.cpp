#include "HistoryFixture.h"

#include <QJsonDocument>

namespace {

using Request = FakePondrelService::Request;
using Reply = FakePondrelService::Reply;

const QString restorePath = FakePondrelService::api(QStringLiteral("/history"));
const QString syncPath = FakePondrelService::api(QStringLiteral("/history/sync"));

QJsonObject serverDay(const QString& day, int breadth, int info, int task, int quant) {
    return QJsonObject{{"isoDate", day},
                       {"scoresJson", R"({"task_management":4})"},
                       {"focusDimension", "task_management"},
                       {"tip", "from the account"},
                       {"promptCount", breadth + info + task + quant},
                       {"breadthCount", breadth},
                       {"infoCount", info},
                       {"taskCount", task},
                       {"quantCount", quant}};
}

Reply daysReply(const QByteArray& daysJson) {
    return Reply::text(200, R"({"data":{"days":)" + daysJson + "}}");
}

class HistoryRestoreTest : public HistoryFixture {
protected:
    // Restored tiles by day and dimension: "2025-03-10 task_management x3".
    QStringList tiles() {
        return rows("SELECT substr(p.ts, 1, 10) || ' ' || d.dimension || ' x' || COUNT(*) FROM prompts p "
                    "JOIN prompt_top_dimensions d ON d.prompt_id = p.id WHERE p.source = 'synced' "
                    "GROUP BY substr(p.ts, 1, 10), d.dimension ORDER BY 1;");
    }
    QStringList analyses() { return rows("SELECT date, rubric_version, tip FROM daily_analyses ORDER BY date;"); }
};

TEST_F(HistoryRestoreTest, TheAccountsDaysMergeIntoAnEmptyOrAFilledStoreAndAgainChangeNothing) {
    service.setHistoryDays(service.account().id,
                           {serverDay("2025-03-10", 0, 0, 5, 0), serverDay("2025-03-12", 2, 1, 0, 0)});
    struct Case {
        const char* name;
        std::function<void()> before;
        QStringList tiles;
        QStringList analyses;
    };
    const std::vector<Case> table{
        {"empty store",
         [] {},
         {"2025-03-10 task_management x5", "2025-03-12 breadth_of_approach x2",
          "2025-03-12 information_management x1"},
         {"2025-03-10|synced|from the account", "2025-03-12|synced|from the account"}},
        {"a store with its own day",
         [this] {
             scoredPrompt("2025-03-10");
             scoredPrompt("2025-03-10");
             analysis("2025-03-10", QStringLiteral("task_management"), QStringLiteral("local"));
         },
         {"2025-03-10 task_management x3", "2025-03-12 breadth_of_approach x2",
          "2025-03-12 information_management x1"},
         {"2025-03-10|v0.2|local", "2025-03-12|synced|from the account"}},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        db.forgetEverything();
        row.before();
        const auto pending = db.pendingHistoryDays();

        EXPECT_EQ(await(client->restoreDown(service.account().id)), 2);
        EXPECT_EQ(tiles(), row.tiles);
        EXPECT_EQ(analyses(), row.analyses);
        EXPECT_EQ(db.pendingHistoryDays().keys(), pending.keys()) << "restored days are not sent back";
        const QStringList ids = rows("SELECT id FROM prompts ORDER BY id;");

        EXPECT_EQ(await(client->restoreDown(std::nullopt)), 2);
        EXPECT_EQ(rows("SELECT id FROM prompts ORDER BY id;"), ids) << "a second restore leaves the same rows";
        EXPECT_EQ(analyses(), row.analyses);

        const auto restored = events("history_restored");
        ASSERT_FALSE(restored.empty());
        EXPECT_EQ(restored.back().value("server_days").toInt(), 2);
        EXPECT_EQ(restored.back().value("imported_days").toInt(), 2);
        EXPECT_EQ(diagnostics("restore_down").mid(diagnostics("restore_down").size() - 2),
                  (QStringList{"started", "succeeded"}));
    }
    const auto calls = restores();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].query, "merge=1");
    EXPECT_EQ(calls[0].header("Authorization"), "Bearer " + token->toUtf8());
    EXPECT_TRUE(calls[0].body.isEmpty());
}

// Days the store leaves alone (no calendar day, counts beyond what a person can send) are not
// counted as imported; the rest of the reply still is.
TEST_F(HistoryRestoreTest, OnlyTheDaysReallyImportedAreReported) {
    const std::int64_t beyond = Database::maxRestoredPromptsPerDay + 1;
    QJsonObject tooManyPrompts = serverDay("2025-03-11", 1, 0, 0, 0);
    tooManyPrompts.insert("promptCount", static_cast<qint64>(beyond));
    service.setHistoryDays(service.account().id,
                           {serverDay("2025-03-10", 0, 0, 2, 0), serverDay("2025-02-30", 1, 0, 0, 0),
                            serverDay("2025-03-12", 0, 0, 0, static_cast<int>(beyond)), tooManyPrompts});

    EXPECT_EQ(await(client->restoreDown(std::nullopt)), 4) << "the account does hold four days";
    EXPECT_EQ(tiles(), QStringList{"2025-03-10 task_management x2"});
    EXPECT_EQ(analyses(), QStringList{"2025-03-10|synced|from the account"});
    EXPECT_TRUE(logText().contains("history restore: 4 on server, refreshed 1 local days"));
    EXPECT_TRUE(logText().contains("history import skipped a day with implausible counts: 2025-03-12"));
    const auto restored = events("history_restored");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].value("server_days").toInt(), 4);
    EXPECT_EQ(restored[0].value("imported_days").toInt(), 1);
    const auto succeeded = lastDiagnostic("restore_down", "succeeded");
    ASSERT_TRUE(succeeded);
    EXPECT_EQ(succeeded->value("imported_days").toInt(), 1);
}

TEST_F(HistoryRestoreTest, EveryFailedRestoreIsReportedByItsKindAndImportsNothing) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;
        std::optional<HttpResponse> transport;
        QString report; // "reason" or "reason status"
        bool failureEvent;
    };
    const std::vector<Case> table{
        {"unauthorised", FakePondrelService::message(401, "no"), std::nullopt, "auth 401", false},
        {"forbidden", FakePondrelService::empty(403), std::nullopt, "auth 403", false},
        {"gateway time-out", FakePondrelService::empty(504), std::nullopt, "timeout 504", false},
        {"request time-out", FakePondrelService::empty(408), std::nullopt, "timeout 408", false},
        {"server error", FakePondrelService::message(500, "boom"), std::nullopt, "http 500", false},
        {"not found", FakePondrelService::empty(404), std::nullopt, "http 404", false},
        {"an HTML page", FakePondrelService::malformed(200), std::nullopt, "decode", true},
        {"no data", Reply::text(200, R"({"days":[]})"), std::nullopt, "decode", true},
        {"days not a list", Reply::text(200, R"({"data":{"days":{}}})"), std::nullopt, "decode", true},
        {"a day without a prompt count",
         daysReply(R"([{"isoDate":"2025-03-10","scoresJson":"{}","breadthCount":1,"infoCount":0,
                        "taskCount":0,"quantCount":0}])"),
         std::nullopt, "decode", true},
        {"a count that is text",
         daysReply(R"([{"isoDate":"2025-03-10","scoresJson":"{}","promptCount":"1","breadthCount":1,
                        "infoCount":0,"taskCount":0,"quantCount":0}])"),
         std::nullopt, "decode", true},
        {"a count that is no whole number",
         daysReply(R"([{"isoDate":"2025-03-10","scoresJson":"{}","promptCount":1.5,"breadthCount":1,
                        "infoCount":0,"taskCount":0,"quantCount":0}])"),
         std::nullopt, "decode", true},
        {"scores as an object",
         daysReply(R"([{"isoDate":"2025-03-10","scoresJson":{},"promptCount":1,"breadthCount":1,
                        "infoCount":0,"taskCount":0,"quantCount":0}])"),
         std::nullopt, "decode", true},
        {"a tip that is a number",
         daysReply(R"([{"isoDate":"2025-03-10","scoresJson":"{}","tip":3,"promptCount":1,"breadthCount":1,
                        "infoCount":0,"taskCount":0,"quantCount":0}])"),
         std::nullopt, "decode", true},
        {"timed out", std::nullopt, ScriptedHttpTransport::failure(HttpResponse::TransportError::timeout), "timeout",
         true},
        {"no connection", std::nullopt, ScriptedHttpTransport::failure(HttpResponse::TransportError::connection),
         "network", true},
        {"not http", std::nullopt, ScriptedHttpTransport::reply(0), "non_http", false},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        const std::size_t failedBefore = events("history_sync_failed").size();
        if (row.reply) {
            overrideSend({});
            service.script("GET", restorePath, *row.reply);
        } else {
            const HttpResponse response = *row.transport;
            overrideSend([response](const HttpRequest&) { return response; });
        }

        EXPECT_EQ(await(client->restoreDown(std::nullopt)), std::nullopt);

        const auto failed = lastDiagnostic("restore_down", "failed");
        ASSERT_TRUE(failed);
        QString report = failed->value("reason_code").toString();
        if (failed->contains("http_status"))
            report += ' ' + failed->value("http_status").toString();
        EXPECT_EQ(report, row.report);
        const auto tracked = events("history_sync_failed");
        ASSERT_EQ(tracked.size(), failedBefore + (row.failureEvent ? 1 : 0));
        if (row.failureEvent) {
            EXPECT_EQ(tracked.back().value("stage").toString(), "restore_down");
            EXPECT_EQ(tracked.back().value("reason_code").toString(), "network") << "whatever the report says";
            EXPECT_TRUE(logText().contains("history restore failed: "));
        }
        EXPECT_EQ(rows("SELECT COUNT(*) FROM prompts;"), QStringList{"0"});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM daily_analyses;"), QStringList{"0"});
    }
    EXPECT_TRUE(events("history_restored").empty());
}

TEST_F(HistoryRestoreTest, OptionalTextsMayBeMissingOrNull) {
    service.script("GET", restorePath,
                   daysReply(R"([{"isoDate":"2025-03-10","scoresJson":"{}","focusDimension":null,"tip":null,
                                  "promptCount":1,"breadthCount":1,"infoCount":0,"taskCount":0,"quantCount":0,
                                  "unknown":true},
                                 {"isoDate":"2025-03-11","scoresJson":"{}","promptCount":1,"breadthCount":0,
                                  "infoCount":1,"taskCount":0,"quantCount":0}])"));
    EXPECT_EQ(await(client->restoreDown(std::nullopt)), 2);
    EXPECT_EQ(rows("SELECT date, focus_dimension, tip FROM daily_analyses ORDER BY date;"),
              (QStringList{"2025-03-10|NULL|NULL", "2025-03-11|NULL|NULL"}));

    service.script("GET", restorePath, daysReply("[]"));
    EXPECT_EQ(await(client->restoreDown(std::nullopt)), 0);
    const auto succeeded = lastDiagnostic("restore_down", "succeeded");
    EXPECT_EQ(succeeded->value("server_days").toInt(), 0);
    EXPECT_EQ(succeeded->value("imported_days").toInt(), 0);
}

TEST_F(HistoryRestoreTest, TheAccountIsCheckedBeforeTheRequestAndAgainAfterIt) {
    service.setHistoryDays(service.account().id, {serverDay("2025-03-10", 0, 0, 2, 0)});
    addSecondAccount();
    struct Case {
        const char* name;
        std::function<void()> before;
        std::optional<QString> expected;
        std::function<void()> duringRequest;
        QString report;
    };
    const std::vector<Case> table{
        {"another account than expected", [] {}, QStringLiteral("user-2"), {}, "skipped/account_missing_or_changed"},
        {"nobody signed in", [this] { signOut(); }, std::nullopt, {}, "skipped/no_access_token"},
        {"signed out during the request", [] {}, std::nullopt, [this] { signOut(); }, "skipped/account_changed"},
        {"another account during the request", [] {}, std::nullopt, [this] { signIn("user-2"); },
         "skipped/account_changed"},
        {"another base URL during the request", [] {}, std::nullopt,
         [this] { setEnvironment(service.baseURL() + "/"); }, "skipped/environment_changed"},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        signIn(service.account().id);
        setEnvironment(service.baseURL());
        row.before();
        service.clearCalls();
        service.restore("GET", restorePath);
        if (row.duringRequest) {
            const auto during = row.duringRequest;
            service.script("GET", restorePath, [this, during](const Request&) {
                during();
                return FakePondrelService::data(QJsonObject{{"days", QJsonArray{serverDay("2025-03-10", 0, 0, 2, 0)}}});
            });
        }

        EXPECT_EQ(await(client->restoreDown(row.expected)), std::nullopt);
        EXPECT_EQ(diagnostics("restore_down").last(), row.report);
        EXPECT_EQ(restores().size(), row.duringRequest ? 1u : 0u);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM prompts;"), QStringList{"0"}) << "nothing imported";
    }
}

TEST_F(HistoryRestoreTest, RestoreThenSyncUploadsWhateverTheRestoreGave) {
    scoredPrompt("2025-03-10");
    client->syncUp();
    ASSERT_TRUE(client->hasPendingSync());
    service.script("GET", restorePath, FakePondrelService::message(500, "down"));

    client->restoreThenSync();
    EXPECT_FALSE(client->hasPendingSync());
    EXPECT_EQ(diagnostics("debounce").last(), "cancelled/restore_then_sync");
    ASSERT_TRUE(waitUntil([&] { return db.pendingHistoryDays().isEmpty() && !client->isSyncInFlight(); }));
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(restores().size(), 2u) << "the failed restore, then the read-back after the upload";
    EXPECT_EQ(diagnostics("restore_down").first(), "started");
    EXPECT_TRUE(diagnostics("restore_down").contains("failed/http"));
}

// A reinstall: the account's days come back into a new, empty store.
TEST_F(HistoryRestoreTest, DaysUploadedFromOneStoreComeBackIntoAFreshOne) {
    scoredPrompt("2025-03-10", QStringLiteral("quantitative"));
    scoredPrompt("2025-03-10", QStringLiteral("quantitative"));
    scoredPrompt("2025-03-11", QStringLiteral("information_management"));
    analysis("2025-03-11", QStringLiteral("information_management"), QStringLiteral("well done"));
    EXPECT_EQ(await(client->uploadOnce()), HistoryClient::UploadOutcome::succeeded);

    client.reset();
    db.close();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(root.path() + "/store.db" + suffix);
    db.open();
    defaults.removePersistentDomain();
    makeClient();

    EXPECT_EQ(await(client->restoreDown(std::nullopt)), 2);
    EXPECT_EQ(tiles(), (QStringList{"2025-03-10 quantitative x2", "2025-03-11 information_management x1"}));
    EXPECT_EQ(analyses(), (QStringList{"2025-03-10|synced|NULL", "2025-03-11|synced|well done"}));
}

} // namespace
