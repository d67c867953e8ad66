#pragma once

#include <functional>

// Turns SIGINT and SIGTERM into a call of `onSignal` on the main thread's event loop, so the
// application can end through its normal quit path. Call once, on the main thread.
void installTerminationSignalHandler(std::function<void()> onSignal);
