#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The outcome of reading a credential from the keychain, as health telemetry reports it.
enum class CredentialReadHealth {
    NotAttempted,
    Present,
    Missing,
    Denied,
    Cancelled,
    InteractionNotAllowed,
    InvalidData,
    OtherError,
    LegacyRestored,
};

namespace CredentialReadHealths {

QString toString(CredentialReadHealth health); // "not_attempted", "present", ...
std::optional<CredentialReadHealth> fromString(const QString& text);
// The outcome a keychain status stands for.
CredentialReadHealth keychainStatus(std::int32_t status);

} // namespace CredentialReadHealths
