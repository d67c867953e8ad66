#pragma once

#include <QObject>

#include <chrono>
#include <exception>
#include <functional>

// Runs `work` (a blocking service call) on a thread of its own and hands its outcome to `done` back on
// the GUI thread, unless `owner` is gone by then: a late result for a closed view is dropped. Nobody
// waits for the thread: `work` must hold only what lives as long as it runs (copies, shared owners,
// the shared services), never its owner.
void runOnWorkerFor(QObject* owner, std::function<void()> work, std::function<void(std::exception_ptr)> done);

// Waits until every worker started above has finished its work and let go of what it held (tests,
// before what the work used goes away). False when `timeout` passed first.
bool waitForDetachedWorkers(std::chrono::milliseconds timeout);
