#include "Appearance.h"

#include "Platform/foundation/MainThread.h"

namespace {

std::shared_ptr<Appearance>& sharedSlot() {
    static std::shared_ptr<Appearance> slot;
    return slot;
}

} // namespace

std::shared_ptr<Appearance> Appearance::shared() {
    Q_ASSERT(isMainThread());
    auto& slot = sharedSlot();
    if (!slot)
        slot = makePortalAppearance();
    return slot;
}

void Appearance::setShared(std::shared_ptr<Appearance> appearance) {
    Q_ASSERT(isMainThread());
    sharedSlot() = std::move(appearance);
}
