#include "Scheduler.h"

#include "Analyzer.h"
#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/WakeNotice.h"
#include "SystemWake.h"
#include "core/DayKeys.h"
#include "core/Logger.h"
#include "store/Database.h"

#include <QThreadPool>

#include <exception>
#include <optional>

namespace {

// "2026-03-07 12:00:00 +0000": the instant in UTC with its offset.
QString logDate(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// The first instant at which the zone's wall clock shows `wall` or later: the instant itself when it
// exists (its first occurrence when it repeats), the end of the gap when the clock skips it.
std::optional<QDateTime> firstInstantShowing(const QDateTime& wall, const QTimeZone& zone) {
    const QDateTime candidate(wall.date(), wall.time(), zone);
    if (!candidate.isValid()) {
        // A wall time the clock skips: the clock resumes at the transition beside it.
        const QDateTime asStandard =
            QDateTime(wall.date(), wall.time(), Qt::UTC).addSecs(-zone.standardTimeOffset(wall));
        const QTimeZone::OffsetData transition = zone.nextTransition(asStandard.addSecs(-3 * 3600));
        if (transition.atUtc.isValid() && transition.atUtc <= asStandard.addSecs(3 * 3600))
            return transition.atUtc;
        return std::nullopt;
    }
    const QDateTime local = candidate.toTimeZone(zone);
    if (local.date() != wall.date() || local.time() != wall.time()) {
        // Qt moved a time that does not exist: the clock resumes at the transition after it.
        const QTimeZone::OffsetData transition = zone.nextTransition(candidate.addSecs(-2 * 3600));
        if (transition.atUtc.isValid() && transition.atUtc <= candidate.addSecs(2 * 3600))
            return transition.atUtc;
        return candidate;
    }
    // A repeated hour: the earlier of the two instants that show it.
    const QDateTime earlier = candidate.addSecs(-3600);
    if (earlier.toTimeZone(zone).date() == wall.date() && earlier.toTimeZone(zone).time() == wall.time())
        return earlier;
    return candidate;
}

} // namespace

struct Scheduler::State : std::enable_shared_from_this<State> {
    State(int h, Dependencies d) : hour(h), deps(std::move(d)) {}

    void catchUpIfNeeded(const QString& reason);
    void scheduleNext();
    void registerWakeObserver();
    void runAnalysisAsync(const QString& date);
    void replaceTimer(std::optional<Clock::Token> timer);

