#pragma once

#include <functional>

// How a one-shot runner waits for work that may need the main thread: the work runs on a worker
// thread while the calling (main) thread turns its event loop in steps of 0.05 s, testing after
// each step whether the work has finished. Work queued for the main thread (runOnMain) therefore
// runs meanwhile. The work's exception is rethrown to the caller. A QCoreApplication is created for the wait
// when none exists yet.
namespace RunLoopPump {

void runWhilePumping(const std::function<void()>& work);

} // namespace RunLoopPump
