#include "AnalysisHealthTelemetry.h"

#include <algorithm>
#include <utility>

namespace {

qint64 saturatingAdd(qint64 value, qint64 amount) {
    return std::min(value + amount, AnalysisHealthTelemetry::counterCap);
}

} // namespace

qint64 AnalysisHealthTelemetry::Counts::failureCount(Failure bucket) const {
    const auto it = failures.find(bucket);
    return it == failures.end() ? 0 : it->second;
}

AnalysisHealthTelemetry::AnalysisHealthTelemetry(ConsentSource consent, Clock now)
    : consent_(std::move(consent)), now_(std::move(now)), windowStarted_(now_()) {}

AnalysisHealthTelemetry& AnalysisHealthTelemetry::shared() {
    // Scoring calls on workers may still finish while the process exits.
    static AnalysisHealthTelemetry* telemetry = new AnalysisHealthTelemetry(
        [] { return AnalyticsConsent::snapshot(); }, [] { return QDateTime::currentDateTimeUtc(); });
    return *telemetry;
}

std::optional<AnalysisHealthTelemetry::Attempt> AnalysisHealthTelemetry::begin(Operation operation,
                                                                               qint64 inputCount) {
    std::lock_guard guard(lock_);
    const AnalyticsConsent::Snapshot consent = consent_();
    resetIfNeeded(consent.granted, consent.generation);
    if (!consent.granted)
        return std::nullopt;

    Counts& counts = counts_[operation];
    counts.attempts = saturatingAdd(counts.attempts, 1);
    counts.inputs = saturatingAdd(counts.inputs, std::clamp<qint64>(inputCount, 0, counterCap));
    qint64& inFlight = inFlight_[operation];
    inFlight = saturatingAdd(inFlight, 1);
    return Attempt{operation, consent.generation};
}

void AnalysisHealthTelemetry::recordSuccess(const std::optional<Attempt>& attempt, bool transportSucceeded) {
    record(attempt, std::nullopt, transportSucceeded);
}

void AnalysisHealthTelemetry::recordFailure(const std::optional<Attempt>& attempt, Failure failure,
                                            bool transportSucceeded) {
    record(attempt, failure, transportSucceeded);
}

void AnalysisHealthTelemetry::record(const std::optional<Attempt>& attempt, std::optional<Failure> failure,
                                     bool transportSucceeded) {
    std::lock_guard guard(lock_);
    const AnalyticsConsent::Snapshot consent = consent_();
    resetIfNeeded(consent.granted, consent.generation);
    if (!consent.granted || !attempt || attempt->generation != consent.generation)
        return;

    Counts& counts = counts_[attempt->operation];
    qint64& inFlight = inFlight_[attempt->operation];
    inFlight = std::max<qint64>(inFlight - 1, 0);
    if (!failure) {
        counts.completions = saturatingAdd(counts.completions, 1);
        lastSuccess_[attempt->operation] = now_();
    }
    if (transportSucceeded)
        counts.transportSuccesses = saturatingAdd(counts.transportSuccesses, 1);
    if (failure) {
        qint64& bucket = counts.failures[*failure];
        bucket = saturatingAdd(bucket, 1);
    }
}

void AnalysisHealthTelemetry::resetIfNeeded(bool granted, quint64 generation) {
    if (granted && generation_ && *generation_ == generation)
        return;
    counts_.clear();
    inFlight_.clear();
    lastSuccess_.clear();
    windowStarted_ = now_();
    generation_ = generation;
}

AnalysisHealthTelemetry::State AnalysisHealthTelemetry::state() const {
    std::lock_guard guard(lock_);
    return State{generation_, counts_, inFlight_, lastSuccess_, windowStarted_};
}

QString AnalysisHealthTelemetry::toString(Operation operation) {
    switch (operation) {
    case Operation::batch:
        return QStringLiteral("batch");
    case Operation::mentor:
        return QStringLiteral("mentor");
    case Operation::rollup:
        return QStringLiteral("rollup");
    case Operation::coach:
        return QStringLiteral("coach");
    }
    return QStringLiteral("batch");
}

QString AnalysisHealthTelemetry::toString(Failure failure) {
    switch (failure) {
    case Failure::auth:
        return QStringLiteral("auth");
    case Failure::network:
        return QStringLiteral("network");
    case Failure::timeout:
        return QStringLiteral("timeout");
    case Failure::http:
        return QStringLiteral("http");
    case Failure::decode:
        return QStringLiteral("decode");
    }
    return QStringLiteral("decode");
}
