#pragma once

#include "KeychainItems.h"

#include <chrono>

// The desktop keychain through the freedesktop Secret Service (libsecret): one item per service and
// account, with the attributes "service" and "account", created in the default collection. Locked
// items are unlocked through the desktop's own prompt; a prompt that cannot be shown, a locked or
// missing default collection and an unreachable service are failures, never "not found". Every call
// ends within its limit: one the service has not finished by then answers notAvailable.
class SecretServiceKeychain : public KeychainItems {
public:
    static constexpr std::chrono::milliseconds defaultCallLimit{20'000};

    explicit SecretServiceKeychain(std::chrono::milliseconds callLimit = defaultCallLimit);

    ReadResult read(const QString& service, const QString& account) override;
    std::int32_t update(const QString& service, const QString& account, const QByteArray& data) override;
    std::int32_t add(const QString& service, const QString& account, const QByteArray& data) override;
    std::int32_t remove(const QString& service, const std::optional<QString>& account) override;

private:
    std::chrono::milliseconds callLimit_;
};
