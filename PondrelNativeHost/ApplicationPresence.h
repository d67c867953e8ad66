#pragma once

#include <chrono>

// Whether the application runs for this user: it holds its well-known name on the session bus for
// as long as it runs. No session bus, or any failure to ask it, counts as not running.
namespace ApplicationPresence {

// How long the whole bus exchange (connect, authenticate, the name query) may take; the browser
// waits that long at most.
inline constexpr std::chrono::milliseconds exchangeBound{1000};

// Gives up, answering false, when the bus has authenticated but not answered by `deadline`. A name
// resolution, a connect or an authentication that blocks is not bounded here: AnswerDeadline is.
bool isRunning(const char* busName, std::chrono::steady_clock::time_point deadline);

} // namespace ApplicationPresence
