#include "NextDraftNudge.h"

#include "core/Rubric.h"

#include <QMetaType>
#include <algorithm>

namespace {

const QString enabledKey = QStringLiteral("nextDraftNudge.enabled");
const QString pendingLensKey = QStringLiteral("nextDraftNudge.pendingLens");
const QString pendingAtKey = QStringLiteral("nextDraftNudge.pendingAt");
const QString dismissedUntilKey = QStringLiteral("nextDraftNudge.dismissedUntil");
const QString shownDayKey = QStringLiteral("nextDraftNudge.shownDay");
const QString lastShownAtKey = QStringLiteral("nextDraftNudge.lastShownAt");
const QString lastShownLensKey = QStringLiteral("nextDraftNudge.lastShownLens");
const QString engagedShownAtKey = QStringLiteral("nextDraftNudge.engagedShownAt");

// Only a stored number is a time: a text or a flag under a time key is somebody else's mistake.
std::optional<double> time(const UserDefaults& defaults, const QString& key) {
    const QVariant value = defaults.object(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> text(const UserDefaults& defaults, const QString& key) {
    const QVariant value = defaults.object(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

namespace NextDraftNudge {

bool isEnabled(UserDefaults& defaults) {
    const QVariant value = defaults.object(enabledKey);
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

std::optional<QString> weakLens(const QMap<QString, int>& scores, int threshold) {
    const QStringList& order = Rubric::dimensions();
    int best = 0;
    for (const QString& key : order)
        best = std::max(best, scores.value(key, 0));
    if (best < 1 || best > threshold)
        return std::nullopt;
    std::optional<QString> weakest;
    int lowest = 0;
    for (const QString& key : order) {
        const int score = scores.value(key, 0);
        if (!weakest || score < lowest) {
            weakest = key;
            lowest = score;
        }
    }
    return weakest;
}

void recordScore(const QMap<QString, int>& scores, double now, UserDefaults& defaults) {
    if (const std::optional<QString> weak = weakLens(scores, 2)) {
        defaults.set(pendingLensKey, *weak);
        defaults.set(pendingAtKey, now);
    } else {
        defaults.remove(pendingLensKey);
        defaults.remove(pendingAtKey);
    }
}

std::optional<QString> lensToShow(bool glyphHidden, double now, const QString& today,
                                  UserDefaults& defaults) {
    if (!isEnabled(defaults) || glyphHidden)
        return std::nullopt;
    const std::optional<QString> lens = text(defaults, pendingLensKey);
    const std::optional<double> pendingAt = time(defaults, pendingAtKey);
    if (!lens || !pendingAt)
        return std::nullopt;
    const double age = now - *pendingAt;
    if (age < 0 || age > offerWindowSeconds)
        return std::nullopt;
    if (text(defaults, shownDayKey) == today)
        return std::nullopt;
    if (const std::optional<double> until = time(defaults, dismissedUntilKey); until && now < *until)
        return std::nullopt;
    return lens;
}

void markShown(const QString& lens, double now, const QString& today, UserDefaults& defaults) {
    defaults.set(shownDayKey, today);
    defaults.set(lastShownAtKey, now);
    defaults.set(lastShownLensKey, lens);
    defaults.remove(engagedShownAtKey);
    defaults.remove(pendingLensKey);
    defaults.remove(pendingAtKey);
}

bool isEngagement(std::optional<double> shownAt, std::optional<double> alreadyEngagedFor, double now) {
    if (!shownAt)
        return false;
    if (alreadyEngagedFor && *alreadyEngagedFor == *shownAt)
        return false;
    const double elapsed = now - *shownAt;
    return elapsed >= 0 && elapsed <= engagementWindowSeconds;
}

std::optional<QString> markEngagedIfRecent(double now, UserDefaults& defaults) {
    const std::optional<double> shownAt = time(defaults, lastShownAtKey);
    if (!shownAt)
        return std::nullopt;
    if (!isEngagement(shownAt, time(defaults, engagedShownAtKey), now))
        return std::nullopt;
    defaults.set(engagedShownAtKey, *shownAt);
    return text(defaults, lastShownLensKey);
}

void clearAll(UserDefaults& defaults) {
    for (const QString& key : {pendingLensKey, pendingAtKey, shownDayKey, dismissedUntilKey, lastShownAtKey,
                               lastShownLensKey, engagedShownAtKey})
        defaults.remove(key);
}

} // namespace NextDraftNudge
