#pragma once

#include "core/AnalyticsConsent.h"

#include <QString>
#include <array>
#include <mutex>
#include <optional>

// Counters of the application health snapshot. Counts are made only under the user's analytics
// consent, and a count observed under an older consent generation is dropped.
class AppHealthTelemetry {
public:
    // The outcome of one access-token refresh.
    enum class RefreshOutcome { succeeded, rejected, network, timeout, otherHTTP, invalidResponse };
    static constexpr int refreshOutcomeCount = 6;
    static constexpr qint64 counterCap = 1'000'000;

    static AppHealthTelemetry& shared();
    AppHealthTelemetry() = default;

    // Adds one to the outcome's counter while consent is granted and, when a snapshot is given, only
    // when it was granted and its generation is still the current one. Never fails.
    void recordAuthRefresh(RefreshOutcome outcome,
                           const std::optional<AnalyticsConsent::Snapshot>& observedConsent);

    qint64 authRefreshCount(RefreshOutcome outcome) const;

    static QString toString(RefreshOutcome outcome); // "succeeded", ..., "other_http", "invalid_response"

private:
    mutable std::mutex mutex_;
    std::array<qint64, refreshOutcomeCount> refreshCounts_{};
};
