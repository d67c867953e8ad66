#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// Watches for capture that lost its permission or went silent, keeping its evidence in the
// "watchdog." preferences.
class CaptureWatchdog {
public:
    static inline const QStringList stateKeys{
        QStringLiteral("watchdog.lastClientObservedAt"), QStringLiteral("watchdog.lastComposerObservedAt"),
        QStringLiteral("watchdog.lastDraftObservedAt"),  QStringLiteral("watchdog.observationStartAt"),
        QStringLiteral("watchdog.grantLost.reported"),   QStringLiteral("watchdog.silent.lastReportedAt")};

    // Forgets every piece of evidence (forget-everything); the standard preferences by default.
    static void clearState();
    static void clearState(UserDefaults& defaults);
};
