// Starting, stopping and scheduling the engine's polls, the trust edge, the pause and the
// allowlist gate.
#include "CaptureEngineHarness.h"

#include "Platform/foundation/NotificationCenter.h"

#include <future>
#include <thread>

using Access = AXCaptureTestAccess;

TEST_F(CaptureEngineTest, StartingTwiceLeavesOneTimerAndOneActivationObserver) {
    make();
    engine->start();
    engine->start();
    settle();
    EXPECT_EQ(clock->armedCount(), 1u);
    const qint64 before = Access::tickCount(*engine);
    // One activation notice queues one poll, not one per start.
    workspace->setFrontmost(RunningApplication{chatPid, chatApp, QStringLiteral("Chat"), {}});
    settle();
    EXPECT_EQ(Access::tickCount(*engine), before + 1);
    engine->stop();
    EXPECT_EQ(clock->armedCount(), 0u);
    workspace->setFrontmost(RunningApplication{chatPid, chatApp, QStringLiteral("Chat"), {}});
    poll();
    EXPECT_EQ(Access::tickCount(*engine), before + 1);
}

TEST_F(CaptureEngineTest, APollQueuedBeforeStopDoesNotTick) {
    started();
    const qint64 before = Access::tickCount(*engine);
    // Hold the queue, queue a poll behind the held block, then stop from another thread (its wait
    // on the queue would otherwise block this one).
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    Access::queue(*engine).async([held] { held.wait(); });
    clock->advance(0.2);
    std::thread stopper([this] { engine->stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    stopper.join();
    settle();
    EXPECT_EQ(Access::tickCount(*engine), before);
}

TEST_F(CaptureEngineTest, FiresWhileAPollIsQueuedQueueNothingMore) {
    started();
    const qint64 before = Access::tickCount(*engine);
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    Access::queue(*engine).async([held] { held.wait(); });
    for (int i = 0; i < 10; ++i)
        clock->advance(0.2);
    release.set_value();
    settle();
    EXPECT_EQ(Access::tickCount(*engine), before + 1);
    poll();
    EXPECT_EQ(Access::tickCount(*engine), before + 2);
}

TEST_F(CaptureEngineTest, StopOnANeverStartedEngineIsHarmless) {
    make();
    engine->stop();
    engine->stop();
    EXPECT_EQ(Access::tickCount(*engine), 0);
    EXPECT_FALSE(Access::telemetry(*engine)->running());
}

TEST_F(CaptureEngineTest, TrustEdgesReachTheHookThenTheOwnerThenTheNotification) {
    std::vector<QString> order;
    make();
    Access::setTrustHook(
        *engine, [&](bool trusted) { order.push_back(QStringLiteral("hook ") + (trusted ? "1" : "0")); });
    engine->onTrustChanged = [&](bool trusted) {
        order.push_back(QStringLiteral("owner ") + (trusted ? "1" : "0"));
    };
    const auto token = NotificationCenter::shared().addObserver(
        AXCapture::trustChangedNotification, [&](const Notification& note) {
            order.push_back(QStringLiteral("note ") +
                            (note.userInfo.value(QStringLiteral("trusted")).toBool() ? "1" : "0"));
        });
    engine->start();
    settle();
    // The start first stops (hook 0) and reports the trust it finds (hook 1); the first tick is an edge.
    EXPECT_EQ(order, (std::vector<QString>{"hook 0", "hook 1", "hook 1", "owner 1", "note 1"}));
    EXPECT_EQ(logCount(QStringLiteral("AX trust changed -> true")), 1);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ax.lastTrustState")));
    EXPECT_EQ(defaults.dateForKey(QStringLiteral("ax.lastTrustChangeAt")), clock->now());

    order.clear();
    poll();
    EXPECT_TRUE(order.empty()) << "no edge without a change";
    ax->setTrusted(false);
    poll();
    EXPECT_EQ(order, (std::vector<QString>{"hook 0", "owner 0", "note 0"}));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ax.lastTrustState")));
    NotificationCenter::shared().removeObserver(token);
    engine->stop();
    engine.reset();
}

TEST_F(CaptureEngineTest, AnUntrustedFirstTickIsNoEdgeAndSkipLinesAreThrottled) {
    ax->setTrusted(false);
    std::atomic<int> resets{0};
    make();
    Access::setQueueHooks(*engine, {}, [&] { ++resets; });
    engine->start();
    settle();
    for (int i = 0; i < 25; ++i)
        poll();
    EXPECT_EQ(logCount(QStringLiteral("AX trust changed")), 0);
    EXPECT_FALSE(defaults.contains(QStringLiteral("ax.lastTrustState")));
    // Ticks 1 and 26 of 26.
    EXPECT_EQ(logCount(QStringLiteral("AX not trusted yet; skipping capture (tick ")), 2);
    EXPECT_EQ(logCount(QStringLiteral("AX not trusted yet; skipping capture (tick 1)")), 1);
    EXPECT_EQ(resets, Access::tickCount(*engine) + 1) << "every tick, and the stop that begins the start";
    // One heartbeat: the first tick; the next is due a minute later.
    EXPECT_EQ(
        logCount(QStringLiteral("capture poll heartbeat: tick=1 foreground_known=true source=main_run_loop")),
        1);
    EXPECT_EQ(logCount(QStringLiteral("capture poll heartbeat")), 1);
    poll(60);
    EXPECT_EQ(logCount(QStringLiteral("capture poll heartbeat")), 2);
    engine->stop();
    engine.reset();
}

TEST_F(CaptureEngineTest, EveryTickEndsWithTheTranscriptPoll) {
    std::atomic<int> polls{0};
    make();
    Access::setQueueHooks(*engine, [&] { ++polls; }, {});
    engine->start();
    settle();
    paused = true;
    poll();
    paused = false;
    ax->setTrusted(false);
    poll();
    EXPECT_EQ(polls, Access::tickCount(*engine));
    engine->stop();
    engine.reset();
}

TEST_F(CaptureEngineTest, ADisallowedAppInFrontIsNeverAskedAnything) {
    started();
    type(composer, QStringLiteral("a draft in the chat app"));
    poll();
    ASSERT_EQ(Access::active(*engine).lastSeenValue, QStringLiteral("a draft in the chat app"));

    const pid_t otherPid = 5151;
    ax->addApplication(otherPid);
    workspace->setFrontmost(
        RunningApplication{otherPid, QStringLiteral("org.example.editor"), QStringLiteral("Editor"), {}});
    settle();
    ax->clearCalls();
    poll();
    poll();
    EXPECT_TRUE(ax->calls().empty());
    EXPECT_EQ(logCount(QStringLiteral("frontmost: org.example.editor (allowlisted: false)")), 1);
    EXPECT_TRUE(Access::active(*engine).lastSeenValue.isEmpty());
    EXPECT_FALSE(Access::observed(*engine));
    EXPECT_TRUE(persisted().empty());
}

TEST_F(CaptureEngineTest, ASecureFieldIsNeverRead) {
    struct Row {
        const char* name;
        QString subrole;
        QString roleDescription;
        QString placeholder;
    };
    const std::vector<Row> rows{
        {"secure subrole", QStringLiteral("AXSecureTextField"), QString(), QString()},
        {"password description", QString(), QStringLiteral("Password text"), QString()},
        {"PIN placeholder", QString(), QString(), QStringLiteral("Enter PIN")},
    };
    started();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AXElement secret = ax->addElement(window, QStringLiteral("AXTextArea"));
        ax->setAttribute(secret, QStringLiteral("AXValue"), QStringLiteral("hunter2-secret"));
        if (!row.subrole.isEmpty())
            ax->setAttribute(secret, QStringLiteral("AXSubrole"), row.subrole);
        if (!row.roleDescription.isEmpty())
            ax->setAttribute(secret, QStringLiteral("AXRoleDescription"), row.roleDescription);
        if (!row.placeholder.isEmpty())
            ax->setAttribute(secret, QStringLiteral("AXPlaceholderValue"), row.placeholder);
        ax->setFocusedElement(app, composer);
        type(composer, QStringLiteral("typed before the password"));
        poll();
        ASSERT_FALSE(Access::active(*engine).lastSeenValue.isEmpty());
        ax->setFocusedElement(app, secret);
        ax->clearCalls();
        poll();
        for (const auto& call : ax->calls())
            EXPECT_FALSE(call.element == secret && call.attribute == QLatin1String("AXValue"));
        EXPECT_TRUE(Access::active(*engine).lastSeenValue.isEmpty());
        EXPECT_FALSE(Access::observed(*engine));
        type(composer, QString());
    }
    EXPECT_TRUE(persisted().empty());
}

TEST_F(CaptureEngineTest, ThePauseStoresPendingSendsAtOnceAndForgetsTheDraft) {
    started();
    type(composer, QStringLiteral("a prompt that was sent"));
    poll();
    type(composer, QString());
    poll();
    ASSERT_TRUE(Access::active(*engine).pendingSendText);
    paused = true;
    poll(); // 0.2 s old: stored now all the same
    ASSERT_EQ(persisted().size(), 1u);
    EXPECT_EQ(persisted()[0].text, QStringLiteral("a prompt that was sent"));
    EXPECT_EQ(logCount(QStringLiteral("send confirmed (timeout) in com.example.chat: 22 chars")), 1);
    EXPECT_EQ(logCount(QStringLiteral("capture paused; skipping tick ")), 0) << "tick 4 is no throttled tick";

    // A draft left in the field, sent while paused, is not stored after the pause either.
    paused = false;
    type(composer, QStringLiteral("a draft before the pause"));
    poll();
    paused = true;
    poll();
    type(composer, QString());
    poll();
    paused = false;
    poll();
    poll(1);
    EXPECT_EQ(persisted().size(), 1u);
    EXPECT_FALSE(Access::active(*engine).pendingSendText);
}

TEST_F(CaptureEngineTest, TimedOutSendsAreConfirmedByTheTick) {
    started();
    type(composer, QStringLiteral("twenty-one characters"));
    poll();
    type(composer, QString());
    poll();
    EXPECT_TRUE(persisted().empty());
    // No reads at all: the field is gone, yet the send is confirmed 0.8 s after it was detected.
    ax->setFocusedElement(app, AXElement());
    ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), AXValue());
    poll(0.6);
    EXPECT_TRUE(persisted().empty());
    poll(0.2);
    ASSERT_EQ(persisted().size(), 1u);
    EXPECT_EQ(persisted()[0].text, QStringLiteral("twenty-one characters"));
    EXPECT_EQ(persisted()[0].bundleID, chatApp);
    EXPECT_EQ(persisted()[0].token, std::optional<quint64>(7));
    EXPECT_FALSE(persisted()[0].verified);
    EXPECT_EQ(counter(CaptureHealthTelemetry::Counter::sendConfirmedTimeout), 1);
}

