#include "capture/FullTextRedactionValidator.h"

#include "capture/PrivacyScanPolicy.h"

#include <gtest/gtest.h>
#include <set>

using FullTextRedactionValidator::Result;
using FullTextRedactionValidator::validate;

namespace {

struct Case {
    const char* name;
    QString original;
    QString output;
    Result expected;
};

Result accepted(int tokens) {
    return {true, QStringLiteral("accepted"), tokens};
}
Result rejected(const QString& reason, int tokens) {
    return {false, reason, tokens};
}

} // namespace

TEST(FullTextRedactionValidator, AcceptsOnlyTokenForSpanReplacements) {
    const QString sentence = QStringLiteral("Ask Nora Quillby to call patient MRN 12345 tomorrow");
    const std::vector<Case> cases{
        {"empty output", sentence, QString(), rejected("empty output", 0)},
        {"grows by more than 1000", "abc", "abc" + QString(1001, 'x'), rejected("output too long", 0)},
        {"unchanged", sentence, sentence, {true, "unchanged", 0}},
        {"name and identifier replaced", sentence,
         "Ask [REDACTED_NAME] to call patient [REDACTED_PATIENT_ID] tomorrow", accepted(2)},
        {"punctuation around a span is not significant", "Ask (Nora) now", "Ask [REDACTED_NAME] now",
         accepted(1)},
        {"token copied from the rules plus a new one", "Mail [REDACTED_EMAIL] to Nora Quillby",
         "Mail [REDACTED_EMAIL] to [REDACTED_NAME]", accepted(2)},
        {"whole chunk replaced", "Nora Quillby", "[REDACTED_NAME]", accepted(1)},
        {"bearer token counts", "Authorization: Bearer abc.def", "Authorization: Bearer [REDACTED]",
         accepted(1)},

        {"case change without a token", sentence, "ask Nora Quillby to call patient MRN 12345 tomorrow",
         rejected("literal not found in original: ask Nora Quillby to call patient MRN 123", 0)},
        {"white space change without a token", "Ask  Nora", "Ask Nora",
         rejected("literal not found in original: Ask Nora", 0)},
        {"adds words", "Ask Nora Quillby", "Ask [REDACTED_NAME] politely",
         rejected("literal not found in original:  politely", 1)},
        {"rewrites the rest", sentence, "Please ask [REDACTED_NAME] to phone the patient",
         rejected("literal not found in original: Please ask ", 0)},
        {"drops text inside", sentence, "Ask Nora Quillby to call tomorrow",
         rejected("literal not found in original: Ask Nora Quillby to call tomorrow", 0)},
        {"drops the start", sentence, "to call patient MRN 12345 tomorrow",
         rejected("changed text without redaction token", 0)},
        {"drops the end", sentence, "Ask Nora Quillby to call",
         rejected("changed text without redaction token", 0)},
        {"name replaced and last word dropped", sentence, "Ask [REDACTED_NAME] to call patient MRN 12345",
         rejected("redacted segment/token mismatch", 1)},
        {"two tokens for one span", sentence,
         "Ask [REDACTED_NAME][REDACTED_NAME] to call patient MRN 12345 tomorrow",
         rejected("redacted segment/token mismatch", 2)},
        {"two-letter word replaced", "Call me at five", "Call [REDACTED_NAME] at five",
         rejected("redacted segment too short: me", 1)},
        {"only punctuation replaced", "Ask Nora - now", "Ask Nora[REDACTED_NAME]now",
         rejected("redacted segment too short: ", 1)},
        {"unknown bracket word is literal text", "Ask Nora", "Ask [NAME]",
         rejected("literal not found in original: Ask [NAME]", 0)},
        // A literal must not end inside a letter with its accent.
        {"half a character", QString::fromUtf8("Nora Quillby said cafe\u0301"), "[REDACTED_NAME] said cafe",
         rejected("literal not found in original:  said cafe", 1)},
    };
    for (const Case& c : cases) {
        const Result result = validate(c.output, c.original);
        EXPECT_EQ(result.accepted, c.expected.accepted) << c.name;
        EXPECT_EQ(result.reason.toStdString(), c.expected.reason.toStdString()) << c.name;
        EXPECT_EQ(result.tokenCount, c.expected.tokenCount) << c.name;
    }
}

TEST(FullTextRedactionValidator, LengthsCountCharactersNotCodeUnits) {
    // 990 emoji more is within the limit although it is nearly 5000 code units more.
    const QString emoji = QString::fromUtf8("👩‍💻");
    const QString original = QStringLiteral("Nora Quillby");
    const Result grown = validate("[REDACTED_NAME]" + emoji.repeated(990), original);
    EXPECT_NE(grown.reason, QStringLiteral("output too long"));
    EXPECT_EQ(validate("x" + emoji.repeated(1012), original).reason, QStringLiteral("output too long"));

    // Three user-perceived characters are long enough even when they take more code units.
    const QString accented = QString::fromUtf8("e\u0301e\u0301e\u0301");
    EXPECT_EQ(validate("Ask [REDACTED_NAME] now", "Ask " + accented + " now"), accepted(1));
    EXPECT_EQ(validate("Ask [REDACTED_NAME] now", QString::fromUtf8("Ask 👩‍💻👩‍💻 now")).reason,
              QString::fromUtf8("redacted segment too short: 👩‍💻👩‍💻"));

    // The preview of a missing literal is its first 40 characters.
    const QString longLiteral = emoji.repeated(50);
    EXPECT_EQ(validate(longLiteral, "abc").reason, "literal not found in original: " + emoji.repeated(40));
}

TEST(FullTextRedactionValidator, TablesHoldTheAllowedTokens) {
    const auto& tokens = SensitiveSpanRedactor::allowedReplacements();
    EXPECT_EQ(tokens.size(), 29);
    EXPECT_EQ(std::set<QString>(tokens.begin(), tokens.end()).size(), 29u);
    // Every model category's token is allowed in the model's output.
    for (const auto& [category, token] : PrivacyScanPolicy::modelReplacementByCategory())
        EXPECT_TRUE(tokens.contains(token)) << token.toStdString();
    EXPECT_EQ(PrivacyScanPolicy::modelReplacementByCategory().size(), 11u);
}
