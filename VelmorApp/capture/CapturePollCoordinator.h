#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>

// The gate between the main thread, which sees the timer and application switches, and the poll
// queue: at most one poll waits or runs at a time, and a poll queued under an earlier start or stop
// finds its generation stale and does nothing. Every operation holds the lock for its whole run and
// never calls out.
template <typename App> class CapturePollCoordinator {
public:
    // A new generation with `foreground` in front; scheduled polls of older generations are stale.
    quint64 start(std::optional<App> foreground) {
        std::lock_guard guard(lock);
        ++generation;
        running = true;
        scheduled = false;
        application = std::move(foreground);
        return generation;
    }

    // Records the application in front; true when the caller must queue a poll (none was queued).
    bool updateForeground(std::optional<App> front, quint64 expected) {
        std::lock_guard guard(lock);
        if (!running || generation != expected)
            return false;
        application = std::move(front);
        const bool wasScheduled = scheduled;
        scheduled = true;
        return !wasScheduled;
    }

    void stop() {
        std::lock_guard guard(lock);
        ++generation;
        running = false;
        scheduled = false;
        application.reset();
    }

    // Whether a poll of `expected` may still tick.
    bool isCurrent(quint64 expected) const {
        std::lock_guard guard(lock);
        return running && generation == expected;
    }

    // A poll of `expected` has finished (or was skipped): the next fire may queue another.
    void finishPoll(quint64 expected) {
        std::lock_guard guard(lock);
        if (running && generation == expected)
            scheduled = false;
    }

    // The application in front while running, else none.
    std::optional<App> runningApplication() const {
        std::lock_guard guard(lock);
        return running ? application : std::nullopt;
    }

    struct State {
        quint64 generation = 0;
        bool running = false;
        bool scheduled = false;
        std::optional<App> application;
    };
    State snapshot() const {
        std::lock_guard guard(lock);
        return {generation, running, scheduled, application};
    }

private:
    mutable std::mutex lock;
    quint64 generation = 0;
    bool running = false;
    bool scheduled = false;
    std::optional<App> application;
};
