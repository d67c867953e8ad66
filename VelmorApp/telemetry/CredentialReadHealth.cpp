#include "CredentialReadHealth.h"

#include <array>

namespace {

constexpr std::array<CredentialReadHealth, 9> allCases{
    CredentialReadHealth::notAttempted, CredentialReadHealth::present,   CredentialReadHealth::missing,
    CredentialReadHealth::denied,       CredentialReadHealth::cancelled, CredentialReadHealth::interactionNotAllowed,
    CredentialReadHealth::invalidData,  CredentialReadHealth::otherError, CredentialReadHealth::legacyRestored,
};

} // namespace

namespace CredentialReadHealths {

QString toString(CredentialReadHealth health) {
    switch (health) {
    case CredentialReadHealth::notAttempted: return QStringLiteral("not_attempted");
    case CredentialReadHealth::present: return QStringLiteral("present");
    case CredentialReadHealth::missing: return QStringLiteral("missing");
    case CredentialReadHealth::denied: return QStringLiteral("denied");
    case CredentialReadHealth::cancelled: return QStringLiteral("cancelled");
    case CredentialReadHealth::interactionNotAllowed: return QStringLiteral("interaction_not_allowed");
    case CredentialReadHealth::invalidData: return QStringLiteral("invalid_data");
    case CredentialReadHealth::otherError: return QStringLiteral("other_error");
    case CredentialReadHealth::legacyRestored: return QStringLiteral("legacy_restored");
    }
    return QStringLiteral("other_error");
}

std::optional<CredentialReadHealth> fromString(const QString& raw) {
    for (CredentialReadHealth health : allCases)
        if (toString(health) == raw)
            return health;
    return std::nullopt;
}

CredentialReadHealth keychainStatus(std::int32_t status) {
    switch (status) {
    case 0: return CredentialReadHealth::present;
    case -25300: return CredentialReadHealth::missing;
    case -25293: return CredentialReadHealth::denied;
    case -128: return CredentialReadHealth::cancelled;
    case -25308: return CredentialReadHealth::interactionNotAllowed;
    default: return CredentialReadHealth::otherError;
    }
}

} // namespace CredentialReadHealths
