#include "AnalysisHealthTelemetry.h"

#include "core/Analytics.h"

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

AnalysisHealthTelemetry::AnalysisHealthTelemetry(ConsentSource consent, Clock now, Sink sink,
                                                 std::shared_ptr<::Clock> timers)
    : consent_(std::move(consent)), now_(std::move(now)), sink_(std::move(sink)),
      timers_(timers ? std::move(timers) : ::Clock::system()), windowStarted_(now_()) {}

AnalysisHealthTelemetry::~AnalysisHealthTelemetry() {
    std::optional<::Clock::Token> timer;
    {
        std::lock_guard guard(lock_);
        timer.swap(timer_);
    }
    if (timer)
        timers_->cancel(*timer);
}

AnalysisHealthTelemetry& AnalysisHealthTelemetry::shared() {
    // Scoring calls on workers may still finish while the process exits.
    static AnalysisHealthTelemetry* telemetry = new AnalysisHealthTelemetry(
        [] { return AnalyticsConsent::snapshot(); }, [] { return QDateTime::currentDateTimeUtc(); },
        analyticsSink(Analytics::shared(), [] { return AnalyticsConsent::snapshot(); }));
    return *telemetry;
}

AnalysisHealthTelemetry::Sink AnalysisHealthTelemetry::analyticsSink(Analytics& analytics,
                                                                     ConsentSource consent) {
    return [&analytics, consent = std::move(consent)](const QVariantMap& properties, quint64 generation) {
        const AnalyticsConsent::Snapshot current = consent();
        if (!current.granted || current.generation != generation)
            return;
        analytics.track(QStringLiteral("analysis_health_summary"), properties, std::nullopt, generation);
    };
}

void AnalysisHealthTelemetry::start() {
    std::lock_guard guard(lock_);
    if (timer_)
        return;
    // The timer's tick only queues: the flush itself never runs on the main thread.
    timer_ = timers_->scheduleRepeating(summaryIntervalSeconds, summaryIntervalSeconds,
                                        [this] { queue_.async([this] { flush(); }); });
}

void AnalysisHealthTelemetry::stop() {
    std::optional<::Clock::Token> timer;
    {
        std::lock_guard guard(lock_);
        timer.swap(timer_);
    }
    if (timer)
        timers_->cancel(*timer);
    flush();
}

QString AnalysisHealthTelemetry::ageBucket(const std::optional<qint64>& ageSeconds) {
    if (!ageSeconds)
        return QStringLiteral("never");
    if (*ageSeconds < 300)
        return QStringLiteral("under_5m");
    if (*ageSeconds < 3600)
        return QStringLiteral("5m_to_1h");
    if (*ageSeconds < 86400)
        return QStringLiteral("1h_to_24h");
    return QStringLiteral("over_24h");
}

void AnalysisHealthTelemetry::flush() {
    std::map<Operation, Counts> counts;
    std::map<Operation, qint64> inFlight;
    std::map<Operation, QDateTime> lastSuccess;
    QDateTime reference;
    qint64 windowSeconds = 0;
    quint64 generation = 0;
    {
        std::lock_guard guard(lock_);
        const AnalyticsConsent::Snapshot consent = consent_();
        generation = consent.generation;
        resetIfNeeded(consent.granted, consent.generation);
        const qint64 windowMs = windowStarted_.msecsTo(now_());
        if (consent.granted)
            counts = counts_;
        inFlight = inFlight_;
        lastSuccess = lastSuccess_;
        reference = now_();
        if (consent.granted)
            for (const auto& [operation, calls] : inFlight)
                if (calls >= 1 && !counts.count(operation))
                    counts.emplace(operation, Counts{});
        windowSeconds = std::clamp<qint64>(windowMs / 1000, 0, maximumWindowSeconds);
        if (windowMs < 0)
            windowSeconds = 0;
        counts_.clear();
        windowStarted_ = now_();
    }

    for (const Operation operation :
         {Operation::batch, Operation::mentor, Operation::rollup, Operation::coach}) {
        const auto entry = counts.find(operation);
        if (entry == counts.end())
            continue;
        const Counts& c = entry->second;
        const auto calls = inFlight.find(operation);
        const auto success = lastSuccess.find(operation);
        const std::optional<qint64> age =
            success == lastSuccess.end() ? std::nullopt
                                         : std::optional<qint64>(success->second.msecsTo(reference) / 1000);
        QVariantMap properties{
            {QStringLiteral("operation"), toString(operation)},
            {QStringLiteral("window_seconds"), windowSeconds},
            {QStringLiteral("attempt_count"), c.attempts},
            {QStringLiteral("completion_count"), c.completions},
            {QStringLiteral("transport_success_count"), c.transportSuccesses},
            {QStringLiteral("input_count"), c.inputs},
            {QStringLiteral("in_flight_count"), calls == inFlight.end() ? qint64(0) : calls->second},
            {QStringLiteral("last_success_age_bucket"), ageBucket(age)},
        };
        for (const Failure bucket :
             {Failure::auth, Failure::network, Failure::timeout, Failure::http, Failure::decode})
            properties.insert(QStringLiteral("failure_%1_count").arg(toString(bucket)),
                              c.failureCount(bucket));
        const AnalyticsConsent::Snapshot consent = consent_();
        if (consent.granted && consent.generation == generation && sink_)
            sink_(properties, generation);
    }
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
