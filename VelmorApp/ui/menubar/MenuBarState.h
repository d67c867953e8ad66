#pragma once

#include <optional>

// What the status item shows, ordered by raw value.
enum class MenuBarState { idle = 0, capturing = 1, analyzing = 2, newTip = 3, recapPending = 4, error = 5 };

// The state of a raw value; none for any other number.
inline std::optional<MenuBarState> menuBarStateFromRaw(int raw) {
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return static_cast<MenuBarState>(raw);
}
