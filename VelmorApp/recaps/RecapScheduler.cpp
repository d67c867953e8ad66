#include "RecapScheduler.h"

#include "Platform/foundation/Localization.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/notifications/UserNotifications.h"
#include "Platform/workspace/Workspace.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "core/UserPresence.h"
#include "store/Database.h"
#include "telemetry/Funnel.h"

#include <QTimeZone>
#include <QTimer>
#include <QUuid>

namespace {

QTimeZone zone() {
    return QTimeZone::systemTimeZone();
}

// Sunday 1 ... Saturday 7.
int weekday(const QDate& date) {
    return date.dayOfWeek() % 7 + 1;
}

QDateTime hourOf(const QDate& day, int hour) {
    return QDateTime(day, QTime(hour, 0, 0), zone());
}

QDate localDay(const QDateTime& instant) {
    return instant.toTimeZone(zone()).date();
}

// Fires at a wall-clock instant. QTimer counts monotonic time, which stops in suspend and ignores
// clock changes: a fire that comes early by the wall clock waits out the rest. The QTimer is
// released later, since a fire usually replaces the timer that is firing.
class WallClockTimer : public RecapScheduler::Timer {
public:
    WallClockTimer(QDateTime fireAt, std::function<QDateTime()> now, std::function<void()> fire)
        : fireAt_(std::move(fireAt)), now_(std::move(now)), fire_(std::move(fire)), timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
            if (now_().msecsTo(fireAt_) > 1000)
                arm();
            else
                fire_();
        });
        arm();
    }
    ~WallClockTimer() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }

private:
    void arm() {
        const qint64 ms = std::clamp<qint64>(now_().msecsTo(fireAt_), 0, 7LL * 86400 * 1000 + 60000);
        timer_->start(static_cast<int>(ms));
    }
    QDateTime fireAt_;
    std::function<QDateTime()> now_;
    std::function<void()> fire_;
    QTimer* timer_;
};

class RepeatingTimer : public RecapScheduler::Timer {
public:
    RepeatingTimer(int seconds, std::function<void()> fire) : timer_(new QTimer) {
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
        timer_->start(seconds * 1000);
    }
    ~RepeatingTimer() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
};

// An observer of one workspace notice, removed by the returned function.
std::function<RecapScheduler::Unsubscribe(std::function<void()>)> workspaceNotice(Workspace::Notice notice) {
    return [notice](std::function<void()> fire) -> RecapScheduler::Unsubscribe {
        std::shared_ptr<Workspace> workspace = Workspace::current();
        const Workspace::Token token =
            workspace->addObserver(notice, [fire = std::move(fire)](const auto&) { fire(); });
        return [workspace, token] { workspace->removeObserver(token); };
    };
}

} // namespace

RecapScheduler::RecapScheduler(int weeklyHour, int dailyHour)
    : RecapScheduler(weeklyHour, dailyHour, Environment{}) {}

