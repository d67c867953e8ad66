#include "KeychainItems.h"

#include "SecretServiceKeychain.h"

#include <mutex>

namespace {

std::mutex& installLock() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KeychainItems>& installed() {
    static std::shared_ptr<KeychainItems> items;
    return items;
}

} // namespace

std::shared_ptr<KeychainItems> KeychainItems::current() {
    std::lock_guard guard(installLock());
    if (!installed())
        installed() = std::make_shared<SecretServiceKeychain>();
    return installed();
}

void KeychainItems::install(std::shared_ptr<KeychainItems> items) {
    std::lock_guard guard(installLock());
    installed() = std::move(items);
}
