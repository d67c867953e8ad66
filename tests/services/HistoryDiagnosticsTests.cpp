#include "HistoryFixture.h"

#include "core/AnalyticsConsent.h"

namespace {

using Request = FakePondrelService::Request;

const QString restorePath = FakePondrelService::api(QStringLiteral("/history"));

class HistoryDiagnosticsTest : public HistoryFixture {
protected:
    std::size_t inventories() { return events("history_inventory_snapshot").size(); }
    // Settles the inventory task of the attempt that just ran.
    void waitForInventory(std::size_t count) {
        ASSERT_TRUE(waitUntil([&] { return inventories() >= count; }));
        settle();
    }
};

TEST_F(HistoryDiagnosticsTest, ReportsAreAlwaysLoggedAndSentOnlyWithConsent) {
    client->diagnostic("coalesced", "debounce", {{"stage", "ignored"}, {"extra", 3}});
    auto sent = lastDiagnostic("debounce", "coalesced");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->value("extra").toInt(), 3);
    EXPECT_EQ(sent->value("account_id").toString(), service.account().id);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("history diagnostic: account_id=%1 extra=3 outcome=coalesced stage=debounce").arg(service.account().id)));

    // A caller's own account id stays; nobody signed in, none is added.
    client->diagnostic("fired", "debounce", {{"account_id", "someone-else"}});
    EXPECT_EQ(lastDiagnostic("debounce", "fired")->value("account_id").toString(), "someone-else");
    signOut();
    client->diagnostic("scheduled", "debounce");
    EXPECT_FALSE(lastDiagnostic("debounce", "scheduled")->contains("account_id"));

    // Withdrawn consent: the log line still, the event not.
    analytics.setOptedIn(false);
    const std::size_t before = events("history_sync_diagnostic").size();
    client->diagnostic("cancelled", "debounce", {{"reason_code", "termination"}});
    EXPECT_EQ(events("history_sync_diagnostic").size(), before);
    EXPECT_TRUE(logText().contains("history diagnostic: outcome=cancelled reason_code=termination stage=debounce"));

    // An observed consent of an earlier generation silences the report even once consent is back.
    const AnalyticsConsent::Snapshot withdrawn = AnalyticsConsent::snapshot();
    analytics.setOptedIn(true);
    client->diagnostic("started", "restore_down", {}, withdrawn);
    client->diagnostic("started", "session_restore", {}, AnalyticsConsent::snapshot());
    EXPECT_FALSE(lastDiagnostic("restore_down", "started"));
    EXPECT_TRUE(lastDiagnostic("session_restore", "started"));
}

TEST_F(HistoryDiagnosticsTest, AnUploadSendsOneInventoryPerFiveMinutesAccountBaseURLAndConsent) {
    scoredPrompt("2025-03-10");
    EXPECT_EQ(await(client->uploadOnce()), HistoryClient::UploadOutcome::succeeded);
    waitForInventory(1);
    const auto snapshot = events("history_inventory_snapshot").back();
    EXPECT_EQ(snapshot.value("database_open").toBool(), true);
    EXPECT_EQ(snapshot.value("database_health_status").toString(), "open");
    EXPECT_EQ(snapshot.value("local_prompt_count_bucket").toString(), "1_2");
    EXPECT_EQ(snapshot.value("attempt_id").toString(),
              QString::fromLatin1(uploads().back().header("X-Request-Id")));
    EXPECT_FALSE(logText().contains("history_inventory_snapshot")) << "the snapshot is not logged";

    advance(299);
    await(client->uploadOnce());
    settle();
    EXPECT_EQ(inventories(), 1u) << "within 300 s";

    analytics.setOptedIn(false);
    analytics.setOptedIn(true); // a new generation
    await(client->uploadOnce());
    waitForInventory(2);

    advance(300);
    await(client->uploadOnce());
    waitForInventory(3);

    // Withdrawn, nothing is sampled; the throttle is not touched either.
    analytics.setOptedIn(false);
    advance(300);
    await(client->uploadOnce());
    settle();
    analytics.setOptedIn(true);
    EXPECT_EQ(inventories(), 3u);
}

TEST_F(HistoryDiagnosticsTest, ARestoreWhoseConsentChangesMidwayStaysSilentAfterwards) {
    service.script("GET", restorePath, [this](const Request&) {
        analytics.setOptedIn(false);
        analytics.setOptedIn(true);
        return FakePondrelService::data(QJsonObject{{"days", QJsonArray{}}});
    });
    EXPECT_EQ(await(client->restoreDown(std::nullopt)), 0);
    EXPECT_EQ(diagnostics("restore_down"), QStringList{"started"});
    EXPECT_TRUE(logText().contains("history diagnostic: account_id=user-1 imported_days=0 outcome=succeeded "
                                   "server_days=0 stage=restore_down"));
    // The product event follows the consent of the moment.
    EXPECT_EQ(events("history_restored").size(), 1u);
}

} // namespace