RecapScheduler::RecapScheduler(int weeklyHour, int dailyHour, Environment environment)
    : env_(std::move(environment)), weeklyHour_(weeklyHour), dailyHour_(dailyHour),
      self_(std::make_shared<RecapScheduler*>(this)) {
    if (!env_.now)
        env_.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!env_.oneShot)
        env_.oneShot = [now = env_.now](const QDateTime& at,
                                        std::function<void()> fire) -> std::unique_ptr<Timer> {
            return std::make_unique<WallClockTimer>(at, now, std::move(fire));
        };
    if (!env_.repeating)
        env_.repeating = [](int seconds, std::function<void()> fire) -> std::unique_ptr<Timer> {
            return std::make_unique<RepeatingTimer>(seconds, std::move(fire));
        };
    if (!env_.countUnassistedPromptsToday)
        env_.countUnassistedPromptsToday = [] { return Database::shared().countUnassistedPromptsToday(); };
    if (!env_.isPresent)
        env_.isPresent = [] { return UserPresence::isPresent(); };
    if (!env_.post)
        env_.post = [](const Notification& notification, PostCompletion done) {
            UserNotifications::shared().add(
                {notification.identifier, notification.title, notification.body, notification.userInfo},
                std::move(done));
        };
    if (!env_.requestAuthorizationIfNeeded)
        env_.requestAuthorizationIfNeeded = [](AuthorizationAnswer answer) {
            UserNotifications::shared().getSettings([answer](UserNotifications::Settings settings) {
                if (settings.authorizationStatus == UserNotifications::AuthorizationStatus::NotDetermined)
                    UserNotifications::shared().requestAuthorization(answer);
            });
        };
    if (!env_.observeWake)
        env_.observeWake = workspaceNotice(Workspace::Notice::didWake);
    if (!env_.observeUnlock)
        env_.observeUnlock = workspaceNotice(Workspace::Notice::screenDidUnlock);
    if (!env_.notificationShown)
        env_.notificationShown = [](const QString& kind) { Funnel::notificationShown(kind); };
}

RecapScheduler::~RecapScheduler() {
    *self_ = nullptr;
    stop();
}

QDateTime RecapScheduler::now() const {
    return env_.now();
}
UserDefaults& RecapScheduler::defaults() const {
    return env_.defaults ? *env_.defaults : UserDefaults::standard();
}
RecapCadence RecapScheduler::cadence() const {
    return Config::recapCadence(defaults());
}
bool RecapScheduler::present() const {
    return env_.isPresent();
}

QString RecapScheduler::logInstant(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QDateTime RecapScheduler::nextWeeklyFireDate(int hour, const QDateTime& now) {
    const QDate today = localDay(now);
    int d = 6 - weekday(today);
    if (d < 0)
        d += 7;
    const QDateTime fire = hourOf(today.addDays(d), hour);
    if (!fire.isValid())
        return now.addSecs(604800);
    if (now < fire)
        return fire;
    const QDateTime next = hourOf(fire.toTimeZone(zone()).date().addDays(7), hour);
    return next.isValid() ? next : fire.addSecs(604800);
}

QDateTime RecapScheduler::nextDailyFireDate(int hour, const QDateTime& now, RecapCadence cadence) {
    QDate day = localDay(now);
    QDateTime candidate = hourOf(day, hour);
    if (!candidate.isValid())
        return now.addSecs(86400);
    if (candidate <= now) {
        day = day.addDays(1);
        candidate = hourOf(day, hour);
    }
    const int lastAccepted = cadence == RecapCadence::both ? 5 : 6; // Thursday, Friday
    while (weekday(day) < 2 || weekday(day) > lastAccepted) {
        day = day.addDays(1);
        candidate = hourOf(day, hour);
    }
    return candidate;
}

std::optional<QDateTime> RecapScheduler::mostRecentPastFire(bool weekly, int hour, const QDateTime& now,
                                                            RecapCadence cadence) {
    const QDate today = localDay(now);
    for (int offset = 0; offset >= -8; --offset) {
        const QDate day = today.addDays(offset);
        const QDateTime candidate = hourOf(day, hour);
        if (!candidate.isValid() || candidate > now)
            continue;
        const int w = weekday(day);
        if (weekly) {
            if (w == 6)
                return candidate;
            continue;
        }
        if (w == 7 || w == 1)
            continue;
        if (cadence == RecapCadence::both && w == 6)
            continue;
        return candidate;
    }
    return std::nullopt;
}

void RecapScheduler::scheduleNextWeekly() {
    const QDateTime fire = nextWeeklyFireDate(weeklyHour_, now());
    Logger::log(QStringLiteral("recap-scheduler: next weekly run at %1 (in %2s)")
                    .arg(logInstant(fire))
                    .arg(now().secsTo(fire)));
    weeklyTimer_ = env_.oneShot(fire, [weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock(); self && *self)
            (*self)->onWeeklyFireTick();
    });
}

