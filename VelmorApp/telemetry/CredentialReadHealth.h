#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The outcome of reading a credential from the keychain; the texts are telemetry vocabulary and
// must stay stable.
enum class CredentialReadHealth {
    notAttempted,
    present,
    missing,
    denied,
    cancelled,
    interactionNotAllowed,
    invalidData,
    otherError,
    legacyRestored,
};

namespace CredentialReadHealths {

QString toString(CredentialReadHealth health);
// Exact, case-sensitive.
std::optional<CredentialReadHealth> fromString(const QString& raw);
// Maps a keychain status code: 0 present, -25300 missing, -25293 denied, -128 cancelled,
// -25308 interaction not allowed, anything else other error.
CredentialReadHealth keychainStatus(std::int32_t status);

} // namespace CredentialReadHealths
