#pragma once

#include "Platform/presence/Presence.h"

// Idle time on a clock of the test's: idle = clock() - lastInputAt, or unknown.
class FakePresence final : public Presence {
public:
    std::optional<double> idleSeconds() override {
        if (!known)
            return std::nullopt;
        return now - lastInputAt;
    }
    bool screenLocked() override { return locked; }

    void input() { lastInputAt = now; }
    void advance(double seconds) { now += seconds; }

    double now = 1000;
    double lastInputAt = 1000;
    bool known = true;
    bool locked = false;
};
