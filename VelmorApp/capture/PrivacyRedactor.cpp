#include "PrivacyRedactor.h"

#include "AppleFoundationPrivacyScanner.h"
#include "Platform/languagemodel/SystemLanguageModel.h"

#include <algorithm>

PrivacyScanSettings PrivacyScanSettings::from(const Config& config) {
    PrivacyScanSettings settings;
    settings.privacyScanProvider = config.privacyScanProvider();
    settings.privacyScanTimeoutMs = config.privacyScanTimeoutMs();
    settings.privacyScanMaxCharacters = config.privacyScanMaxCharacters();
    settings.privacyScanDebugLogText = false;
    settings.privacyScanFailClosed = config.privacyScanFailClosed();
    return settings;
}

namespace PrivacyRedactor {

CompositePrivacyScanner configured(const PrivacyScanSettings& settings) {
    CompositePrivacyScanner scanner;
    if (settings.privacyScanProvider == PrivacyScanSettings::Provider::appleFoundation) {
        auto model = SystemLanguageModel::defaultModel();
        if (model && model->isAvailable())
            scanner.modelScanner = std::make_shared<AvailableAppleFoundationPrivacyScanner>(
                model, settings.privacyScanDebugLogText);
        else
            scanner.modelScanner = std::make_shared<AppleFoundationPrivacyScanner>();
        scanner.timeoutMs = std::max(settings.privacyScanTimeoutMs, minimumModelTimeoutMs);
    } else {
        scanner.timeoutMs = settings.privacyScanTimeoutMs;
    }
    scanner.maxModelScanCharacters = settings.privacyScanMaxCharacters;
    scanner.debugLogText = settings.privacyScanDebugLogText;
    scanner.failClosedOnModelDegradation = settings.privacyScanFailClosed;
    return scanner;
}

CompositePrivacyScanner configured() { return configured(PrivacyScanSettings::from(Config::shared())); }

} // namespace PrivacyRedactor
