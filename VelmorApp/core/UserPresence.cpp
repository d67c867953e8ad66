#include "UserPresence.h"

#include <mutex>

namespace UserPresence {
namespace {

std::mutex& mutex() {
    static std::mutex instance;
    return instance;
}

Sources& sources() {
    static Sources instance;
    return instance;
}

Sources current() {
    std::lock_guard lock(mutex());
    return sources();
}

} // namespace

void setSources(Sources replacement) {
    std::lock_guard lock(mutex());
    sources() = std::move(replacement);
}

bool screenLocked() {
    const Sources now = current();
    return now.screenLocked && now.screenLocked().value_or(false);
}

double idleSeconds() {
    const Sources now = current();
    if (!now.idleSeconds)
        return 0;
    const std::optional<double> seconds = now.idleSeconds();
    return seconds && *seconds > 0 ? *seconds : 0;
}

bool isPresent() {
    return !screenLocked() && idleSeconds() < 120;
}

} // namespace UserPresence
