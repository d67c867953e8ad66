#include "WakeNotice.h"

#include "MainThread.h"

#include <vector>

WakeNotice& WakeNotice::shared() {
    static auto* notice = new WakeNotice(); // posted to until the process ends
    return *notice;
}

WakeNotice::Token WakeNotice::observe(std::function<void()> onWake) {
    std::lock_guard guard(mutex_);
    const Token token = ++next_;
    observers_.emplace(token, std::move(onWake));
    return token;
}

void WakeNotice::remove(Token token) {
    std::lock_guard guard(mutex_);
    observers_.erase(token);
}

void WakeNotice::post() {
    if (isMainThread())
        deliver();
    else
        runOnMain([this] { deliver(); });
}

std::size_t WakeNotice::observerCount() const {
    std::lock_guard guard(mutex_);
    return observers_.size();
}

void WakeNotice::deliver() {
    std::vector<Token> tokens;
    {
        std::lock_guard guard(mutex_);
        for (const auto& entry : observers_)
            tokens.push_back(entry.first);
    }
    // An observer may remove itself or another one: each is looked up again before its call.
    for (const Token token : tokens) {
        std::function<void()> observer;
        {
            std::lock_guard guard(mutex_);
            const auto it = observers_.find(token);
            if (it == observers_.end())
                continue;
            observer = it->second;
        }
        observer();
    }
}
