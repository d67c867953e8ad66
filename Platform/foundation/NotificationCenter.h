#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

struct Notification {
    QString name;
    QVariantMap userInfo;
};

// Named in-process notifications. Observers always run on the main thread: a post from the main
// thread reaches them before `post` returns, a post from another thread is queued to the main thread.
// An observer removed before a queued post is delivered is not called.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& shared();

    Token addObserver(const QString& name, Observer observer);
    void removeObserver(Token token);
    void post(const QString& name, const QVariantMap& userInfo = {});

private:
    void deliver(const Notification& note);

    struct Entry {
        QString name;
        Observer observer;
    };
    std::mutex mutex_;
    std::map<Token, Entry> observers_;
    Token nextToken_ = 1;
};
