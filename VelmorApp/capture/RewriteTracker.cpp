#include "RewriteTracker.h"

#include "Platform/foundation/Text.h"
#include "core/Logger.h"

#include <QCryptographicHash>

RewriteTracker& RewriteTracker::shared() {
    static RewriteTracker instance;
    return instance;
}

RewriteTracker::RewriteTracker(MonotonicClock now) : now_(std::move(now)) {}

RewriteTracker::TimePoint RewriteTracker::now() const {
    return now_ ? now_() : std::chrono::steady_clock::now();
}

QString RewriteTracker::hash(const QString& text) {
    const QByteArray digest = QCryptographicHash::hash(text.trimmed().toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

bool RewriteTracker::isWithin(const Entry& entry, TimePoint at,
                              std::chrono::steady_clock::duration window) const {
    const auto age = at - entry.acceptedAt;
    return age >= std::chrono::steady_clock::duration::zero() && age < window;
}

void RewriteTracker::sweepLocked(TimePoint at) {
    for (auto it = byHash_.begin(); it != byHash_.end();) {
        if (isWithin(it.value(), at, sweepAge))
            ++it;
        else
            it = byHash_.erase(it);
    }
}

void RewriteTracker::recordAccepted(const QString& text, const QString& measure) {
    const QString key = hash(text);
    const Entry entry{now(), measure};
    queue_.sync([&] {
        byHash_.insert(key, entry);
        sweepLocked(now());
    });
    Logger::log(QStringLiteral("RewriteTracker: recorded rewrite (%1, text %2 chars)")
                    .arg(measure)
                    .arg(Text::graphemeCount(text)));
}

bool RewriteTracker::isWithinBlockWindow(const QString& text) {
    const QString key = hash(text);
    return queue_.sync([&] {
        const auto it = byHash_.constFind(key);
        return it != byHash_.constEnd() && isWithin(it.value(), now(), blockWindow);
    });
}

std::optional<QString> RewriteTracker::measureWithinTagWindow(const QString& text) {
    const QString key = hash(text);
    return queue_.sync([&]() -> std::optional<QString> {
        const auto it = byHash_.constFind(key);
        if (it == byHash_.constEnd() || !isWithin(it.value(), now(), tagWindow))
            return std::nullopt;
        return it.value().measure;
    });
}

void RewriteTracker::clearAll() {
    queue_.sync([&] { byHash_.clear(); });
}
