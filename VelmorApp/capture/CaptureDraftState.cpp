#include "CaptureDraftState.h"

#include <cmath>

bool captureElapsedAtLeast(const QDateTime& from, const QDateTime& now, double seconds) {
    return from.msecsTo(now) >= std::llround(seconds * 1000.0);
}

std::optional<CaptureConfirmedSend> CaptureDraftState::confirmPendingSend() {
    if (!pendingSendText)
        return std::nullopt;
    CaptureConfirmedSend send{*pendingSendText, pendingSendBundleID, pendingHealthContext,
                              pendingHealthToken};
    clearPendingSend();
    lastCommittedText = send.text;
    lastCommittedBundleID = send.bundleID;
    return send;
}

void CaptureDraftState::clearPendingSend() {
    pendingSendText.reset();
    pendingSendBundleID.clear();
    pendingSendAt.reset();
    pendingHealthToken.reset();
}

bool CaptureDraftState::pendingSendDue(const QDateTime& now, double interval) const {
    return pendingSendAt && captureElapsedAtLeast(*pendingSendAt, now, interval);
}

std::optional<CaptureConfirmedSend> CaptureDraftState::confirmIfExpired(const QDateTime& now,
                                                                        double interval) {
    if (!pendingSendText || !pendingSendDue(now, interval))
        return std::nullopt;
    return confirmPendingSend();
}
