#include "AXCaptureRules.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Text.h"
#include "core/Config.h"

namespace {

// Characters a word boundary skips over: combining marks and format characters.
bool isBoundaryTransparent(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

// Word characters: letters, marks, decimal digits, connector punctuation, ZWNJ and ZWJ.
bool isWordCharacter(char32_t c) {
    if (c == 0x200C || c == 0x200D)
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// A word boundary before code point `index` of `codePoints`: a word character on one side and
// none on the other, combining marks belonging to the character before them.
bool isWordBoundary(const std::vector<char32_t>& codePoints, std::size_t index) {
    bool nextIsWord = false;
    if (index < codePoints.size()) {
        if (isBoundaryTransparent(codePoints[index]))
            return false;
        nextIsWord = isWordCharacter(codePoints[index]);
    }
    bool previousIsWord = false;
    for (std::size_t i = index; i > 0; --i) {
        if (!isBoundaryTransparent(codePoints[i - 1])) {
            previousIsWord = isWordCharacter(codePoints[i - 1]);
            break;
        }
    }
    return nextIsWord != previousIsWord;
}

// Whether "pin" stands in `text` as a whole word.
bool containsWordPin(const QString& text) {
    std::vector<char32_t> codePoints;
    for (char32_t c : text.toUcs4())
        codePoints.push_back(c);
    for (std::size_t i = 0; i + 3 <= codePoints.size(); ++i) {
        if (codePoints[i] == U'p' && codePoints[i + 1] == U'i' && codePoints[i + 2] == U'n' &&
            isWordBoundary(codePoints, i) && isWordBoundary(codePoints, i + 3))
            return true;
    }
    return false;
}

std::optional<QString> readText(Accessibility& accessibility, const AXElement& element, const QString& attribute) {
    const AXResult<AXValue> read = accessibility.copyAttributeValue(element, attribute);
    if (!read.ok())
        return std::nullopt;
    return read.value.text();
}

} // namespace

bool AXCaptureRules::sameLogicalComposer(const NativeComposerIdentity& stored,
                                         const NativeComposerIdentity& candidate) {
    if (stored.bundleID != candidate.bundleID || stored.pid != candidate.pid)
        return false;
    if (!stored.window || !candidate.window || *stored.window != *candidate.window)
        return false;
    if (stored.element == candidate.element)
        return true;
    if (!stored.anchor || !candidate.anchor)
        return false;
    const CaptureComposerCandidate built{candidate.anchor->identifier, candidate.anchor->domIdentifier,
                                         candidate.anchor->frame,
                                         stored.parent && candidate.parent && *stored.parent == *candidate.parent};
    return CaptureComposerRecovery::uniqueCandidateIndex(*stored.anchor, {built}, true) == std::size_t{0};
}

bool AXCaptureRules::isSecureFieldAttributes(const QString& /*role*/, const std::optional<QString>& subrole,
                                             const std::optional<QString>& roleDescription,
                                             const std::optional<QString>& placeholder) {
    if (subrole && *subrole == QLatin1String("AXSecureTextField"))
        return true;
    if (roleDescription) {
        const QString description = roleDescription->toLower();
        if (description.contains(QLatin1String("password")) || description.contains(QLatin1String("secure")))
            return true;
    }
    if (placeholder) {
        static const char* const secretWords[] = {"password",    "passphrase",      "secret",
                                                  "api key",     "api_key",         "access key",
                                                  "private key", "recovery phrase", "seed phrase"};
        const QString lowered = placeholder->toLower();
        for (const char* word : secretWords) {
            if (lowered.contains(QLatin1String(word)))
                return true;
        }
        // A short prompt for a PIN; a long text that merely mentions one is not a secret field.
        if (containsWordPin(lowered))
            return Text::graphemeCount(*placeholder) < 21;
    }
    return false;
}

bool AXCaptureRules::isSecureElement(Accessibility& accessibility, const AXElement& element, const QString& role,
                                     const QString& subrole) {
    const std::optional<QString> roleDescription = readText(accessibility, element, QStringLiteral("AXRoleDescription"));
    const std::optional<QString> placeholder = readText(accessibility, element, QStringLiteral("AXPlaceholderValue"));
    return isSecureFieldAttributes(role, subrole.isEmpty() ? std::nullopt : std::optional<QString>(subrole),
                                   roleDescription, placeholder);
}

bool AXCaptureRules::hostMatchesAllowlist(const QString& host) {
    return hostMatchesAllowlist(host, Config::shared().hostAllowlist());
}

bool AXCaptureRules::hostMatchesAllowlist(const QString& host, const QSet<QString>& allowlist) {
    if (host.isEmpty())
        return false;
    const QString lowered = host.toLower();
    for (const QString& entry : allowlist) {
        if (entry.isEmpty())
            continue; // would make every host ending in "." a subdomain
        if (lowered == entry)
            return true;
        if (lowered.size() > entry.size() && lowered.endsWith(entry) &&
            lowered.at(lowered.size() - entry.size() - 1) == u'.')
            return true;
    }
    return false;
}