TEST_F(CaptureEngineTest, SwitchingAppsResetsTheScopeButWindowsOfOneAppDoNot) {
    started();
    type(composer, QStringLiteral("half a prompt here"));
    poll();
    ASSERT_TRUE(Access::observed(*engine));
    // Another window of the same app: nothing is reset by the switch itself.
    workspace->setFrontmost(RunningApplication{chatPid, chatApp, QStringLiteral("Chat"), {}});
    settle();
    EXPECT_EQ(Access::active(*engine).lastSeenValue, QStringLiteral("half a prompt here"));
    EXPECT_TRUE(Access::observed(*engine));
    // Another app, not allowed: the composer is released and the draft forgotten.
    workspace->setFrontmost(
        RunningApplication{777, QStringLiteral("org.example.other"), QStringLiteral("Other"), {}});
    settle();
    EXPECT_FALSE(Access::observed(*engine));
    EXPECT_TRUE(Access::active(*engine).lastSeenValue.isEmpty());
    // Back with an empty field: no send.
    type(composer, QString());
    workspace->setFrontmost(RunningApplication{chatPid, chatApp, QStringLiteral("Chat"), {}});
    settle();
    poll(1);
    EXPECT_TRUE(persisted().empty());
}

TEST_F(CaptureEngineTest, TheHealthSummaryIsSentUnderItsOwnConsentGeneration) {
    started();
    poll();
    engine->stop(); // flushes
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().name, QStringLiteral("capture_health_summary"));
        EXPECT_EQ(events.back().generation, 7u);
    }
    // A summary counted under a consent that has since changed is dropped.
    events.clear();
    engine->start();
    settle();
    poll();
    generation = 8;
    engine->stop();
    std::lock_guard lock(mutex);
    for (const auto& event : events)
        EXPECT_NE(event.generation, 7u);
}

TEST_F(CaptureEngineTest, ThePauseIsReadFromTheEnginesPreferences) {
    AXCapture::Environment env = environment();
    env.paused = nullptr;
    defaults.set(QStringLiteral("capturePause.pausedUntil"), double(clock->now().toSecsSinceEpoch() + 60));
    engine = AXCapture::create(env);
    engine->start();
    settle();
    EXPECT_EQ(logCount(QStringLiteral("capture paused; skipping tick 1")), 1);
    defaults.set(QStringLiteral("capturePause.pausedUntil"),
                 QStringLiteral("soon")); // not a number: no pause
    for (int i = 0; i < 25; ++i)
        poll();
    EXPECT_EQ(logCount(QStringLiteral("capture paused; skipping tick ")), 1);
}
