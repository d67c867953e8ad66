#include "PrivacyRedactor.h"

#include "AppleFoundationPrivacyScanner.h"
#include "Platform/languagemodel/SystemLanguageModel.h"

#include <algorithm>

QString PrivacyScanSettings::toString(Provider provider) {
    switch (provider) {
    case Provider::regexOnly:
        return QStringLiteral("regex_only");
    case Provider::appleFoundation:
        return QStringLiteral("apple_foundation");
    }
    return QStringLiteral("regex_only");
}

std::optional<PrivacyScanSettings::Provider> PrivacyScanSettings::providerFromString(const QString& text) {
    if (text == QLatin1String("regex_only"))
        return Provider::regexOnly;
    if (text == QLatin1String("apple_foundation"))
        return Provider::appleFoundation;
    return std::nullopt;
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

} // namespace PrivacyRedactor
