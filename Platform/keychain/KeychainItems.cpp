#include "KeychainItems.h"

#include "SecretServiceKeychain.h"

#include "Platform/foundation/BackendSlot.h"

namespace {

BackendSlot<KeychainItems, SecretServiceKeychain>& slot() {
    static BackendSlot<KeychainItems, SecretServiceKeychain> backend;
    return backend;
}

} // namespace

std::shared_ptr<KeychainItems> KeychainItems::current() { return slot().get(); }

void KeychainItems::install(std::shared_ptr<KeychainItems> items) { slot().install(std::move(items)); }