void RecapScheduler::scheduleNextDaily() {
    const QDateTime fire = nextDailyFireDate(dailyHour_, now(), cadence());
    Logger::log(QStringLiteral("recap-scheduler: next daily run at %1 (in %2s)")
                    .arg(logInstant(fire))
                    .arg(now().secsTo(fire)));
    dailyTimer_ = env_.oneShot(fire, [weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock(); self && *self)
            (*self)->onDailyFireTick();
    });
}

void RecapScheduler::onWeeklyFireTick() {
    Q_ASSERT(isMainThread());
    const RecapCadence current = cadence();
    if (current == RecapCadence::daily) {
        Logger::log(
            QStringLiteral("recap-scheduler: weekly tick skipped (cadence=%1)").arg(toString(current)));
        scheduleNextWeekly();
        return;
    }
    Logger::log(QStringLiteral("recap-scheduler: weekly tick firing"));
    defaults().set(QString::fromLatin1(lastWeeklyFiredAtKey), now());
    deliverWeeklyOrDefer();
    if (onWeeklyFire)
        onWeeklyFire();
    scheduleNextWeekly();
}

void RecapScheduler::onDailyFireTick() {
    Q_ASSERT(isMainThread());
    const RecapCadence current = cadence();
    if (current == RecapCadence::weekly) {
        Logger::log(
            QStringLiteral("recap-scheduler: daily tick skipped (cadence=%1)").arg(toString(current)));
        scheduleNextDaily();
        return;
    }
    if (current == RecapCadence::both && weekday(localDay(now())) == 6) {
        Logger::log(QStringLiteral(
            "recap-scheduler: daily tick on Friday skipped (cadence=both, weekly takes precedence)"));
        scheduleNextDaily();
        return;
    }
    const int count = env_.countUnassistedPromptsToday();
    if (count < dailyMinimumPrompts) {
        Logger::log(QStringLiteral("recap-scheduler: daily tick suppressed (%1 < %2 prompts today)")
                        .arg(count)
                        .arg(dailyMinimumPrompts));
        scheduleNextDaily();
        return;
    }
    Logger::log(QStringLiteral("recap-scheduler: daily tick firing (%1 prompts today)").arg(count));
    defaults().set(QString::fromLatin1(lastDailyFiredAtKey), now());
    deliverDailyOrDefer(count);
    if (onDailyFire)
        onDailyFire();
    scheduleNextDaily();
}

void RecapScheduler::deliverWeeklyOrDefer() {
    if (present()) {
        postWeeklyNotification();
        return;
    }
    const QDate day = localDay(now()).addDays(3);
    const QDateTime expiry = day.isValid() ? day.startOfDay(zone()) : localDay(now()).startOfDay(zone());
    defaults().set(QString::fromLatin1(pendingWeeklyExpiresAtKey), expiry);
    Logger::log(QStringLiteral("recap-scheduler: weekly deferred \u2014 user away (expires %1)")
                    .arg(logInstant(expiry)));
    startPresencePollIfNeeded();
}

void RecapScheduler::deliverDailyOrDefer(int promptCount) {
    if (present()) {
        postDailyNotification(promptCount);
        return;
    }
    const QDateTime expiry = localDay(now()).addDays(1).startOfDay(zone());
    defaults().set(QString::fromLatin1(pendingDailyExpiresAtKey), expiry);
    defaults().set(QString::fromLatin1(pendingDailyCountKey), promptCount);
    Logger::log(QStringLiteral("recap-scheduler: daily deferred \u2014 user away (expires %1)")
                    .arg(logInstant(expiry)));
    startPresencePollIfNeeded();
}

void RecapScheduler::post(const Notification& notification, const QString& kind, const char* failureLine) {
    env_.notificationShown(kind); // reported once the content is complete, whatever the server says
    const QString prefix = QString::fromLatin1(failureLine);
    env_.post(notification, [prefix](std::optional<QString> error) {
        if (error)
            Logger::log(prefix + *error);
    });
}

