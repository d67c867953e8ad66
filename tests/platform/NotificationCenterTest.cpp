#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Turns the main event loop until `done` holds or a second has passed.
template <typename Pred> bool spinUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(MainThread, KnowsTheMainThreadAndQueuesWork) {
    EXPECT_TRUE(isMainThread());
    bool workerSaysMain = true;
    std::thread([&] { workerSaysMain = isMainThread(); }).join();
    EXPECT_FALSE(workerSaysMain);

    bool ranOnMain = false;
    bool ran = false;
    std::thread([&] { runOnMain([&] { ranOnMain = isMainThread(); ran = true; }); }).join();
    EXPECT_FALSE(ran); // queued, not run inline
    ASSERT_TRUE(spinUntil([&] { return ran; }));
    EXPECT_TRUE(ranOnMain);

    bool deferredRan = false;
    runOnMain([&] { deferredRan = true; });
    EXPECT_FALSE(deferredRan) << "runOnMain defers even on the main thread";
    ASSERT_TRUE(spinUntil([&] { return deferredRan; }));
}

TEST(NotificationCenter, DeliversByNameWithUserInfoOnTheMainThread) {
    auto& center = NotificationCenter::shared();
    QVariantMap received;
    int otherCalls = 0;
    const auto a = center.addObserver("test.alpha", [&](const Notification& n) { received = n.userInfo; });
    const auto b = center.addObserver("test.beta", [&](const Notification&) { ++otherCalls; });

    center.post("test.alpha", {{"key", 3}});
    EXPECT_EQ(received.value("key").toInt(), 3) << "a post on the main thread is delivered before it returns";
    EXPECT_EQ(otherCalls, 0);

    bool onMain = false;
    int calls = 0;
    const auto c = center.addObserver("test.worker", [&](const Notification& n) {
        onMain = isMainThread();
        calls += n.userInfo.value("n").toInt();
    });
    std::thread([&] { center.post("test.worker", {{"n", 1}}); }).join();
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_TRUE(onMain);

    for (auto token : {a, b, c})
        center.removeObserver(token);
}

TEST(NotificationCenter, RemovedObserverIsNotCalledEvenWhenAPostWasQueued) {
    auto& center = NotificationCenter::shared();
    int calls = 0;
    const auto token = center.addObserver("test.removed", [&](const Notification&) { ++calls; });
    std::thread([&] { center.post("test.removed"); }).join();
    center.removeObserver(token);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);

    // An observer may remove another observer of the same post while it is delivered.
    int second = 0;
    NotificationCenter::Token later = 0;
    const auto first = center.addObserver("test.chain", [&](const Notification&) { center.removeObserver(later); });
    later = center.addObserver("test.chain", [&](const Notification&) { ++second; });
    center.post("test.chain");
    EXPECT_EQ(second, 0);
    center.removeObserver(first);
}
