#pragma once

#include <functional>

// The expanded day wall as the popover controller opens it: made for a day, refreshed and brought
// forward when asked again, and forgotten once it closes. Main thread.
class ExpandWindow {
public:
    virtual ~ExpandWindow() = default;
    // Reloads the shown day.
    virtual void refresh() = 0;
    // Brings the window to the front (centred when it has no saved place).
    virtual void present() = 0;
    // Set by the controller; called when the window closes.
    std::function<void()> onClose;
};
