#include "Appearance.h"

#include "Platform/foundation/MainThread.h"

#include <QCoreApplication>

namespace {

std::shared_ptr<Appearance>& sharedSlot() {
    static std::shared_ptr<Appearance> slot;
    return slot;
}

} // namespace

std::shared_ptr<Appearance> Appearance::shared() {
    Q_ASSERT(isMainThread());
    auto& slot = sharedSlot();
    if (!slot) {
        slot = makePortalAppearance();
        // The back end's bus connection must not outlive the application object.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { sharedSlot().reset(); });
    }
    return slot;
}

void Appearance::setShared(std::shared_ptr<Appearance> appearance) {
    Q_ASSERT(isMainThread());
    sharedSlot() = std::move(appearance);
}
