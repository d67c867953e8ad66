#include "CapturePauseManager.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/UserDefaults.h"

#include <QVariant>

#include <cmath>

namespace {

// Numbers only: a text, even a numeric one, is not a stored end.
std::optional<double> storedSeconds(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double seconds = value.toDouble();
        if (!std::isfinite(seconds))
            return std::nullopt;
        return seconds;
    }
    default:
        return std::nullopt;
    }
}

QDateTime instantFromSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

} // namespace

CapturePauseManager& CapturePauseManager::shared() {
    static CapturePauseManager* manager = new CapturePauseManager(UserDefaults::standard());
    return *manager;
}

CapturePauseManager::CapturePauseManager(UserDefaults& defaults, QString defaultsKey)
    : defaultsKey(std::move(defaultsKey)), defaults(defaults) {}

std::optional<QDateTime> CapturePauseManager::pausedUntil() const {
    if (const auto seconds = storedSeconds(defaults.object(defaultsKey)))
        return instantFromSeconds(*seconds);
    return std::nullopt;
}

bool CapturePauseManager::isPaused(const QDateTime& now) {
    std::lock_guard lock(stateMutex_);
    const std::optional<QDateTime> end = pausedUntil();
    if (!end)
        return false;
    if (now < *end)
        return true;
    defaults.remove(defaultsKey);
    return false;
}

void CapturePauseManager::pause(PauseDuration duration, const QDateTime& now) {
    const QDateTime end = endDate(duration, now);
    {
        std::lock_guard lock(stateMutex_);
        defaults.set(defaultsKey, double(end.toMSecsSinceEpoch()) / 1000.0);
    }
    afterChange(QStringLiteral("Capture paused until ") + shortLabel(duration, now) + QStringLiteral("."));
}

void CapturePauseManager::resume() {
    {
        std::lock_guard lock(stateMutex_);
        defaults.remove(defaultsKey);
    }
    afterChange(QStringLiteral("Capture resumed."));
}

void CapturePauseManager::setHooks(Hooks hooks) {
    std::lock_guard lock(hooksMutex_);
    hooks_ = std::move(hooks);
}

void CapturePauseManager::afterChange(const QString& announcement) {
    Hooks hooks;
    {
        std::lock_guard lock(hooksMutex_);
        hooks = hooks_;
    }
    if (!hooks.emitHealthSnapshot && !hooks.announce)
        return;
    runOnMain([hooks, announcement] {
        if (hooks.emitHealthSnapshot)
            hooks.emitHealthSnapshot(QStringLiteral("state_change"));
        if (hooks.announce)
            hooks.announce(announcement);
    });
}
