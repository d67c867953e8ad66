#include "AppHealthTelemetry.h"

#include <algorithm>

AppHealthTelemetry& AppHealthTelemetry::shared() {
    static AppHealthTelemetry* instance = new AppHealthTelemetry(); // used until the process ends
    return *instance;
}

void AppHealthTelemetry::recordAuthRefresh(RefreshOutcome outcome,
                                           const std::optional<AnalyticsConsent::Snapshot>& observedConsent) {
    const AnalyticsConsent::Snapshot now = AnalyticsConsent::snapshot();
    if (!now.granted)
        return;
    if (observedConsent && (!observedConsent->granted || observedConsent->generation != now.generation))
        return;
    std::lock_guard lock(mutex_);
    qint64& count = refreshCounts_[static_cast<std::size_t>(outcome)];
    count = std::min(count + 1, counterCap);
}

qint64 AppHealthTelemetry::authRefreshCount(RefreshOutcome outcome) const {
    std::lock_guard lock(mutex_);
    return refreshCounts_[static_cast<std::size_t>(outcome)];
}

QString AppHealthTelemetry::toString(RefreshOutcome outcome) {
    switch (outcome) {
    case RefreshOutcome::succeeded:
        return QStringLiteral("succeeded");
    case RefreshOutcome::rejected:
        return QStringLiteral("rejected");
    case RefreshOutcome::network:
        return QStringLiteral("network");
    case RefreshOutcome::timeout:
        return QStringLiteral("timeout");
    case RefreshOutcome::otherHTTP:
        return QStringLiteral("other_http");
    case RefreshOutcome::invalidResponse:
        break;
    }
    return QStringLiteral("invalid_response");
}
