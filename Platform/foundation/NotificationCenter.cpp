#include "NotificationCenter.h"

#include "MainThread.h"

#include <vector>

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Observer observer) {
    std::lock_guard lock(mutex_);
    const Token token = nextToken_++;
    observers_.emplace(token, Entry{name, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    Notification note{name, userInfo};
    if (isMainThread())
        deliver(note);
    else
        runOnMain([this, note] { deliver(note); });
}

void NotificationCenter::deliver(const Notification& note) {
    std::vector<Token> tokens;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, entry] : observers_)
            if (entry.name == note.name)
                tokens.push_back(token);
    }
    // Look each observer up again just before calling it: an earlier observer may have removed it.
    for (Token token : tokens) {
        Observer observer;
        {
            std::lock_guard lock(mutex_);
            auto it = observers_.find(token);
            if (it == observers_.end())
                continue;
            observer = it->second.observer;
        }
        observer(note);
    }
}
