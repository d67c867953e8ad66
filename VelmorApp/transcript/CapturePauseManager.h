#pragma once

#include "PauseDuration.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

class UserDefaults;

// The user's capture pause: one end time (seconds since 1970) in the user defaults, so that it
// survives a restart and every part of the app sees the same answer. Any thread may call it.
class CapturePauseManager {
public:
    static constexpr const char* pausedUntilKey = "capturePause.pausedUntil";

    // What follows a pause or resume on the main thread: an app health snapshot with the given
    // reason, and a spoken announcement with high priority. Unset hooks do nothing.
    struct Hooks {
        std::function<void(const QString& reason)> emitHealthSnapshot;
        std::function<void(const QString& text)> announce;
    };

    // The standard user defaults under "capturePause.pausedUntil".
    static CapturePauseManager& shared();

    explicit CapturePauseManager(UserDefaults& defaults,
                                 QString defaultsKey = QString::fromLatin1(pausedUntilKey));

    const QString defaultsKey;
    UserDefaults& defaults;

    // Paused while `now` is strictly before the stored end; an end that has passed is removed. No
    // key, or a value that is not a number, is no pause (and such a value stays).
    bool isPaused(const QDateTime& now);
    // Stores the end of `duration` from `now` (replacing any pause) and announces it.
    void pause(PauseDuration duration, const QDateTime& now);
    // Removes the pause, also when there is none, and announces it.
    void resume();
    // The stored end, passed or not; none without a number under the key.
    std::optional<QDateTime> pausedUntil() const;

    void setHooks(Hooks hooks);

private:
    void afterChange(const QString& announcement);

    // Serialises this manager's read-and-remove against its writes, so an expiring pause never
    // removes a new one stored meanwhile.
    std::mutex stateMutex_;
    mutable std::mutex hooksMutex_;
    Hooks hooks_;
};
