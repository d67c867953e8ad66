#pragma once

#include "Platform/foundation/Clock.h"

#include <QList>

#include <map>

// A clock that moves only when told: `advance` fires the timers that fall due, in time order, each
// with `now()` set to its own due time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start) : now_(std::move(start)) {}

    QDateTime now() const override { return now_; }
    Token schedule(double seconds, std::function<void()> fire) override;
    Token scheduleRepeating(double firstSeconds, double intervalSeconds, std::function<void()> fire) override;
    void cancel(Token token) override;

    void advance(double seconds);
    void advanceTo(const QDateTime& instant);
    // Moves the wall clock without firing anything, like a machine waking after a suspend (its
    // timers did not run while it slept).
    void jumpTo(const QDateTime& instant);

    std::size_t armedCount() const { return timers_.size(); }
    // The due times of the armed timers, earliest first.
    QList<QDateTime> dueTimes() const;

private:
    struct Timer {
        QDateTime due;
        double interval = 0; // 0: one-shot
        std::function<void()> fire;
    };

    QDateTime now_;
    std::map<Token, Timer> timers_;
    Token next_ = 0;
};
