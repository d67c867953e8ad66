#include "UpdateIdleInstaller.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "core/ScoringActivity.h"

#include <algorithm>

UpdateIdleInstaller::UpdateIdleInstaller(Dependencies dependencies)
    : config_(dependencies.config ? *dependencies.config : Config::shared()),
      defaults_(dependencies.defaults ? *dependencies.defaults : UserDefaults::standard()),
      analytics_(dependencies.analytics),
      currentSignals_(std::move(dependencies.currentSignals)),
      automaticInstallEnabled_(dependencies.automaticInstallEnabled ? std::move(dependencies.automaticInstallEnabled)
                                                                    : [] { return true; }),
      now_(dependencies.now ? std::move(dependencies.now) : [] { return QDateTime::currentDateTimeUtc(); }) {}

void UpdateIdleInstaller::start() {
    if (timer_)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(tickSeconds * 1000);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(now_()); });
    timer_->start();
    Logger::log(QStringLiteral("idle-install: watching for a safe install moment (every %1s)").arg(tickSeconds));
}

void UpdateIdleInstaller::stop() {
    timer_.reset();
}

void UpdateIdleInstaller::tick(const QDateTime& now) {
    if (!config_.updateIdleInstallEnabled() || !automaticInstallEnabled_())
        return;
    const std::optional<QDateTime> stagedAt = defaults_.dateForKey(stagedAtKey);
    if (!defaults_.stringForKey(stagedVersionKey) || !stagedAt) {
        stop();
        return;
    }
    const std::optional<QDateTime> lastAttempt = defaults_.dateForKey(lastAttemptAtKey);
    const Signals current = currentSignals_ ? currentSignals_() : Signals{};
    if (current.scoringActive)
        return;
    if (lastAttempt && lastAttempt->msecsTo(now) < attemptGapSeconds * 1000)
        return;

    QString reason;
    const double threshold = config_.updateIdleThresholdSeconds();
    if (current.screenLocked) {
        reason = QStringLiteral("screen_locked");
    } else if (current.idleSeconds < threshold) {
        return;
    } else if (current.frontmostIsAllowlisted) {
        // Idle in front of an AI app: the user may be reading an answer; wait much longer.
        if (current.idleSeconds >= std::max(1800.0, 6 * threshold))
            reason = QStringLiteral("idle_long");
        else if (stagedAt->msecsTo(now) >= config_.updateIdleForceAfterDays() * 86'400'000LL)
            reason = QStringLiteral("staged_stale");
        else
            return;
    } else {
        reason = QStringLiteral("idle");
    }

    if (!ScoringActivity::reserveInstallIfIdle())
        return;
    defaults_.set(lastAttemptAtKey, now);
    const qint64 age = stagedAgeDays(now, defaults_).value_or(0);
    Logger::log(QStringLiteral("idle-install: installing staged update (reason=%1, staged %2d)").arg(reason).arg(age));
    (analytics_ ? *analytics_ : Analytics::shared())
        .track(QStringLiteral("update_idle_install"),
               QVariantMap{{QStringLiteral("reason"), reason}, {QStringLiteral("staged_age_days"), age}});
    if (install)
        install(reason);
}

std::optional<qint64> UpdateIdleInstaller::stagedAgeDays(const QDateTime& now, const UserDefaults& defaults) {
    const std::optional<QDateTime> stagedAt = defaults.dateForKey(stagedAtKey);
    if (!defaults.stringForKey(stagedVersionKey) || !stagedAt)
        return std::nullopt;
    const qint64 days = stagedAt->msecsTo(now) / 86'400'000LL;
    return days < 1 ? 0 : days;
}

std::optional<qint64> UpdateIdleInstaller::stagedAgeDays(const QDateTime& now) {
    return stagedAgeDays(now, UserDefaults::standard());
}

void UpdateIdleInstaller::noteStaged(const QString& version, const QDateTime& now, UserDefaults& defaults) {
    if (defaults.stringForKey(stagedVersionKey) == version && defaults.dateForKey(stagedAtKey))
        return; // the first staging time stays
    defaults.set(stagedVersionKey, version);
    defaults.set(stagedAtKey, now);
    defaults.remove(lastAttemptAtKey);
}

void UpdateIdleInstaller::clearStaged(UserDefaults& defaults) {
    defaults.remove(stagedVersionKey);
    defaults.remove(stagedAtKey);
    defaults.remove(lastAttemptAtKey);
}

void UpdateIdleInstaller::clearIfInstalled(const QString& currentVersion, UserDefaults& defaults) {
    if (defaults.stringForKey(stagedVersionKey) == currentVersion)
        clearStaged(defaults);
}
