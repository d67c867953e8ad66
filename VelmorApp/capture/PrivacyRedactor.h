#pragma once

#include "core/Config.h"

#include "CompositePrivacyScanner.h"

#include <QString>
#include <optional>

// The configuration values the privacy scanner is built from, with their compiled defaults.
struct PrivacyScanSettings {
    using Provider = Config::PrivacyScanProvider;

    // The configuration's values; the debug-text flag is always off for a configured scanner.
    static PrivacyScanSettings from(const Config& config);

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
// The same, from `Config::shared()`.
CompositePrivacyScanner configured();

} // namespace PrivacyRedactor
