#include "AnalyticsConsent.h"

#include "Platform/foundation/UserDefaults.h"

#include <mutex>

namespace {

const QString grantedKey = QStringLiteral("analytics.consent.granted");
const QString askedKey = QStringLiteral("analytics.consent.asked");
const QString previousVersionKey = QStringLiteral("diagnostics.previousLaunchVersion");
const QString previousBuildKey = QStringLiteral("diagnostics.previousLaunchBuild");

std::mutex& diagnosticLock() {
    static std::mutex mutex;
    return mutex;
}

quint64 diagnosticGeneration = 0; // guarded by diagnosticLock()

} // namespace

namespace AnalyticsConsent {

bool granted() {
    const UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.contains(grantedKey))
        return true;
    return defaults.boolForKey(grantedKey);
}

void setGranted(bool value) {
    std::lock_guard lock(diagnosticLock());
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(grantedKey, value);
    defaults.set(askedKey, true);
    if (!value) {
        defaults.remove(previousVersionKey);
        defaults.remove(previousBuildKey);
    }
    ++diagnosticGeneration;
}

Snapshot snapshot() {
    std::lock_guard lock(diagnosticLock());
    return Snapshot{granted(), diagnosticGeneration};
}

void reset() {
    std::lock_guard lock(diagnosticLock());
    UserDefaults& defaults = UserDefaults::standard();
    if (granted()) {
        defaults.remove(grantedKey);
        defaults.remove(askedKey);
    }
    defaults.remove(previousVersionKey);
    defaults.remove(previousBuildKey);
    ++diagnosticGeneration;
}

} // namespace AnalyticsConsent
