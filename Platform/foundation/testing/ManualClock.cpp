#include "ManualClock.h"

#include <algorithm>
#include <cmath>

namespace {

QDateTime after(const QDateTime& instant, double seconds) {
    return instant.addMSecs(std::llround(seconds * 1000.0));
}

} // namespace

Clock::Token ManualClock::schedule(double seconds, std::function<void()> fire) {
    const Token token = ++next_;
    timers_.emplace(token, Timer{after(now_, std::max(seconds, 0.0)), 0, std::move(fire)});
    return token;
}

Clock::Token ManualClock::scheduleRepeating(double firstSeconds, double intervalSeconds,
                                            std::function<void()> fire) {
    const Token token = ++next_;
    timers_.emplace(token, Timer{after(now_, std::max(firstSeconds, 0.0)), std::max(intervalSeconds, 0.001),
                                 std::move(fire)});
    return token;
}

void ManualClock::cancel(Token token) {
    timers_.erase(token);
}

void ManualClock::advance(double seconds) {
    advanceTo(after(now_, seconds));
}

void ManualClock::advanceTo(const QDateTime& instant) {
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= instant && (next == timers_.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_.end())
            break;
        now_ = std::max(now_, next->second.due);
        std::function<void()> fire = next->second.fire;
        if (next->second.interval > 0)
            next->second.due = after(next->second.due, next->second.interval);
        else
            timers_.erase(next);
        fire();
    }
    now_ = std::max(now_, instant);
}

void ManualClock::jumpTo(const QDateTime& instant) {
    now_ = instant;
}

QList<QDateTime> ManualClock::dueTimes() const {
    QList<QDateTime> times;
    for (const auto& entry : timers_)
        times.append(entry.second.due);
    std::sort(times.begin(), times.end());
    return times;
}
