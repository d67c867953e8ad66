#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A shared "please stop" flag. Copies share one state: whoever holds the token can ask, whoever does
// the work can check or wait on it. A default-constructed token can still be cancelled.
class CancellationToken {
public:
    CancellationToken() : state_(std::make_shared<State>()) {}

    void cancel() const {
        {
            std::lock_guard guard(state_->mutex);
            state_->cancelled = true;
        }
        state_->changed.notify_all();
    }

    bool isCancelled() const {
        std::lock_guard guard(state_->mutex);
        return state_->cancelled;
    }

    // Sleeps for up to `duration`; returns true as soon as the token is cancelled.
    template <typename Rep, typename Period> bool waitFor(std::chrono::duration<Rep, Period> duration) const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, duration, [this] { return state_->cancelled; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool cancelled = false;
    };
    std::shared_ptr<State> state_;
};
