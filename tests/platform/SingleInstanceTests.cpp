#include "Platform/singleinstance/SingleInstance.h"
#include "support/Eventually.h"
#include "support/PrivateSessionBus.h"
#include "support/RequiredPrograms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Claim = SingleInstance::Claim;

TEST(SingleInstance, OneHolderAtATimeAndReleaseHandsTheNameOn) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    auto first = makeSessionBusSingleInstance(bus.address());
    auto second = makeSessionBusSingleInstance(bus.address());

    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::Claimed);
    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::Claimed); // again: still ours
    EXPECT_EQ(second->claim("com.quorrin.velmorith"), Claim::HeldByAnother);

    first->release();
    EXPECT_EQ(second->claim("com.quorrin.velmorith"), Claim::Claimed);
    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::HeldByAnother);

    // Ending the holder gives the name back as well.
    second.reset();
    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::Claimed);
}

TEST(SingleInstance, NoBusIsUnavailable) {
    auto instance = makeSessionBusSingleInstance("unix:path=/nonexistent/pondrel-test-bus");
    EXPECT_EQ(instance->claim("com.quorrin.velmorith"), Claim::Unavailable);
    instance->release(); // harmless
}

} // namespace

namespace {

using Forward = SingleInstance::Forward;

struct Received {
    std::vector<QStringList> opened;
    int activations = 0;
};

std::unique_ptr<SingleInstance> holderWithRequests(const QString& address, Received& received) {
    auto holder = makeSessionBusSingleInstance(address);
    holder->setRequests({[&received](const QStringList& uris) { received.opened.push_back(uris); },
                         [&received] { ++received.activations; }});
    return holder;
}

// A second start's forward, from a worker: the holder answers from this thread's event loop.
Forward forwardFromWorker(SingleInstance& starter, const QStringList& uris,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto result = std::async(std::launch::async,
                             [&] { return starter.forward("com.quorrin.velmorith", uris, timeout); });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

TEST(SingleInstance, TheHolderAnswersOpenAndActivateFromASecondStart) {
    REQUIRE_PROGRAMS(QStringLiteral("gdbus"));
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    Received received;
    auto holder = holderWithRequests(bus.address(), received);
    ASSERT_EQ(holder->claim("com.quorrin.velmorith"), Claim::Claimed);
    EXPECT_TRUE(holder->holds("com.quorrin.velmorith"));
    EXPECT_FALSE(holder->holds("com.quorrin.other"));

    auto starter = makeSessionBusSingleInstance(bus.address());
    ASSERT_EQ(starter->claim("com.quorrin.velmorith"), Claim::HeldByAnother);
    EXPECT_FALSE(starter->holds("com.quorrin.velmorith"));

    EXPECT_EQ(forwardFromWorker(*starter, {"quorrin-velmorith://daily", "quorrin-velmorith://open"}),
              Forward::Answered);
    EXPECT_EQ(forwardFromWorker(*starter, {}), Forward::Answered);
    ASSERT_TRUE(eventually([&] { return received.opened.size() == 1 && received.activations == 1; }));
    EXPECT_EQ(received.opened.front(),
              (QStringList{"quorrin-velmorith://daily", "quorrin-velmorith://open"}));

    // Any program on the bus can call it through the standard interface.
    QProcess gdbus;
    gdbus.setProcessEnvironment(bus.environment());
    gdbus.start("gdbus", {"call", "--session", "--dest", "com.quorrin.velmorith", "--object-path",
                          "/com/quorrin/velmorith", "--method", "org.freedesktop.Application.Open",
                          "['quorrin-velmorith://weekly']", "{}"});
    ASSERT_TRUE(gdbus.waitForStarted());
    ASSERT_TRUE(eventually([&] { return gdbus.state() == QProcess::NotRunning; }));
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    ASSERT_TRUE(eventually([&] { return received.opened.size() == 2; }));
    EXPECT_EQ(received.opened.back(), QStringList{"quorrin-velmorith://weekly"});

    // Released: nobody answers, and the starter says so within its wait.
    holder->release();
    EXPECT_EQ(forwardFromWorker(*starter, {"quorrin-velmorith://daily"}), Forward::Unanswered);
}

TEST(SingleInstance, AHolderThatNeverAnswersLeavesTheForwardUnansweredInTime) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    // A holder without the application interface, as an older or foreign process would be.
    auto holder = makeSessionBusSingleInstance(bus.address());
    ASSERT_EQ(holder->claim("com.quorrin.velmorith"), Claim::Claimed);
    auto starter = makeSessionBusSingleInstance(bus.address());
    EXPECT_EQ(forwardFromWorker(*starter, {"quorrin-velmorith://daily"}, std::chrono::milliseconds(500)),
              Forward::Unanswered);

    // A holder whose thread is busy: the wait ends at its limit.
    Received received;
    holder->release();
    auto busy = holderWithRequests(bus.address(), received);
    ASSERT_EQ(busy->claim("com.quorrin.velmorith"), Claim::Claimed);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(starter->forward("com.quorrin.velmorith", {"quorrin-velmorith://daily"},
                               std::chrono::milliseconds(400)),
              Forward::Unanswered);
    EXPECT_LT(timer.elapsed(), 3000);

    auto nowhere = makeSessionBusSingleInstance("unix:path=/nonexistent/pondrel-test-bus");
    EXPECT_EQ(nowhere->forward("com.quorrin.velmorith", {}, std::chrono::milliseconds(100)),
              Forward::Unavailable);
}

} // namespace
