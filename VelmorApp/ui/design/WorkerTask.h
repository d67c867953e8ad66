#pragma once

#include <QObject>

#include <exception>
#include <functional>

// Runs `work` (a blocking service call) on a thread of its own and hands its outcome to `done` back on
// the GUI thread, unless `owner` is gone by then: a late result for a closed view is dropped.
void runOnWorkerFor(QObject* owner, std::function<void()> work, std::function<void(std::exception_ptr)> done);