void RecapScheduler::postWeeklyNotification() {
    Notification notification;
    notification.identifier =
        QStringLiteral("velmor.recap.weekly.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    notification.title = L10n::text("notif.weekly.title", "Your week is ready.",
                                    "User notification title \u2014 weekly recap available");
    notification.body = L10n::text("notif.weekly.body", "Open Pondrel to see what we noticed.",
                                   "User notification body \u2014 weekly recap available");
    notification.userInfo = {{QStringLiteral("recap_kind"), QStringLiteral("weekly")},
                             {QStringLiteral("notif_kind"), QStringLiteral("weekly_recap")}};
    post(notification, QStringLiteral("weekly_recap"), "recap-scheduler: weekly notif post failed: ");
}

void RecapScheduler::postDailyNotification(int promptCount) {
    Notification notification;
    notification.identifier =
        QStringLiteral("velmor.recap.daily.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    notification.title = L10n::text("notif.daily.title", "A quick look at today's thinking.",
                                    "User notification title \u2014 daily recap available");
    // The count goes in by replacement: a translation is never used as a printf format.
    notification.body =
        L10n::text("notif.daily.body", "%d prompts so far. Open Pondrel to read the day back.",
                   "User notification body \u2014 daily recap available. %d is the prompt count")
            .replace(QLatin1String("%d"), QString::number(promptCount));
    notification.userInfo = {{QStringLiteral("recap_kind"), QStringLiteral("daily")},
                             {QStringLiteral("notif_kind"), QStringLiteral("daily_recap")}};
    post(notification, QStringLiteral("daily_recap"), "recap-scheduler: daily notif post failed: ");
}

bool RecapScheduler::hasPending() const {
    return defaults().contains(QString::fromLatin1(pendingWeeklyExpiresAtKey)) ||
           defaults().contains(QString::fromLatin1(pendingDailyExpiresAtKey));
}

void RecapScheduler::flushPendingIfPresent() {
    Q_ASSERT(isMainThread());
    UserDefaults& prefs = defaults();
    const QString weeklyKey = QString::fromLatin1(pendingWeeklyExpiresAtKey);
    if (const auto expiry = prefs.dateForKey(weeklyKey)) {
        if (now() < *expiry) {
            if (present()) {
                postWeeklyNotification();
                prefs.remove(weeklyKey);
                Logger::log(QStringLiteral("recap-scheduler: delivered deferred weekly on return"));
            }
        } else {
            prefs.remove(weeklyKey);
            Logger::log(QStringLiteral("recap-scheduler: pending weekly expired unsent"));
        }
    }
    const QString dailyKey = QString::fromLatin1(pendingDailyExpiresAtKey);
    const QString countKey = QString::fromLatin1(pendingDailyCountKey);
    if (const auto expiry = prefs.dateForKey(dailyKey)) {
        if (now() < *expiry) {
            if (present()) {
                postDailyNotification(static_cast<int>(prefs.integerForKey(countKey)));
                prefs.remove(dailyKey);
                prefs.remove(countKey);
                Logger::log(QStringLiteral("recap-scheduler: delivered deferred daily on return"));
            }
        } else {
            prefs.remove(dailyKey);
            prefs.remove(countKey);
            Logger::log(QStringLiteral("recap-scheduler: pending daily expired unsent"));
        }
    }
    if (hasPending())
        startPresencePollIfNeeded();
    else
        stopPresencePollIfIdle();
}

void RecapScheduler::startPresencePollIfNeeded() {
    if (!hasPending() || presenceTimer_)
        return;
    presenceTimer_ = env_.repeating(presencePollSeconds, [weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock(); self && *self)
            (*self)->flushPendingIfPresent();
    });
    Logger::log(QStringLiteral("recap-scheduler: presence poll started (%1s)").arg(presencePollSeconds));
}

