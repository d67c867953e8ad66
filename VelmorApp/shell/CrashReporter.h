#pragma once

#include <QString>

class Analytics;

// Leaves a small report, "last-crash.json" in the data folder, when an uncaught C++ exception
// ends the process, and hands it to analytics as "app_crashed" at the next launch. The report
// holds the exception's type, its message and the call stack, never prompt text.
namespace CrashReporter {

// Installs the uncaught-exception hand-off (replacing any earlier one), then forwards and deletes
// a report left by the previous run. Called once during launch, after analytics has started.
void installAndFlushPrior();
void installAndFlushPrior(Analytics& analytics);

// The report's path; computing it creates the data folder when it is missing.
QString dumpURL();

} // namespace CrashReporter
