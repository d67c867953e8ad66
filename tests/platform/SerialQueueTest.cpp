#include "Platform/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(SerialQueue, RunsBlocksInOrderOnOneThread) {
    SerialQueue queue("test.order");
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 200; ++i)
        queue.async([&, i] {
            seen.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    queue.sync([] {}); // everything queued before has run
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
    for (auto id : threads)
        EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(SerialQueue, SyncReturnsValueAndRethrows) {
    SerialQueue queue("test.sync");
    EXPECT_EQ(queue.sync([] { return 42; }), 42);
    EXPECT_EQ(queue.sync([] { return std::string("text"); }), "text");
    EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // The queue keeps working after a block threw, also after an async block threw.
    queue.async([] { throw std::logic_error("ignored"); });
    EXPECT_EQ(queue.sync([] { return 7; }), 7);
}

TEST(SerialQueue, SyncFromManyThreadsIsSerialised) {
    SerialQueue queue("test.many");
    int counter = 0; // only touched on the queue
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                queue.sync([&] { ++counter; });
        });
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(queue.sync([&] { return counter; }), 4000);
}

TEST(SerialQueue, DestructionRunsWhatWasQueued) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 50; ++i)
            queue.async([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++ran;
            });
    }
    EXPECT_EQ(ran.load(), 50);
}

// An owner released by the last block of its own queue: the blocks queued behind still run, and the
// worker never touches the destroyed queue (AddressSanitizer would report it).
TEST(SerialQueue, DestroyedFromItsOwnBlockItDrainsTheRest) {
    std::atomic<int> ran{0};
    std::atomic<bool> done{false};
    auto* queue = new SerialQueue("test.self-destroy");
    std::promise<void> allQueued; // holds the worker until the test has queued everything
    std::shared_future<void> gate = allQueued.get_future().share();
    queue->async([gate] { gate.wait(); });
    queue->async([queue] { delete queue; });
    queue->async([&] { ++ran; });
    queue->async([&] {
        ++ran;
        done = true;
    });
    allQueued.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
    EXPECT_EQ(ran.load(), 2);
}

TEST(SerialQueueDeathTest, SyncFromItsOwnQueueAbortsInsteadOfDeadlocking) {
    EXPECT_DEATH(
        {
            SerialQueue queue("test.reentrant");
            queue.sync([&] { queue.sync([] {}); });
        },
        "sync called from its own queue");
}
