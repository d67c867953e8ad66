#include "Platform/signin/WebAuthSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QString scheme = QStringLiteral("com.example.app");
const QUrl page(QStringLiteral("https://accounts.example.com/auth"));

SystemBrowserAuthSession::Dependencies opensEverything(std::chrono::milliseconds timeout) {
    return {[](const QUrl&) { return true; }, [](const QString&) { return true; }, timeout};
}

// Waits for `count` completions, at most five seconds.
struct Completions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> answered; // true: a callback URL, false: an error
    void add(bool withURL) {
        std::lock_guard lock(mutex);
        answered.push_back(withURL);
        changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return answered.size() >= count; });
    }
};

// A sign-in that times out and is started again from its own completion, on the timer's thread:
// before, assigning the new timer over the running one ended the process.
TEST(SystemBrowserAuthSessionTest, ACompletionMayStartAgainFromTheTimersThread) {
    SystemBrowserAuthSession session(opensEverything(30ms));
    Completions done;
    bool restarted = false;
    ASSERT_TRUE(session.start(page, scheme, [&](const std::optional<QUrl>& url, std::exception_ptr) {
        const bool again =
            session.start(page, scheme, [&](const std::optional<QUrl>& second, std::exception_ptr) {
                done.add(second.has_value());
            });
        {
            std::lock_guard lock(done.mutex);
            restarted = again;
        }
        done.add(url.has_value());
    }));
    ASSERT_TRUE(done.waitFor(1));
    {
        std::lock_guard lock(done.mutex);
        ASSERT_TRUE(restarted);
    }
    // The second waits for its own callback.
    EXPECT_TRUE(session.deliverCallback(QUrl(scheme + QStringLiteral(":/redirect?code=1"))));
    ASSERT_TRUE(done.waitFor(2));
    EXPECT_EQ(done.answered, (std::vector<bool>{false, true}));
}

// Starts racing from two threads: one wins, the other is refused and its completion never runs.
TEST(SystemBrowserAuthSessionTest, OfTwoStartsAtOnceOneWaits) {
    for (int round = 0; round < 100; ++round) {
        SystemBrowserAuthSession session(opensEverything(10s));
        std::atomic<int> started{0};
        std::atomic<int> completed{0};
        std::atomic<bool> go{false};
        auto starter = [&] {
            while (!go.load())
                std::this_thread::yield();
            if (session.start(page, scheme,
                              [&](const std::optional<QUrl>&, std::exception_ptr) { ++completed; }))
                ++started;
        };
        std::thread a(starter), b(starter);
        go = true;
        a.join();
        b.join();
        ASSERT_EQ(started.load(), 1) << "round " << round;
        session.cancel();
        EXPECT_EQ(completed.load(), 1) << "round " << round;
    }
}

// A start that was still checking its way back when another start won is refused at once: it must
// not wait out the winner's whole time limit and then open a second page.
TEST(SystemBrowserAuthSessionTest, AStartOvertakenWhileCheckingIsRefusedAtOnce) {
    std::promise<void> checking, overtaken;
    std::shared_future<void> overtakenDone = overtaken.get_future().share();
    std::atomic<int> checks{0};
    std::atomic<int> completed{0};
    SystemBrowserAuthSession session({[](const QUrl&) { return true; },
                                      [&](const QString&) {
                                          if (checks++ == 0) {
                                              checking.set_value();
                                              overtakenDone.wait();
                                          }
                                          return true;
                                      },
                                      10s});
    std::optional<bool> late;
    std::thread slow([&] {
        late = session.start(page, scheme, [&](const std::optional<QUrl>&, std::exception_ptr) { ++completed; });
    });
    checking.get_future().wait();
    EXPECT_TRUE(session.start(page, scheme, [&](const std::optional<QUrl>&, std::exception_ptr) { ++completed; }));
    overtaken.set_value();
    slow.join();
    EXPECT_EQ(late, false);
    EXPECT_EQ(completed.load(), 0) << "the winner's login is still waiting";
    session.cancel();
    EXPECT_EQ(completed.load(), 1);
}

} // namespace
