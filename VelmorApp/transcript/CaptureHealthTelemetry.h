#pragma once

#include "CaptureHealthContext.h"

#include <QDateTime>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class RepeatingTimerThread;

// Capture's health counters: one set of counters per context, reported as one summary per context
// every 300 s. Counting happens only while the analytics consent is granted; a new consent
// generation discards the counts. No prompt text ever enters it. Every operation holds the one lock
// for its whole run (the consent source and the sink included) and may be called from any thread.
// Create it with std::make_shared: the summary timer holds it weakly.
class CaptureHealthTelemetry : public std::enable_shared_from_this<CaptureHealthTelemetry> {
public:
    enum class Counter {
        clientObserved,
        composerObserved,
        composerDiscovered,
        draftObserved,
        focusLost,
        draftFocusLost,
        axReadFailure,
        observerInstallFailure,
        focusedElementMissing,
        composerRoleMismatch,
        sendCandidateClear,
        sendCandidateShrink,
        sendCanceledRefill,
        sendCanceledDuplicate,
        sendConfirmedTimeout,
        sendConfirmedEcho,
        sendConfirmedStable,
        persistSuccess,
        persistFailure,
    };
    // In the order a summary lists them.
    static const std::array<Counter, 19>& allCounters();
    static QString toString(Counter counter);

    static constexpr qint64 counterCap = 1'000'000'000;
    static constexpr std::size_t maxRows = 64; // 63 contexts of their own plus the unknown one
    static constexpr qint64 maxWindowSeconds = 86'400;
    static constexpr std::chrono::milliseconds defaultFlushInterval{300'000};

    struct ConsentState {
        bool granted = false;
        quint64 generation = 0;
    };
    using ConsentSource = std::function<ConsentState()>;
    using Clock = std::function<QDateTime()>;
    using Sink = std::function<void(const QVariantMap& properties, quint64 generation)>;
    using Row = std::map<Counter, qint64>;

    // `flushInterval` is the summary period (tests shorten it).
    CaptureHealthTelemetry(ConsentSource consent, Clock now, Sink sink,
                           std::chrono::milliseconds flushInterval = defaultFlushInterval);
    CaptureHealthTelemetry(ConsentSource consent, Sink sink);
    ~CaptureHealthTelemetry();
    CaptureHealthTelemetry(const CaptureHealthTelemetry&) = delete;
    CaptureHealthTelemetry& operator=(const CaptureHealthTelemetry&) = delete;

    void start();
    void stop();
    void flush();

    void focusLost(const CaptureHealthContext& context);
    void observeDraft(bool present, const CaptureHealthContext& context);
    void increment(Counter counter, const CaptureHealthContext& context);
    void increment(Counter counter, const CaptureHealthContext& context, std::optional<quint64> token);
    // The generation while counting is allowed now, else none.
    std::optional<quint64> currentToken();

    // Copies of the guarded state, taken under the lock.
    std::map<CaptureHealthContext, Row> rows() const;
    std::optional<quint64> generation() const;
    bool running() const;

private:
    bool refreshConsentLocked();
    CaptureHealthContext boundedContextLocked(const CaptureHealthContext& context);
    void incrementLocked(Counter counter, const CaptureHealthContext& context);
    bool countingAllowedLocked();

    mutable std::mutex lock_;
    ConsentSource consent_;
    Clock now_;
    Sink sink_;
    std::chrono::milliseconds flushInterval_;
    std::optional<quint64> generation_;
    std::map<CaptureHealthContext, Row> rows_;
    std::set<CaptureHealthContext> draftPresent_;
    std::optional<QDateTime> startedAt_;
    std::unique_ptr<RepeatingTimerThread> timer_;
    bool running_ = false;
};
