#pragma once

#include <QString>

#include <optional>

// The analytics client's crash capture: a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE)
// leaves the signal's name in a small record file, written with async-signal-safe calls only; the
// next launch reports it and deletes it. The signal then goes on to the handler that was there
// before, or ends the process as it would have.
namespace FatalSignalRecorder {

// Installs the handlers once per process; later calls change nothing.
void install(const QString& recordPath);

// The signal name a crashed earlier run recorded, if any; the record is deleted.
std::optional<QString> takeRecord(const QString& recordPath);

} // namespace FatalSignalRecorder
