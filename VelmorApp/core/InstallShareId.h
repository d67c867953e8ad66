#pragma once

#include <QString>

// A random, stable identifier of this installation (share links, cohort statistics, analytics).
namespace InstallShareId {

// Creates and stores the identifier on first use; safe to call from any thread.
QString current();

} // namespace InstallShareId
