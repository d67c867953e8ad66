#include "ScoringActivity.h"

#include <QtGlobal>

#include <chrono>
#include <mutex>
#include <utility>

namespace ScoringActivity {
namespace {

constexpr double reservationSeconds = 60.0;

double systemUptime() {
    // steady_clock is CLOCK_MONOTONIC on Linux: seconds since boot, not moved by clock changes.
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// All guarded by lock().
struct State {
    int count = 0;
    double installReservedUntil = 0;
    UptimeSource uptime;

    double now() const { return uptime ? uptime() : systemUptime(); }
};

// Both live to the very end of the process: a worker may still end its call during exit.
State& state() {
    static State* s = new State;
    return *s;
}

// Never held across a request or another lock.
std::mutex& lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

} // namespace

void begin() {
    std::lock_guard guard(lock());
    State& s = state();
    if (s.now() < s.installReservedUntil)
        throw CancellationError();
    ++s.count;
}

void end() {
    std::lock_guard guard(lock());
    State& s = state();
    Q_ASSERT_X(s.count > 0, "ScoringActivity::end", "end() without a matching begin()");
    --s.count;
}

bool reserveInstallIfIdle() {
    std::lock_guard guard(lock());
    State& s = state();
    const double uptime = s.now();
    if (s.count != 0 || uptime < s.installReservedUntil)
        return false;
    s.installReservedUntil = uptime + reservationSeconds;
    return true;
}

bool isScoringInFlight() {
    std::lock_guard guard(lock());
    return state().count > 0;
}

void clearInstallReservation() {
    std::lock_guard guard(lock());
    state().installReservedUntil = 0;
}

int count() {
    std::lock_guard guard(lock());
    return state().count;
}

double installReservedUntil() {
    std::lock_guard guard(lock());
    return state().installReservedUntil;
}

void setUptimeSource(UptimeSource source) {
    std::lock_guard guard(lock());
    state().uptime = std::move(source);
}

} // namespace ScoringActivity
