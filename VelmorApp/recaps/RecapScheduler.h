#pragma once

#include "core/RecapCadence.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

// Announces the recaps as user notifications: the weekly one on Fridays at the weekly hour, the
// daily one on weekdays at the daily hour (Monday to Thursday under the default cadence), local
// time. A recap due while the user is away waits until they return or it expires; after a wake the
// timers are re-armed and a time missed in sleep is caught up. GUI thread only.
class RecapScheduler {
public:
    // A timer the scheduler armed; destroying it cancels it.
    class Timer {
    public:
        virtual ~Timer() = default;
    };
    struct Notification {
        QString identifier;
        QString title;
        QString body;
        QVariantMap userInfo;
    };
    using PostCompletion = std::function<void(std::optional<QString> error)>;
    using AuthorizationAnswer = std::function<void(bool granted, std::optional<QString> error)>;
    using Unsubscribe = std::function<void()>;

    // Everything the scheduler reaches outside itself. An empty member takes the default: the wall
    // clock, timers on the Qt event loop, the standard preferences, the store's count, user presence,
    // the workspace's wake and unlock notices, and the desktop's notifications.
    struct Environment {
        std::function<QDateTime()> now;
        std::function<std::unique_ptr<Timer>(const QDateTime& fireAt, std::function<void()> fire)> oneShot;
        std::function<std::unique_ptr<Timer>(int intervalSeconds, std::function<void()> fire)> repeating;
        UserDefaults* defaults = nullptr;
        std::function<int()> countUnassistedPromptsToday;
        std::function<bool()> isPresent;
        std::function<void(const Notification&, PostCompletion)> post;
        // Asks for permission only when it has not been decided; calls back only when it asked.
        std::function<void(AuthorizationAnswer)> requestAuthorizationIfNeeded;
        std::function<void()> refreshNotificationAvailability;
        std::function<Unsubscribe(std::function<void()>)> observeWake;
        std::function<Unsubscribe(std::function<void()>)> observeUnlock;
        std::function<void(const QString& kind)> notificationShown; // the funnel event
    };

    static constexpr const char* lastWeeklyFiredAtKey = "recap.lastWeeklyFiredAt";
    static constexpr const char* lastDailyFiredAtKey = "recap.lastDailyFiredAt";
    static constexpr const char* pendingWeeklyExpiresAtKey = "recap.pendingWeekly.expiresAt";
    static constexpr const char* pendingDailyExpiresAtKey = "recap.pendingDaily.expiresAt";
    static constexpr const char* pendingDailyCountKey = "recap.pendingDaily.count";
    static constexpr int presencePollSeconds = 60;
    static constexpr int dailyMinimumPrompts = 5;

    RecapScheduler(int weeklyHour, int dailyHour);
    RecapScheduler(int weeklyHour, int dailyHour, Environment environment);
    ~RecapScheduler();
    RecapScheduler(const RecapScheduler&) = delete;
    RecapScheduler& operator=(const RecapScheduler&) = delete;

    std::function<void()> onWeeklyFire;
    std::function<void()> onDailyFire;

    void start(); // again: undoes the previous start first
    void stop();  // stored preferences and pending recaps stay

    bool hasPending() const;
    bool presencePollRunning() const { return presenceTimer_ != nullptr; }

    // Calendar arithmetic in the current time zone, for any given time.
    static QDateTime nextWeeklyFireDate(int hour, const QDateTime& now);
    static QDateTime nextDailyFireDate(int hour, const QDateTime& now, RecapCadence cadence);
    static std::optional<QDateTime> mostRecentPastFire(bool weekly, int hour, const QDateTime& now,
                                                       RecapCadence cadence);

    // An instant as the log writes it: "2026-03-06 14:00:00 +0000".
    static QString logInstant(const QDateTime& instant);

private:
    QDateTime now() const;
    UserDefaults& defaults() const;
    RecapCadence cadence() const;
    void scheduleNextWeekly();
    void scheduleNextDaily();
    void onWeeklyFireTick();
    void onDailyFireTick();
    void deliverWeeklyOrDefer();
    void deliverDailyOrDefer(int promptCount);
    void postWeeklyNotification();
    void postDailyNotification(int promptCount);
    void post(const Notification& notification, const QString& kind, const char* failureLine);
    void flushPendingIfPresent();
    void startPresencePollIfNeeded();
    void stopPresencePollIfIdle();
    void registerWakeObserver();
    void registerUnlockObserver();
    void catchUpMissedFires();
    void requestNotificationAuthorizationIfNeeded();
    bool present() const;

    Environment env_;
    int weeklyHour_;
    int dailyHour_;
    std::unique_ptr<Timer> weeklyTimer_;
    std::unique_ptr<Timer> dailyTimer_;
    std::unique_ptr<Timer> presenceTimer_;
    Unsubscribe wakeObserver_;
    Unsubscribe unlockObserver_;
    // Timer and observer callbacks check this before touching the scheduler.
    std::shared_ptr<RecapScheduler*> self_;
};
