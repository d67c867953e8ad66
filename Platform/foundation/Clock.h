#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

// The wall clock and the main thread's timers, behind one seam so that schedulers, cool-downs and
// windows are tested with a clock that moves only when the test says so.
class Clock {
public:
    using Token = quint64;
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Calls `fire` on the main thread once `seconds` have passed, unless cancelled first.
    virtual Token schedule(double seconds, std::function<void()> fire) = 0;
    // Calls `fire` on the main thread `firstSeconds` from now and then every `intervalSeconds`.
    virtual Token scheduleRepeating(double firstSeconds, double intervalSeconds,
                                    std::function<void()> fire) = 0;
    // Cancelling a fired one-shot or an unknown token does nothing.
    virtual void cancel(Token token) = 0;

    // QTimers on the main thread and the system's wall clock. Timers are armed from the main thread.
    static std::shared_ptr<Clock> system();
};
