#include "shell/BlockingTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

TEST(BlockingTask, WaitsForTheWorkOnAnotherThread) {
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    const int value = BlockingTask::run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker = std::this_thread::get_id();
        return 5;
    });
    EXPECT_EQ(value, 5);
    EXPECT_NE(worker, caller);
    EXPECT_THROW(BlockingTask::run([]() -> int { throw std::runtime_error("failed"); }), std::runtime_error);
    bool ran = false;
    BlockingTask::run([&] { ran = true; });
    EXPECT_TRUE(ran);
}
