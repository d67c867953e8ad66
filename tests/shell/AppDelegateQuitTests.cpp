// The quit against the fake account service: what is pending goes up before the quit is confirmed,
// and the confirmation comes at 5 s at the latest, exactly once.
#include "AppDelegateHarness.h"
#include "services/HistoryFixture.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QPromise>

namespace {

class AppDelegateQuit : public HistoryFixture {
protected:
    AppDelegateQuit() {
        h_.history = client.get();
        h_.database.close();
        h_.temporaryFolder = temp_.path();
        // Nobody signed in at the delegate: the launch starts no restore of its own.
        h_.signedIn = false;
        h_.defaults.set("onboarding.completed", true);
        h_.delegate = std::make_unique<AppDelegate>(dependencies());
        h_.delegate->applicationDidFinishLaunching();
        harness::pump();
        h_.trace.steps.clear();
    }
    ~AppDelegateQuit() override { h_.delegate.reset(); }

    AppDelegate::Dependencies dependencies() {
        AppDelegate::Dependencies d = h_.dependencies();
        d.database = &db;
        d.openStore = [] {};
        d.exitEventLoop = [this] {
            ++confirmations;
            uploadsAtConfirmation = static_cast<int>(uploads().size());
            h_.trace.add("exit");
        };
        return d;
    }
    AppDelegate& delegate() { return *h_.delegate; }
    void markSynced() { defaults.set(cursorKey(service.account().id), "2025-03-13T10:00:00.000Z"); }

