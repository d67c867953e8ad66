#include "UserNotifications.h"

#include <mutex>

namespace {

std::mutex sharedMutex;
std::shared_ptr<UserNotifications>& sharedInstance() {
    static std::shared_ptr<UserNotifications> instance;
    return instance;
}

} // namespace

UserNotifications& UserNotifications::shared() {
    std::lock_guard lock(sharedMutex);
    auto& instance = sharedInstance();
    if (!instance)
        instance = makeFreedesktopNotifications();
    return *instance;
}

void UserNotifications::setSharedForTesting(std::shared_ptr<UserNotifications> instance) {
    std::lock_guard lock(sharedMutex);
    sharedInstance() = std::move(instance);
}

const char* toString(UserNotifications::AuthorizationStatus status) {
    switch (status) {
    case UserNotifications::AuthorizationStatus::NotDetermined:
        return "notDetermined";
    case UserNotifications::AuthorizationStatus::Denied:
        return "denied";
    case UserNotifications::AuthorizationStatus::Authorized:
        return "authorized";
    case UserNotifications::AuthorizationStatus::Provisional:
        return "provisional";
    case UserNotifications::AuthorizationStatus::Ephemeral:
        return "ephemeral";
    }
    return "denied";
}
