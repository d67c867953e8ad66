#pragma once

#include "Platform/foundation/MainThread.h"

#include <QtGlobal>

// Service calls block on the network (or on a refresh in flight); on the GUI thread they would
// freeze the interface, so a debug build stops at the first such call.
inline void expectWorkerThread(const char* operation) {
    Q_ASSERT_X(!isMainThread(), operation, "blocking service call on the main thread");
    Q_UNUSED(operation);
}