void RecapScheduler::stopPresencePollIfIdle() {
    if (hasPending() || !presenceTimer_)
        return;
    presenceTimer_.reset();
    Logger::log(QStringLiteral("recap-scheduler: presence poll stopped (nothing pending)"));
}

void RecapScheduler::registerWakeObserver() {
    if (wakeObserver_)
        std::exchange(wakeObserver_, {})();
    if (!env_.observeWake)
        return;
    wakeObserver_ = env_.observeWake([weak = std::weak_ptr(self_)] {
        auto self = weak.lock();
        if (!self || !*self)
            return;
        Logger::log(QStringLiteral(
            "recap-scheduler: system woke \u2014 re-arming timers + checking for missed fires"));
        (*self)->catchUpMissedFires();
        if (*self)
            (*self)->scheduleNextWeekly();
        if (*self)
            (*self)->scheduleNextDaily();
        if (*self)
            (*self)->flushPendingIfPresent();
    });
}

void RecapScheduler::registerUnlockObserver() {
    if (unlockObserver_)
        std::exchange(unlockObserver_, {})();
    if (!env_.observeUnlock)
        return;
    unlockObserver_ = env_.observeUnlock([weak = std::weak_ptr(self_)] {
        auto self = weak.lock();
        if (!self || !*self)
            return;
        Logger::log(QStringLiteral("recap-scheduler: screen unlocked \u2014 flushing pending recaps"));
        (*self)->flushPendingIfPresent();
    });
}

void RecapScheduler::catchUpMissedFires() {
    const QDateTime distantPast = QDateTime::fromSecsSinceEpoch(-62135596800LL, Qt::UTC);
    const QDateTime lastWeekly =
        defaults().dateForKey(QString::fromLatin1(lastWeeklyFiredAtKey)).value_or(distantPast);
    const QDateTime lastDaily =
        defaults().dateForKey(QString::fromLatin1(lastDailyFiredAtKey)).value_or(distantPast);
    const RecapCadence current = cadence();
    const auto dueWeekly = mostRecentPastFire(true, weeklyHour_, now(), current);
    const auto dueDaily = mostRecentPastFire(false, dailyHour_, now(), current);
    if (current != RecapCadence::daily && dueWeekly && lastWeekly < *dueWeekly) {
        Logger::log(QStringLiteral("recap-scheduler: missed weekly fire %1 \u2014 catching up on wake")
                        .arg(logInstant(*dueWeekly)));
        onWeeklyFireTick();
    }
    if (current != RecapCadence::weekly && dueDaily && lastDaily < *dueDaily) {
        Logger::log(QStringLiteral("recap-scheduler: missed daily fire %1 \u2014 catching up on wake")
                        .arg(logInstant(*dueDaily)));
        onDailyFireTick();
    }
}

void RecapScheduler::requestNotificationAuthorizationIfNeeded() {
    if (!env_.requestAuthorizationIfNeeded)
        return;
    env_.requestAuthorizationIfNeeded(
        [refresh = env_.refreshNotificationAvailability](bool granted, std::optional<QString> error) {
            Logger::log(QStringLiteral("recap-scheduler: notification auth granted=%1 err=%2")
                            .arg(granted ? QStringLiteral("true") : QStringLiteral("false"),
                                 error.value_or(QStringLiteral("nil"))));
            if (refresh)
                refresh();
        });
}

void RecapScheduler::start() {
    Q_ASSERT(isMainThread());
    stop();
    requestNotificationAuthorizationIfNeeded();
    scheduleNextWeekly();
    scheduleNextDaily();
    registerWakeObserver();
    registerUnlockObserver();
    flushPendingIfPresent();
}

void RecapScheduler::stop() {
    weeklyTimer_.reset();
    dailyTimer_.reset();
    presenceTimer_.reset();
    if (wakeObserver_)
        std::exchange(wakeObserver_, {})();
    if (unlockObserver_)
        std::exchange(unlockObserver_, {})();
}
