#include "capture/AXCapture.h"

#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/Text.h"
#include "core/Config.h"

#include <unicode/uregex.h>

#include <QSet>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

// ICU's own answer for the whole-word "pin" pattern on a lower-cased placeholder.
bool icuFindsWordPin(const QString& lowered) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    URegularExpression* regex = uregex_open(u"\\bpin\\b", -1, 0, &where, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    uregex_setText(regex, reinterpret_cast<const UChar*>(lowered.utf16()),
                   static_cast<int32_t>(lowered.size()), &status);
    const bool found = uregex_find(regex, 0, &status);
    uregex_close(regex);
    return found;
}

} // namespace

TEST(CaptureSecureField, AttributesThatNameASecret) {
    struct Case {
        const char* subrole;
        const char* roleDescription;
        const char* placeholder;
        bool secure;
    };
    const std::vector<Case> cases{
        {"AXSecureTextField", nullptr, nullptr, true},
        {"AXSecureTextField", "text area", "Message Claude", true},
        {nullptr, "secure text field", nullptr, true},
        {nullptr, "Password", nullptr, true},
        {nullptr, "text area", nullptr, false},
        {nullptr, nullptr, "Enter PIN", true},
        {nullptr, nullptr, "PIN", true},
        {nullptr, nullptr, "Enter your PIN-code", true},
        {nullptr, nullptr, "Enter the 6-digit PIN", false},  // 21 characters
        {nullptr, nullptr, "Enter your 4 digit PIN", false}, // 22 characters
        {nullptr, nullptr, "Type your PIN in here", false},  // exactly 21 characters
        {nullptr, nullptr, "Type your PIN in her", true},    // 20 characters
        {nullptr, nullptr, "\xF0\x9F\x94\x92 PIN \xF0\x9F\x94\x92\xF0\x9F\x94\x92", true}, // emoji count once
        {nullptr, nullptr, "A spinning wheel", false},
        {nullptr, nullptr, "pins and needles", false},
        {nullptr, nullptr, "pin_code", false},
        {nullptr, nullptr, "Your password", true},
        {nullptr, nullptr, "Paste your API key here, it can be as long as you like", true},
        {nullptr, nullptr, "api_key", true},
        {nullptr, nullptr, "AWS access key", true},
        {nullptr, nullptr, "Private key (PEM)", true},
        {nullptr, nullptr, "Recovery phrase", true},
        {nullptr, nullptr, "Seed phrase", true},
        {nullptr, nullptr, "Passphrase", true},
        {nullptr, nullptr, "Client secret", true},
        {nullptr, nullptr, "Message Claude", false},
        {nullptr, nullptr, nullptr, false},
        {"AXTextArea", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AXCapture::isSecureFieldAttributes(QStringLiteral("AXTextArea"), text(c.subrole),
                                                     text(c.roleDescription), text(c.placeholder)),
                  c.secure)
            << (c.placeholder ? c.placeholder : "") << " / " << (c.roleDescription ? c.roleDescription : "");
    }
}

TEST(CaptureSecureField, ThePinWordTestMatchesIcu) {
    // Short placeholders (under 21 characters) with no other secret word: the answer is the word test.
    const std::vector<const char*> placeholders{
        "pin",
        "enter pin",
        "pin:",
        "(pin)",
        "spin",
        "pinning",
        "pin2",
        "2pin",
        "pin_",
        "_pin",
        "-pin-",
        "pin\xCC\x81",     // combining acute after the n
        "\xCC\x81pin",     // a mark at the start
        "a\xCC\x81pin",    // a mark between a letter and the p
        ". \xCC\x81pin",   // a mark after a space
        "pin\xE2\x80\x8B", // zero-width space (a format character)
        "pin\xC2\xAD",     // soft hyphen
        "\xC3\xA9pin",     // é before
        "pin\xE6\x97\xA5", // a CJK ideograph after
        "pin\xD9\xA3",     // Arabic-Indic digit after
        "pin\xC2\xBD",     // vulgar fraction after (not a word character)
        "pin\xE2\x85\xA0", // Roman numeral one after (letter number)
        "pin\xE0\xA4\x83", // Devanagari visarga after (spacing mark)
        "pin\xE2\x80\x8C", // zero-width non-joiner
        "\xE2\x80\x8Dpin", // zero-width joiner before
        "\xC2\xB2pin",     // superscript two before
        "pin\xE2\x80\xA6", // ellipsis
        "\xEF\xBC\xB0in",  // fullwidth P is not p
    };
    for (const char* raw : placeholders) {
        const QString lowered = QString::fromUtf8(raw).toLower();
        ASSERT_LT(Text::graphemeCount(lowered), 21);
        EXPECT_EQ(AXCapture::isSecureFieldAttributes(QString(), std::nullopt, std::nullopt, lowered),
                  icuFindsWordPin(lowered))
            << raw;
    }
}

