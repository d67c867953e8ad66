#pragma once

#include <QString>

// The application's diagnostic log: "velmor.log" in the data folder, mirrored to standard error.
// Never fails visibly; any thread may log.
namespace Logger {

void log(const QString& message);

// The log file's path; the first call creates the data folder.
QString fileURL();

// Forgets the cached path and the write counter, so a test can move the data folder.
void resetForTesting();

} // namespace Logger
