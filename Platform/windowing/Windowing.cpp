#include "Windowing.h"

#include "Platform/foundation/MainThread.h"

#include <vector>

namespace {

std::mutex slotMutex;
std::shared_ptr<Windowing>& slot() {
    static std::shared_ptr<Windowing> instance;
    return instance;
}

} // namespace

std::shared_ptr<Windowing> Windowing::current() {
    std::lock_guard lock(slotMutex);
    if (!slot())
        slot() = makeX11Windowing();
    return slot();
}

void Windowing::install(std::shared_ptr<Windowing> windowing) {
    std::lock_guard lock(slotMutex);
    slot() = std::move(windowing);
}

Windowing::Token Windowing::addCompositorObserver(CompositorObserver observer) {
    std::lock_guard lock(*observersMutex_);
    const Token token = nextToken_++;
    (*observers_)[token] = std::move(observer);
    return token;
}

void Windowing::removeCompositorObserver(Token token) {
    std::lock_guard lock(*observersMutex_);
    observers_->erase(token);
}

void Windowing::postCompositorChange(bool active) {
    // The shared state outlives the facility, so a change queued just before it goes is harmless.
    std::weak_ptr<std::mutex> weakMutex = observersMutex_;
    std::weak_ptr<std::map<Token, CompositorObserver>> weakObservers = observers_;
    runOnMain([weakMutex, weakObservers, active] {
        auto mutex = weakMutex.lock();
        auto observers = weakObservers.lock();
        if (!mutex || !observers)
            return;
        std::vector<Token> tokens;
        {
            std::lock_guard lock(*mutex);
            for (const auto& entry : *observers)
                tokens.push_back(entry.first);
        }
        for (Token token : tokens) {
            CompositorObserver observer;
            {
                std::lock_guard lock(*mutex);
                auto it = observers->find(token);
                if (it == observers->end())
                    continue; // removed by an earlier observer
                observer = it->second;
            }
            observer(active);
        }
    });
}
