#include "AtspiObserver.h"

#include "Platform/foundation/MainThread.h"

namespace Atspi {

bool Observer::supported(const QString& name) {
    return name == QLatin1String("AXValueChanged") || name == QLatin1String("AXWindowMoved") ||
           name == QLatin1String("AXWindowResized");
}

AXError Observer::addNotification(const AXElement& element, const QString& notification) {
    if (element.isNull())
        return AXError::invalidUIElement;
    if (!supported(notification))
        return AXError::notificationUnsupported;
    if (element.pid() != pid_)
        return AXError::invalidUIElement;
    std::lock_guard lock(mutex_);
    for (const auto& r : registrations_)
        if (r.first == element && r.second == notification)
            return AXError::notificationAlreadyRegistered;
    registrations_.push_back({element, notification});
    return AXError::success;
}

AXError Observer::removeNotification(const AXElement& element, const QString& notification) {
    std::lock_guard lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
        if (it->first == element && it->second == notification) {
            registrations_.erase(it);
            return AXError::success;
        }
    }
    return AXError::notificationNotRegistered;
}

std::vector<AXElement> Observer::registered(const QString& notification) {
    std::lock_guard lock(mutex_);
    std::vector<AXElement> out;
    for (const auto& r : registrations_)
        if (r.second == notification)
            out.push_back(r.first);
    return out;
}

bool Observer::isRegistered(const AXElement& element, const QString& notification) {
    std::lock_guard lock(mutex_);
    for (const auto& r : registrations_)
        if (r.first == element && r.second == notification)
            return true;
    return false;
}

void Observer::deliver(const AXElement& element, const QString& notification) {
    std::weak_ptr<Observer> weak = weak_from_this();
    runOnMain([weak, element, notification] {
        auto self = weak.lock();
        if (self && self->isRegistered(element, notification))
            self->callback_(element, notification);
    });
}

} // namespace Atspi