    QTemporaryDir temp_;
    harness::Harness h_{root.path()};
    int confirmations = 0;
    int uploadsAtConfirmation = -1;
};

TEST_F(AppDelegateQuit, PendingDayIsUploadedBeforeTheQuitIsConfirmed) {
    markSynced();
    scoredPrompt("2025-03-14");
    EXPECT_EQ(delegate().applicationShouldTerminate(), AppDelegate::TerminateReply::terminateLater);
    ASSERT_TRUE(waitUntil([&] { return confirmations == 1; }));
    EXPECT_EQ(uploadsAtConfirmation, 1);
    EXPECT_EQ(sentDays(uploads().front()), QStringList{"2025-03-14"});
    EXPECT_FALSE(db.isOpen()) << "the termination closes the store";
    db.open();
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
    EXPECT_TRUE(logText().contains("applicationWillTerminate"));
    EXPECT_EQ(lastDiagnostic("lifecycle", "terminating").has_value(), true);
}

TEST_F(AppDelegateQuit, NothingPendingConfirmsAtOnceWithoutNetwork) {
    markSynced();
    delegate().applicationShouldTerminate();
    settle();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(uploads().size(), 0u);
    EXPECT_TRUE(client->isTerminating());
}

TEST_F(AppDelegateQuit, UploadInFlightIsAwaitedInTwentyMillisecondSteps) {
    markSynced();
    scoredPrompt("2025-03-14");
    service.script("POST", FakePondrelService::api("/history/sync"),
                   FakePondrelService::delayed(FakePondrelService::data(QJsonObject{{"accepted", 1}}),
                                               std::chrono::milliseconds(300)));
    QFuture<void> running = client->pushAll();
    ASSERT_TRUE(waitUntil([&] { return client->isSyncInFlight(); }));
    delegate().applicationShouldTerminate();
    settle(20);
    EXPECT_EQ(confirmations, 0);
    const std::vector<double> waits = scheduler->liveDelays();
    ASSERT_FALSE(waits.empty());
    EXPECT_DOUBLE_EQ(waits.back(), 0.02);
    ASSERT_TRUE(waitUntil([&] { return running.isFinished(); }));
    service.restore("POST", FakePondrelService::api("/history/sync"));
    scoredPrompt("2025-03-13"); // a day that became pending meanwhile goes up with the flush
    while (confirmations == 0 && scheduler->fireNext())
        settle(5);
    ASSERT_TRUE(waitUntil([&] { return confirmations == 1; }));
    EXPECT_EQ(uploads().size(), 2u);
    db.open();
    EXPECT_TRUE(db.pendingHistoryDays().isEmpty());
}

TEST_F(AppDelegateQuit, SlowReplyIsCutOffAtFiveSecondsAndTheDaysStayPending) {
    markSynced();
    scoredPrompt("2025-03-14");
    service.script("POST", FakePondrelService::api("/history/sync"),
                   FakePondrelService::delayed(FakePondrelService::data(QJsonObject{}), std::chrono::milliseconds(1500)));
    delegate().applicationShouldTerminate();
    ASSERT_TRUE(waitUntil([&] { return uploads().size() == 1; }));
    h_.clock->advance(4.9);
    settle(5);
    EXPECT_EQ(confirmations, 0);
    h_.clock->advance(0.1);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(waitUntil([&] { return !client->isSyncInFlight(); }));
    db.open();
    EXPECT_EQ(db.pendingHistoryDays().size(), 1);
    settle(20);
    EXPECT_EQ(confirmations, 1) << "the late upload confirms nothing more";
}

TEST_F(AppDelegateQuit, TwoRequestsStopOnceAndConfirmOnce) {
    markSynced();
    delegate().startCaptureAndPopover(); // refused: nobody signed in
    h_.signedIn = true;
    NotificationCenter::shared().post(desktopAuthStateChanged);
    harness::pump();
    ASSERT_TRUE(delegate().isCaptureRunning());
    h_.trace.steps.clear();
    EXPECT_EQ(delegate().applicationShouldTerminate(), AppDelegate::TerminateReply::terminateLater);
    EXPECT_EQ(delegate().applicationShouldTerminate(), AppDelegate::TerminateReply::terminateLater);
    settle();
    h_.clock->advance(6);
    settle();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(h_.trace.count("capture.stop"), 2) << "once at the request, once more at termination";
    EXPECT_EQ(h_.trace.steps.mid(0, 5),
              (QStringList{"capture.stop", "scheduler.stop", "backfill.stop", "recap.stop", "mentor.stop"}));
}

TEST_F(AppDelegateQuit, TerminationDeletesOnlyTheTemporaryShareImagesAndClosesTheStore) {
    markSynced();
    for (const char* name : {"quorrin-wall-1.png", "quorrin-wall-2.gif", "other.png"}) {
        QFile file(temp_.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    delegate().applicationShouldTerminate();
    settle();
    ASSERT_EQ(confirmations, 1);
    EXPECT_EQ(QDir(temp_.path()).entryList(QDir::Files), QStringList{"other.png"});
    EXPECT_FALSE(db.isOpen());
}

// The event loop ended some other way (the session closed): the quit still runs to its end, in a loop
// of its own, before the program returns.
TEST_F(AppDelegateQuit, AnEndedEventLoopStillUploadsAndTerminates) {
    markSynced();
    scoredPrompt("2025-03-14");
    delegate().finishQuitAfterEventLoopEnded();
    EXPECT_TRUE(delegate().terminationReplied());
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_TRUE(logText().contains("applicationWillTerminate"));
    EXPECT_EQ(confirmations, 0) << "the program's own loop has already ended";
}

// Until the account has been read (the keyring may be silent), the flush asks nothing of the history
// client and the quit is confirmed at once.
TEST(AppDelegateQuitEarly, BeforeTheAccountIsReadTheFlushIsSkipped) {
    TempRoot root;
    harness::Harness h(root.path());
    AppDelegate::Dependencies d = h.dependencies();
    std::vector<std::function<void()>> held;
    d.runInBackground = [&held](std::function<void()> work) { held.push_back(std::move(work)); };
    int exits = 0;
    d.exitEventLoop = [&exits] { ++exits; };
    AppDelegate delegate(d);
    delegate.applicationDidFinishLaunching();
    harness::pump();
    EXPECT_FALSE(delegate.accountLoaded());
    delegate.applicationShouldTerminate();
    harness::pump();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(harness::logText().contains("quit: history flush skipped (account not read yet)"));
}

} // namespace

namespace {

// The prompts the stopped engine is still storing come before the upload; a wait that never ends
// still leaves the quit confirmed at 5 s.
class AppDelegateQuitPersists : public AppDelegateQuit {
protected:
    AppDelegateQuitPersists() {
        AppDelegate::Dependencies d = dependencies();
        d.waitForPersistsInFlight = [this](std::chrono::milliseconds budget) {
            budgets.push_back(budget);
            h_.trace.add("persists.wait");
            persists = std::make_shared<QPromise<void>>();
            persists->start();
            return persists->future();
        };
        h_.delegate = std::make_unique<AppDelegate>(d);
        h_.delegate->applicationDidFinishLaunching();
        harness::pump();
        h_.signedIn = true;
        NotificationCenter::shared().post(desktopAuthStateChanged);
        harness::pump();
        h_.trace.steps.clear();
    }
    std::vector<std::chrono::milliseconds> budgets;
    std::shared_ptr<QPromise<void>> persists;
};

TEST_F(AppDelegateQuitPersists, UploadWaitsForThePersistsOfTheStoppedEngine) {
    markSynced();
    delegate().applicationShouldTerminate();
    settle(20);
    ASSERT_EQ(h_.trace.steps.mid(0, 2), (QStringList{"capture.stop", "scheduler.stop"}));
    ASSERT_EQ(h_.trace.count("persists.wait"), 1);
    EXPECT_LE(budgets.front(), std::chrono::milliseconds(5000));
    scoredPrompt("2025-03-14"); // stored by a persist still in flight
    EXPECT_EQ(uploads().size(), 0u);
    persists->finish();
    ASSERT_TRUE(waitUntil([&] { return confirmations == 1; }));
    EXPECT_EQ(uploadsAtConfirmation, 1);
}

TEST_F(AppDelegateQuitPersists, PersistsThatNeverEndAreCutOffAtFiveSeconds) {
    markSynced();
    delegate().applicationShouldTerminate();
    settle(20);
    h_.clock->advance(5);
    EXPECT_EQ(confirmations, 1);
    persists->finish();
    settle(20);
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(uploads().size(), 0u) << "nothing starts after the confirmation";
}

} // namespace
