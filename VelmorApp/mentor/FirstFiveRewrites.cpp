#include "FirstFiveRewrites.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"

namespace FirstFiveRewrites {

bool isDone(const UserDefaults& defaults) {
    return defaults.boolForKey(QString::fromLatin1(doneKey));
}

QString line(int filled, const QString& chord) {
    const QString of = QStringLiteral(" of ") + QString::number(goal);
    if (filled <= 1)
        return QStringLiteral("1") + of + QStringLiteral(". The onboarding rewrite counts.");
    if (filled < goal)
        return QString::number(filled) + of + QStringLiteral(". ") + chord +
               QStringLiteral(" in any prompt field adds the next.");
    return QString::number(goal) + of + QStringLiteral(". ") + chord +
           QStringLiteral(" is part of how you work now.");
}

QString mentorChord(const Config& config) {
    const std::optional<Config::Hotkey> stored = config.mentorHotkey();
    return HotkeyManager::displayString(stored ? stored->keyCode : HotkeyManager::defaultKeyCode,
                                        stored ? stored->modifierFlags : HotkeyManager::defaultModifiers);
}

void reportShownIfNew(int count, UserDefaults& defaults, Analytics& analytics) {
    const QString key = QString::fromLatin1(lastReportedCountKey);
    if (defaults.integerForKey(key) == count)
        return;
    defaults.set(key, count);
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    if (!consent.granted)
        return;
    analytics.track(QStringLiteral("first_five_progress_shown"),
                    QVariantMap{{QStringLiteral("count"), count}}, std::nullopt, consent.generation);
}

void noteCloseoutShown(const QString& today, UserDefaults& defaults) {
    const QString key = QString::fromLatin1(closeoutDayKey);
    const std::optional<QString> day = defaults.stringForKey(key);
    if (!day) {
        defaults.set(key, today);
        return;
    }
    if (*day != today)
        defaults.set(QString::fromLatin1(doneKey), true);
}

void clear(UserDefaults& defaults) {
    for (const char* key : {doneKey, lastReportedCountKey, closeoutDayKey})
        defaults.remove(QString::fromLatin1(key));
}

} // namespace FirstFiveRewrites
