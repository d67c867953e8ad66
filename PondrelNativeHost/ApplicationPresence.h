#pragma once

// Whether the application runs for this user: it holds its well-known name on the session bus for
// as long as it runs. No session bus, or any failure to ask it, counts as not running.
namespace ApplicationPresence {

bool isRunning(const char* busName);

} // namespace ApplicationPresence
