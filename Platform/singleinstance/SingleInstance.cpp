#include "SingleInstance.h"

#include <mutex>

namespace {
std::mutex sharedMutex;
std::unique_ptr<SingleInstance>& sharedSlot() {
    static std::unique_ptr<SingleInstance> slot;
    return slot;
}
} // namespace

SingleInstance& SingleInstance::shared() {
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    if (!slot)
        slot = makeSessionBusSingleInstance();
    return *slot;
}

void SingleInstance::setSharedForTesting(std::unique_ptr<SingleInstance> instance) {
    std::lock_guard lock(sharedMutex);
    sharedSlot() = std::move(instance);
}

const char* toString(SingleInstance::Claim claim) {
    switch (claim) {
    case SingleInstance::Claim::Claimed:
        return "claimed";
    case SingleInstance::Claim::HeldByAnother:
        return "held by another instance";
    case SingleInstance::Claim::Unavailable:
        return "no session bus";
    }
    return "unknown";
}
