#pragma once

#include "Platform/foundation/CancellationError.h"

#include <functional>

// The handshake between scoring and the idle update installer, process-wide. Every scoring call
// counts itself in while it runs; the installer installs only when nothing is counted in, and then
// reserves the next 60 s of system uptime, during which no scoring call may start. Callable from
// any thread. One lock guards the count and the reservation; each operation holds it for its few
// instructions only, reading the uptime inside it, so a reservation and a new call never both win.
namespace ScoringActivity {

// Counts a scoring call in, or throws CancellationError at once (never waits) while an install is
// reserved. Every successful begin() is followed by exactly one end(), on failure paths too.
void begin();
void end();

// When nothing is in flight and no reservation is in force: reserves the next 60 s of uptime and
// returns true. Otherwise returns false and changes nothing (an existing reservation is not extended).
bool reserveInstallIfIdle();
bool isScoringInFlight();
void clearInstallReservation();

// The two guarded values, read under the lock.
int count();
double installReservedUntil(); // seconds of system uptime; 0 when none was set

// Seconds of monotonic time since boot, read under the lock by every operation above. Tests put
// a clock of their own in place; an empty function restores the system's.
using UptimeSource = std::function<double()>;
void setUptimeSource(UptimeSource source);

// begin() on construction, end() on destruction, so the pair holds on every path.
class Scope {
public:
    Scope() { begin(); }
    ~Scope() { end(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace ScoringActivity
