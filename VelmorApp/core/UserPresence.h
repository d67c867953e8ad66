#pragma once

#include <functional>
#include <optional>

// Whether the user is at the machine: the screen lock and the time since the last input, from the
// desktop's presence services. What a source cannot tell counts as present: nothing that waits for
// the user waits forever, and nothing installs behind their back.
namespace UserPresence {

struct Sources {
    std::function<std::optional<bool>()> screenLocked;  // none: unknown
    std::function<std::optional<double>()> idleSeconds; // none: unknown
};
// The shell installs the desktop's sources at launch; tests install their own.
void setSources(Sources sources);

// True only when the session says it is locked.
bool screenLocked();
// Seconds since the last input of any kind; 0 when unknown.
double idleSeconds();
// False while locked; otherwise whether the last input was less than 120 s ago.
bool isPresent();

} // namespace UserPresence
