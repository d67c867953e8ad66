#include "CaptureWatchdog.h"

#include "Platform/foundation/UserDefaults.h"

void CaptureWatchdog::clearState() {
    clearState(UserDefaults::standard());
}

void CaptureWatchdog::clearState(UserDefaults& defaults) {
    for (const QString& key : stateKeys)
        defaults.remove(key);
}