    std::optional<Clock::Token> timer;
    const int hour;
    std::optional<quint64> wakeObserver;
    std::optional<QDateTime> lastCatchUpAt;
    bool analysisInFlight = false;
    Dependencies deps;
    SerialQueue stateQueue{QStringLiteral("com.quorrin.velmorith.scheduler-state")};
};

Scheduler::Scheduler(int hour) : Scheduler(hour, Dependencies{}) {}

Scheduler::Scheduler(int hour, Dependencies d) {
    if (!d.clock)
        d.clock = Clock::system();
    if (!d.wake)
        d.wake = &systemWakeNotice();
    if (!d.store)
        d.store = &Database::shared();
    if (!d.analyze)
        d.analyze = [](const QString& date, GreetingHeadline::Mode mode) { Analyzer::analyze(date, mode); };
    if (!d.pool)
        d.pool = QThreadPool::globalInstance();
    state_ = std::make_shared<State>(hour, std::move(d));
}

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::start() {
    stop();
    state_->catchUpIfNeeded(QStringLiteral("startup"));
    state_->scheduleNext();
    state_->registerWakeObserver();
}

void Scheduler::stop() {
    state_->replaceTimer(std::nullopt);
    if (state_->wakeObserver) {
        state_->deps.wake->remove(*state_->wakeObserver);
        state_->wakeObserver.reset();
    }
}

bool Scheduler::isAnalysisInFlight() const {
    return state_->stateQueue.sync([this] { return state_->analysisInFlight; });
}

QDateTime Scheduler::nextFireDate(int hour, const QDateTime& now) {
    return nextFireDate(hour, now, QTimeZone::systemTimeZone());
}

QDateTime Scheduler::nextFireDate(int hour, const QDateTime& now, const QTimeZone& timeZone) {
    const QDateTime local = now.toTimeZone(timeZone);
    // An hour outside 0-23 rolls over into the neighbouring days, as the calendar reads it.
    const QDateTime wallToday = QDateTime(local.date(), QTime(0, 0)).addSecs(qint64(hour) * 3600);
    const std::optional<QDateTime> today = firstInstantShowing(wallToday, timeZone);
    if (!today)
        return now.addSecs(86400);
    if (now < *today)
        return *today;
    const std::optional<QDateTime> tomorrow = firstInstantShowing(wallToday.addDays(1), timeZone);
    return tomorrow ? *tomorrow : today->addSecs(86400);
}

void Scheduler::State::replaceTimer(std::optional<Clock::Token> next) {
    const std::optional<Clock::Token> previous = stateQueue.sync([&] {
        const std::optional<Clock::Token> old = timer;
        timer = next;
        return old;
    });
    if (previous)
        deps.clock->cancel(*previous);
}

void Scheduler::State::scheduleNext() {
    const QDateTime now = deps.clock->now();
    const QDateTime fire = nextFireDate(hour, now);
    const qint64 seconds = now.secsTo(fire);
    Logger::log(QStringLiteral("scheduler: next daily run at %1 (in %2s)").arg(logDate(fire)).arg(seconds));
    const std::weak_ptr<State> weak = weak_from_this();
    replaceTimer(deps.clock->schedule(static_cast<double>(now.msecsTo(fire)) / 1000.0, [weak] {
        if (const auto self = weak.lock()) {
            self->catchUpIfNeeded(QStringLiteral("scheduled"));
            self->scheduleNext();
        }
    }));
}

void Scheduler::State::registerWakeObserver() {
    if (wakeObserver)
        deps.wake->remove(*wakeObserver);
    const std::weak_ptr<State> weak = weak_from_this();
    wakeObserver = deps.wake->observe([weak] {
        Logger::log(QStringLiteral("scheduler: system woke from sleep"));
        if (const auto self = weak.lock()) {
            // Timers did not run while the machine slept: the day may have turned meanwhile.
            self->catchUpIfNeeded(QStringLiteral("wake"));
            self->scheduleNext();
        }
    });
}

void Scheduler::State::catchUpIfNeeded(const QString& reason) {
    const QDateTime now = deps.clock->now();
    enum class Gate { inFlight, debounced, passed };
    qint64 since = 0;
    const Gate gate = stateQueue.sync([&] {
        if (analysisInFlight)
            return Gate::inFlight;
        if (lastCatchUpAt && lastCatchUpAt->msecsTo(now) < debounceSeconds * 1000) {
            since = lastCatchUpAt->secsTo(now);
            return Gate::debounced;
        }
        lastCatchUpAt = now;
        return Gate::passed;
    });
    if (gate == Gate::inFlight) {
        Logger::log(QStringLiteral("scheduler: %1 tick skipped (analysis already in flight)").arg(reason));
        return;
    }
    if (gate == Gate::debounced) {
        Logger::log(QStringLiteral("scheduler: %1 tick debounced (last ran %2s ago)").arg(reason).arg(since));
        return;
    }

    deps.store->pruneOldPrompts(daysToKeep);
    const QString yesterday = Analyzer::yesterdayISODate(now, QTimeZone::systemTimeZone());
    if (deps.store->hasAnalysisCompletedAfterDay(yesterday)) {
        Logger::log(QStringLiteral("scheduler: %1 tick — %2 already analyzed").arg(reason, yesterday));
        return;
    }
    Logger::log(QStringLiteral("scheduler: %1 catch-up analysis for %2").arg(reason, yesterday));
    runAnalysisAsync(yesterday);
}

void Scheduler::State::runAnalysisAsync(const QString& date) {
    stateQueue.sync([this] { analysisInFlight = true; });
    const std::weak_ptr<State> weak = weak_from_this();
    auto analyze = deps.analyze;
    deps.pool->start([weak, analyze, date] {
        try {
            analyze(date, GreetingHeadline::Mode::morning);
        } catch (...) {
            Logger::log(QStringLiteral("scheduler: analysis failed for %1: %2")
                            .arg(date, errorText(std::current_exception())));
        }
        if (const auto self = weak.lock())
            self->stateQueue.sync([&self] { self->analysisInFlight = false; });
    });
}