TEST(CaptureSecureField, ElementReadsOnlyItsDescriptionAndPlaceholder) {
    ScriptedAccessibility ax;
    const AXElement app = ax.addApplication(42);
    const AXElement field = ax.addElement(app, QStringLiteral("AXTextArea"));
    ax.setAttribute(field, QStringLiteral("AXValue"), QStringLiteral("1234"));

    EXPECT_FALSE(AXCapture::isSecureElement(ax, field, QStringLiteral("AXTextArea"), QString()));
    ax.setAttribute(field, QStringLiteral("AXPlaceholderValue"), QStringLiteral("Enter PIN"));
    EXPECT_TRUE(AXCapture::isSecureElement(ax, field, QStringLiteral("AXTextArea"), QString()));
    ax.setAttribute(field, QStringLiteral("AXPlaceholderValue"), QStringLiteral("Message"));
    ax.setAttribute(field, QStringLiteral("AXRoleDescription"), QStringLiteral("secure text field"));
    EXPECT_TRUE(AXCapture::isSecureElement(ax, field, QStringLiteral("AXTextArea"), QString()));
    ax.setError(field, QStringLiteral("AXRoleDescription"), AXError::cannotComplete);
    EXPECT_FALSE(AXCapture::isSecureElement(ax, field, QStringLiteral("AXTextArea"), QString()));
    EXPECT_TRUE(AXCapture::isSecureElement(ax, field, QStringLiteral("AXTextArea"),
                                           QStringLiteral("AXSecureTextField")));
    ax.setAttribute(field, QStringLiteral("AXPlaceholderValue"), 4.0); // not text: absent
    EXPECT_FALSE(AXCapture::isSecureElement(ax, field, QStringLiteral("AXTextArea"), QString()));

    for (const auto& call : ax.calls())
        EXPECT_NE(call.attribute, QStringLiteral("AXValue")) << "a secure test never reads the value";
}

TEST(CaptureHostAllowlist, SubdomainsMatchAndEntriesCompareAsStored) {
    const QSet<QString> allowlist{QStringLiteral("claude.ai"), QStringLiteral("chatgpt.com"),
                                  QStringLiteral("Gemini.Google.com"), QString()};
    const std::vector<std::pair<const char*, bool>> cases{
        {"claude.ai", true},          {"CLAUDE.AI", true},
        {"www.claude.ai", true},      {"a.b.chatgpt.com", true},
        {"notclaude.ai", false},      {"claude.ai.example.com", false},
        {"claude.a", false},          {"", false},
        {"gemini.google.com", false}, // a mixed-case entry never meets a lower-cased host
        {"Gemini.Google.com", false}, {"example.", false}, // the empty entry matches nothing
    };
    for (const auto& [host, allowed] : cases)
        EXPECT_EQ(AXCapture::hostMatchesAllowlist(QString::fromUtf8(host), allowlist), allowed) << host;
}

TEST(CaptureHostAllowlist, TheConfiguredListIsTheDefault) {
    const QSet<QString> configured = Config::shared().hostAllowlist();
    ASSERT_FALSE(configured.isEmpty());
    for (const QString& entry : configured) {
        EXPECT_EQ(AXCapture::hostMatchesAllowlist(QStringLiteral("www.") + entry), entry == entry.toLower())
            << entry.toStdString();
        EXPECT_FALSE(AXCapture::hostMatchesAllowlist(QStringLiteral("not") + entry)) << entry.toStdString();
    }
}
