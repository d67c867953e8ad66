#pragma once

#include "Platform/input/GlobalInputMonitor.h"

#include <map>

// Monitors kept in a table; the test injects events, delivered synchronously to matching monitors.
class FakeGlobalInputMonitor final : public GlobalInputMonitor {
public:
    std::optional<Token> addMonitor(EventMask mask, Handler handler) override {
        if (!available)
            return std::nullopt;
        monitors[next_] = {mask, std::move(handler)};
        return next_++;
    }
    void removeMonitor(Token token) override { monitors.erase(token); }

    void inject(const Event& event) {
        auto copy = monitors;
        for (auto& [token, monitor] : copy)
            if (monitor.first & maskOf(event.type))
                monitor.second(event);
    }

    bool available = true;
    std::map<Token, std::pair<EventMask, Handler>> monitors;

private:
    Token next_ = 1;
};
