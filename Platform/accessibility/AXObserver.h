#pragma once

#include "AXElement.h"
#include "AXError.h"

#include <QString>

#include <functional>
#include <sys/types.h>

// Notifications of one application process. The callback runs on the main thread with the element
// that was registered and the notification's name; it must not block (hand the work to a queue).
// Supported: "AXValueChanged" on a text element (changes of its text, its children's included), and
// "AXWindowMoved" / "AXWindowResized" on an application element (any of its windows) or a window.
// Registrations end when the observer is released.
class AXObserver {
public:
    using Callback = std::function<void(const AXElement& element, const QString& notification)>;

    virtual ~AXObserver() = default;

    virtual pid_t pid() const = 0;
    // notificationAlreadyRegistered for the same element and name twice; notificationUnsupported for
    // a name outside the list above; invalidUIElement for an element of another process.
    virtual AXError addNotification(const AXElement& element, const QString& notification) = 0;
    virtual AXError removeNotification(const AXElement& element, const QString& notification) = 0;
};
