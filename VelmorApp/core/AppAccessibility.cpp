#include "AppAccessibility.h"

#include "core/Config.h"

#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/NotificationCenter.h"

namespace AppAccessibility {

namespace {
bool bridgeInstalled = false;
}

const QString& didChange() {
    static const QString name = QStringLiteral("VelmorAccessibilityDidChange");
    return name;
}

void installNotificationBridge() {
    Q_ASSERT(isMainThread());
    if (bridgeInstalled)
        return;
    bridgeInstalled = true;
    // Held for the life of the process, as the observation is never removed.
    static const auto* observed = new std::shared_ptr<Appearance>(Appearance::shared());
    QObject::connect(observed->get(), &Appearance::displayOptionsChanged, observed->get(),
                     [] { NotificationCenter::shared().post(didChange()); });
}

void announce(const QString& text, Priority priority) {
    Q_ASSERT(isMainThread());
    if (!Config::shared().accessibilityAnnouncementsEnabled())
        return;
    // Qt 6.4's accessibility bridge has no announcement event on Linux (QAccessibleAnnouncementEvent
    // arrives in Qt 6.8); until then the confirmation is silent.
    Q_UNUSED(text);
    Q_UNUSED(priority);
}

} // namespace AppAccessibility
