#pragma once

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/SerialQueue.h"
#include "core/AnalyticsConsent.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class Analytics;

// Counts how the calls to the hosted scoring service fare, per kind of call, for the current
// analytics consent generation only. It holds no prompt text and no answers. Callable from any
// thread; nothing here reports an error.
class AnalysisHealthTelemetry {
public:
    enum class Operation { batch, mentor, rollup, coach };
    enum class Failure { auth, network, timeout, http, decode };

    // Every counter stops here instead of wrapping.
    static constexpr qint64 counterCap = 1'000'000'000;

    struct Counts {
        qint64 attempts = 0;
        qint64 completions = 0;
        qint64 transportSuccesses = 0; // answered with a 2xx status, decoded or not
        qint64 inputs = 0;
        std::map<Failure, qint64> failures;

        qint64 failureCount(Failure bucket) const;
        bool operator==(const Counts&) const = default;
    };

    // What begin() hands back, so the end of a call is counted only under the consent it began in.
    struct Attempt {
        Operation operation = Operation::batch;
        quint64 generation = 0;
    };

    // A copy of the guarded fields, taken under the lock.
    struct State {
        std::optional<quint64> generation;
        std::map<Operation, Counts> counts;
        std::map<Operation, qint64> inFlight;
        std::map<Operation, QDateTime> lastSuccess;
        QDateTime windowStarted;
    };

    using ConsentSource = std::function<AnalyticsConsent::Snapshot()>;
    using Clock = std::function<QDateTime()>;
    // Delivers one summary with the consent generation its window belonged to.
    using Sink = std::function<void(const QVariantMap& properties, quint64 generation)>;

    static constexpr double summaryIntervalSeconds = 300;
    static constexpr qint64 maximumWindowSeconds = 86'400;

    // Without a sink the summaries go nowhere; without timers the main thread's QTimers are used.
    AnalysisHealthTelemetry(ConsentSource consent, Clock now, Sink sink = {},
                            std::shared_ptr<::Clock> timers = nullptr);
    ~AnalysisHealthTelemetry(); // cancels a running timer
    AnalysisHealthTelemetry(const AnalysisHealthTelemetry&) = delete;
    AnalysisHealthTelemetry& operator=(const AnalysisHealthTelemetry&) = delete;

    // Reads the analytics consent and the wall clock and sends "analysis_health_summary" through
    // the analytics facade; created on first use, never released.
    static AnalysisHealthTelemetry& shared();
    // The delivery of the shared instance: "analysis_health_summary" through `analytics`, expecting
    // the window's generation, while `consent` still grants it.
    static Sink analyticsSink(Analytics& analytics, ConsentSource consent);

    // A summary every 300 s, flushed on the queue "pondrel.analysis-health"; a second start does
    // nothing. Main thread.
    void start();
    // Stops the timer, then flushes the window so far. Main thread.
    void stop();
    // Closes the window and hands one summary per operation with activity or calls in flight to the
    // sink, in the order batch, mentor, rollup, coach, while consent still covers them.
    void flush();

    // "never", "under_5m", "5m_to_1h", "1h_to_24h", "over_24h".
    static QString ageBucket(const std::optional<qint64>& ageSeconds);

    // None while consent is not granted. A negative input count adds nothing.
    std::optional<Attempt> begin(Operation operation, qint64 inputCount);
    void recordSuccess(const std::optional<Attempt>& attempt, bool transportSucceeded);
    void recordFailure(const std::optional<Attempt>& attempt, Failure failure, bool transportSucceeded);

    State state() const;

    static QString toString(Operation operation);
    static QString toString(Failure failure);

private:
    void record(const std::optional<Attempt>& attempt, std::optional<Failure> failure,
                bool transportSucceeded);
    // Lock held. A withdrawn consent or another generation starts empty counters and a new window.
    void resetIfNeeded(bool granted, quint64 generation);

    const ConsentSource consent_;
    const Clock now_;
    const Sink sink_;
    const std::shared_ptr<::Clock> timers_;

    // Taken before the consent's own lock, never the other way round.
    mutable std::mutex lock_;
    std::optional<quint64> generation_;
    std::map<Operation, Counts> counts_;
    std::map<Operation, qint64> inFlight_;
    std::map<Operation, QDateTime> lastSuccess_;
    QDateTime windowStarted_;
    std::optional<::Clock::Token> timer_;

    // Last member: destroyed first, so a flush it still drains sees every other member alive.
    SerialQueue queue_{QStringLiteral("pondrel.analysis-health")};
};
