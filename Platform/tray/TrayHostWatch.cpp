#include "TrayHostWatch.h"

#include <QByteArray>

#include <mutex>
#include <vector>

namespace {

std::mutex slotMutex;
std::shared_ptr<TrayHostWatch>& slot() {
    static std::shared_ptr<TrayHostWatch> instance;
    return instance;
}

} // namespace

std::shared_ptr<TrayHostWatch> TrayHostWatch::current() {
    std::lock_guard lock(slotMutex);
    if (!slot())
        slot() = makeLinuxTrayHostWatch();
    return slot();
}

void TrayHostWatch::install(std::shared_ptr<TrayHostWatch> watch) {
    std::lock_guard lock(slotMutex);
    slot() = std::move(watch);
}

TrayHostWatch::Token TrayHostWatch::addObserver(Observer observer) {
    if (!toldValid_) {
        told_ = hostPresent();
        toldValid_ = true;
    }
    const Token token = nextToken_++;
    observers_[token] = std::move(observer);
    return token;
}

void TrayHostWatch::removeObserver(Token token) {
    observers_.erase(token);
}

void TrayHostWatch::answersChanged() {
    const bool present = hostPresent();
    if (toldValid_ && present == told_)
        return;
    told_ = present;
    toldValid_ = true;
    std::vector<Token> tokens;
    for (const auto& entry : observers_)
        tokens.push_back(entry.first);
    for (Token token : tokens) {
        const auto it = observers_.find(token);
        if (it == observers_.end())
            continue; // removed by an earlier observer
        const Observer observer = it->second;
        observer(present);
    }
}
