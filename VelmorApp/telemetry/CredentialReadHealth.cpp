#include "CredentialReadHealth.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<CredentialReadHealth, const char*>, 9> names{{
    {CredentialReadHealth::NotAttempted, "not_attempted"},
    {CredentialReadHealth::Present, "present"},
    {CredentialReadHealth::Missing, "missing"},
    {CredentialReadHealth::Denied, "denied"},
    {CredentialReadHealth::Cancelled, "cancelled"},
    {CredentialReadHealth::InteractionNotAllowed, "interaction_not_allowed"},
    {CredentialReadHealth::InvalidData, "invalid_data"},
    {CredentialReadHealth::OtherError, "other_error"},
    {CredentialReadHealth::LegacyRestored, "legacy_restored"},
}};

} // namespace

namespace CredentialReadHealths {

QString toString(CredentialReadHealth health) {
    for (const auto& [value, name] : names)
        if (value == health)
            return QString::fromLatin1(name);
    return QStringLiteral("other_error");
}

std::optional<CredentialReadHealth> fromString(const QString& text) {
    for (const auto& [value, name] : names)
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

CredentialReadHealth keychainStatus(std::int32_t status) {
    switch (status) {
    case 0:
        return CredentialReadHealth::Present;
    case -25300:
        return CredentialReadHealth::Missing;
    case -25293:
        return CredentialReadHealth::Denied;
    case -128:
        return CredentialReadHealth::Cancelled;
    case -25308:
        return CredentialReadHealth::InteractionNotAllowed;
    default:
        return CredentialReadHealth::OtherError;
    }
}

} // namespace CredentialReadHealths
