#include "CaptureHealthTelemetry.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>

// Calls a function every interval on a thread of its own until cancelled. Cancelling from the
// timer's own thread (the last owner let go inside a firing) detaches instead of joining itself.
class RepeatingTimerThread {
public:
    RepeatingTimerThread(std::chrono::milliseconds interval, std::function<void()> fire)
        : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_, interval, fire = std::move(fire)] {
            std::unique_lock lock(state->mutex);
            while (true) {
                if (state->changed.wait_for(lock, interval, [&] { return state->cancelled; }))
                    return;
                lock.unlock();
                fire();
                lock.lock();
            }
        });
    }
    ~RepeatingTimerThread() {
        {
            std::lock_guard lock(state_->mutex);
            state_->cancelled = true;
        }
        state_->changed.notify_all();
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool cancelled = false;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

namespace {

using Counter = CaptureHealthTelemetry::Counter;

constexpr std::pair<Counter, const char*> counterNames[] = {
    {Counter::clientObserved, "client_observed"},
    {Counter::composerObserved, "composer_observed"},
    {Counter::composerDiscovered, "composer_discovered"},
    {Counter::draftObserved, "draft_observed"},
    {Counter::focusLost, "focus_lost"},
    {Counter::draftFocusLost, "draft_focus_lost"},
    {Counter::axReadFailure, "ax_read_failure"},
    {Counter::observerInstallFailure, "observer_install_failure"},
    {Counter::focusedElementMissing, "focused_element_missing"},
    {Counter::composerRoleMismatch, "composer_role_mismatch"},
    {Counter::sendCandidateClear, "send_candidate_clear"},
    {Counter::sendCandidateShrink, "send_candidate_shrink"},
    {Counter::sendCanceledRefill, "send_canceled_refill"},
    {Counter::sendCanceledDuplicate, "send_canceled_duplicate"},
    {Counter::sendConfirmedTimeout, "send_confirmed_timeout"},
    {Counter::sendConfirmedEcho, "send_confirmed_echo"},
    {Counter::sendConfirmedStable, "send_confirmed_stable"},
    {Counter::persistSuccess, "persist_success"},
    {Counter::persistFailure, "persist_failure"},
};

} // namespace

const std::array<Counter, 19>& CaptureHealthTelemetry::allCounters() {
    static const std::array<Counter, 19> counters = [] {
        std::array<Counter, 19> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = counterNames[i].first;
        return all;
    }();
    return counters;
}

QString CaptureHealthTelemetry::toString(Counter counter) {
    for (const auto& [value, name] : counterNames)
        if (value == counter)
            return QString::fromLatin1(name);
    return {};
}

CaptureHealthTelemetry::CaptureHealthTelemetry(ConsentSource consent, Clock now, Sink sink,
                                               std::chrono::milliseconds flushInterval)
    : consent_(std::move(consent)),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      sink_(std::move(sink)), flushInterval_(flushInterval) {}

CaptureHealthTelemetry::CaptureHealthTelemetry(ConsentSource consent, Sink sink)
    : CaptureHealthTelemetry(std::move(consent), nullptr, std::move(sink)) {}

CaptureHealthTelemetry::~CaptureHealthTelemetry() {
    std::unique_ptr<RepeatingTimerThread> timer;
    {
        std::lock_guard guard(lock_);
        timer = std::move(timer_);
    }
    // Joined outside the lock: a firing in progress may be waiting for it.
}

bool CaptureHealthTelemetry::refreshConsentLocked() {
    const ConsentState state = consent_ ? consent_() : ConsentState{};
    if (!generation_ || *generation_ != state.generation || !state.granted) {
        rows_.clear();
        draftPresent_.clear();
        startedAt_ = now_();
        generation_ = state.generation;
    }
    return state.granted;
}

bool CaptureHealthTelemetry::countingAllowedLocked() {
    return refreshConsentLocked() && running_;
}

CaptureHealthContext CaptureHealthTelemetry::boundedContextLocked(const CaptureHealthContext& context) {
    if (rows_.count(context))
        return context;
    const CaptureHealthContext chosen =
        rows_.size() > maxRows - 2 ? CaptureHealthContext::unknownContext() : context;
    rows_.try_emplace(chosen);
    return chosen;
}

void CaptureHealthTelemetry::incrementLocked(Counter counter, const CaptureHealthContext& context) {
    qint64& value = rows_[context][counter];
    value = std::min(value + 1, counterCap);
}

void CaptureHealthTelemetry::increment(Counter counter, const CaptureHealthContext& context) {
    std::lock_guard guard(lock_);
    if (countingAllowedLocked())
        incrementLocked(counter, boundedContextLocked(context));
}

void CaptureHealthTelemetry::increment(Counter counter, const CaptureHealthContext& context,
                                       std::optional<quint64> token) {
    std::lock_guard guard(lock_);
    if (countingAllowedLocked() && token && generation_ == token)
        incrementLocked(counter, boundedContextLocked(context));
}

std::optional<quint64> CaptureHealthTelemetry::currentToken() {
    std::lock_guard guard(lock_);
    if (countingAllowedLocked())
        return generation_;
    return std::nullopt;
}

void CaptureHealthTelemetry::observeDraft(bool present, const CaptureHealthContext& context) {
    std::lock_guard guard(lock_);
    if (!countingAllowedLocked())
        return;
    const CaptureHealthContext c = boundedContextLocked(context);
    if (present) {
        if (draftPresent_.insert(c).second)
            incrementLocked(Counter::draftObserved, c);
    } else {
        draftPresent_.erase(c);
    }
}

void CaptureHealthTelemetry::focusLost(const CaptureHealthContext& context) {
    std::lock_guard guard(lock_);
    if (!countingAllowedLocked())
        return;
    const CaptureHealthContext c = boundedContextLocked(context);
    incrementLocked(Counter::focusLost, c);
    if (draftPresent_.erase(c))
        incrementLocked(Counter::draftFocusLost, c);
}

void CaptureHealthTelemetry::start() {
    std::lock_guard guard(lock_);
    if (running_)
        return;
    running_ = true;
    refreshConsentLocked();
    startedAt_ = now_();
    std::weak_ptr<CaptureHealthTelemetry> weak = weak_from_this();
    timer_ = std::make_unique<RepeatingTimerThread>(flushInterval_, [weak] {
        if (auto telemetry = weak.lock())
            telemetry->flush();
    });
}

void CaptureHealthTelemetry::stop() {
    flush();
    std::unique_ptr<RepeatingTimerThread> timer;
    {
        std::lock_guard guard(lock_);
        running_ = false;
        timer = std::move(timer_);
        rows_.clear();
        draftPresent_.clear();
        startedAt_.reset();
    }
    // Joined outside the lock: a firing in progress may be waiting for it.
}

void CaptureHealthTelemetry::flush() {
    std::lock_guard guard(lock_);
    if (!refreshConsentLocked() || !running_)
        return;
    const QDateTime t = now_();
    const QDateTime started = startedAt_.value_or(t);
    const double elapsed = double(started.msecsTo(t)) / 1000.0;
    if (!(elapsed > 0))
        return;
    if (rows_.empty())
        rows_.try_emplace(CaptureHealthContext::unknownContext());
    const qint64 windowSeconds = std::min(qint64(std::floor(elapsed)), maxWindowSeconds);
    for (auto& [context, counts] : rows_) {
        QVariantMap properties{
            {QStringLiteral("client"), CaptureHealthContext::toString(context.client)},
            {QStringLiteral("site"), CaptureHealthContext::toString(context.site)},
            {QStringLiteral("window_seconds"), windowSeconds},
        };
        if (context.targetAppVersion)
            properties.insert(QStringLiteral("target_app_version"), *context.targetAppVersion);
        for (Counter counter : allCounters()) {
            const auto found = counts.find(counter);
            properties.insert(toString(counter), found == counts.end() ? qint64(0) : found->second);
        }
        if (sink_)
            sink_(properties, *generation_);
        counts.clear();
    }
    startedAt_ = t;
}

std::map<CaptureHealthContext, CaptureHealthTelemetry::Row> CaptureHealthTelemetry::rows() const {
    std::lock_guard guard(lock_);
    return rows_;
}

std::optional<quint64> CaptureHealthTelemetry::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

bool CaptureHealthTelemetry::running() const {
    std::lock_guard guard(lock_);
    return running_;
}
