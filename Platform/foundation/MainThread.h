#pragma once

#include <functional>

// The Qt GUI thread is the main thread. These helpers need a QCoreApplication.
bool isMainThread();

// Queues `fn` to run on the main thread's event loop; returns at once, even on the main thread.
void runOnMain(std::function<void()> fn);
