#pragma once

#include <QString>

// The application's accessibility signal and spoken confirmations (the platform's `Accessibility`
// is the reader of other applications; this one is the application's own, as AppAppearance is).
namespace AppAccessibility {

enum class Priority { low = 10, medium = 50, high = 90 };

// "VelmorAccessibilityDidChange": posted on NotificationCenter::shared() (main thread, no user
// info) when the desktop's display options or one of the user's overrides changed. Observers
// re-read what they depend on.
const QString& didChange();

// Forwards the desktop's display-options notice to didChange; later calls do nothing.
void installNotificationBridge();

// Speaks a short confirmation unless the user switched announcements off. Qt 6.4 cannot post an
// announcement to the Linux accessibility bus, so nothing is spoken yet.
void announce(const QString& text, Priority priority);

} // namespace AppAccessibility
