#pragma once

#include "CompositePrivacyScanner.h"

#include <QString>
#include <optional>

// The configuration values the privacy scanner is built from, with their compiled defaults.
struct PrivacyScanSettings {
    enum class Provider { regexOnly, appleFoundation };

    static QString toString(Provider provider); // "regex_only", "apple_foundation"
    static std::optional<Provider> providerFromString(const QString& text);

    Provider privacyScanProvider = Provider::regexOnly;
    qint64 privacyScanTimeoutMs = 1500;
    qint64 privacyScanMaxCharacters = 12000;
    bool privacyScanDebugLogText = false;
    bool privacyScanFailClosed = false;
};

namespace PrivacyRedactor {

// The minimum time the on-device model gets per chunk, whatever the configuration says.
inline constexpr qint64 minimumModelTimeoutMs = 30000;

// A scanner for one prompt. With "apple_foundation" it carries the system's model when the system has
// one available, else a layer that reports the model unavailable; with "regex_only" no model layer.
CompositePrivacyScanner configured(const PrivacyScanSettings& settings);

} // namespace PrivacyRedactor
