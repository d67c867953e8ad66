#include "OverlayFrameClock.h"

#include <vector>

OverlayFrameClock::OverlayFrameClock(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &OverlayFrameClock::tick);
}

OverlayFrameClock::Token OverlayFrameClock::subscribe(std::function<void()> tick) {
    const Token token = next_++;
    listeners_.emplace(token, std::move(tick));
    if (!timer_.isActive())
        timer_.start();
    return token;
}

void OverlayFrameClock::unsubscribe(Token token) {
    listeners_.erase(token);
    if (listeners_.empty())
        timer_.stop();
}

void OverlayFrameClock::tick() {
    // A listener may stop itself or start another overlay: go by the tokens present now.
    std::vector<Token> tokens;
    for (const auto& [token, _] : listeners_)
        tokens.push_back(token);
    for (const Token token : tokens) {
        const auto it = listeners_.find(token);
        if (it == listeners_.end())
            continue;
        const std::function<void()> listener = it->second;
        listener();
    }
}
