#include "AXCaptureRules.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Text.h"
#include "core/Config.h"

#include <QRegularExpression>

namespace {

// "pin" as a whole word, with ICU's word boundary: a word character
// (alphabetic, mark, decimal digit, connector punctuation, ZWNJ, ZWJ) on one side only, combining
// marks and format characters belonging to the character before them.
#define WORD_OR_TRANSPARENT R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}\p{Grapheme_Extend}\p{Cf})"
bool containsWordPin(const QString& text) {
    static const QRegularExpression expression(
        QStringLiteral(R"((?<![)" WORD_OR_TRANSPARENT
                       R"(])[\p{Grapheme_Extend}\p{Cf}]*+pin(?![)" WORD_OR_TRANSPARENT R"(]))"));
    return expression.match(text).hasMatch();
}
#undef WORD_OR_TRANSPARENT

std::optional<QString> readText(Accessibility& accessibility, const AXElement& element,
                                const QString& attribute) {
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
    const CaptureComposerCandidate built{
        candidate.anchor->identifier, candidate.anchor->domIdentifier, candidate.anchor->frame,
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

bool AXCaptureRules::isSecureElement(Accessibility& accessibility, const AXElement& element,
                                     const QString& role, const QString& subrole) {
    const std::optional<QString> roleDescription =
        readText(accessibility, element, QStringLiteral("AXRoleDescription"));
    const std::optional<QString> placeholder =
        readText(accessibility, element, QStringLiteral("AXPlaceholderValue"));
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
