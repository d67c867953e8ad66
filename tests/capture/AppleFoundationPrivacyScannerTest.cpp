#include "capture/AppleFoundationPrivacyScanner.h"

#include "Platform/languagemodel/testing/ScriptedLanguageModel.h"

#include <gtest/gtest.h>
#include <memory>

using Scanner = AvailableAppleFoundationPrivacyScanner;

TEST(AppleFoundationPrivacyScanner, TheUnavailableModelAlwaysFails) {
    const AppleFoundationPrivacyScanner scanner;
    try {
        scanner.redact("Ask Nora", CancellationToken());
        FAIL() << "expected a failure";
    } catch (const PrivacyScanError& error) {
        EXPECT_EQ(error, PrivacyScanError(PrivacyScanError::Kind::unavailable));
        EXPECT_EQ(error.code(), 0);
        EXPECT_STREQ(error.what(), "local privacy model unavailable");
    }
    EXPECT_STREQ(PrivacyScanError(PrivacyScanError::Kind::timedOut).what(), "local privacy model timed out");
    EXPECT_EQ(PrivacyScanError(PrivacyScanError::Kind::timedOut).code(), 1);
}

TEST(AppleFoundationPrivacyScanner, SendsTheInstructionsPromptAndOptions) {
    const QString instructions =
        "Redact only contextual sensitive text in the provided input.\n"
        "Return the exact same text as the input except replace clearly sensitive contextual values with the "
        "allowed "
        "replacement tokens.\n"
        "Preserve all non-sensitive wording, punctuation, whitespace, casing, and line breaks exactly.\n"
        "Do not summarize, rewrite, normalize, correct, or transform non-sensitive text.\n"
        "Do not identify emails, API keys, tokens, passwords, bearer headers, JWTs, or opaque blobs; "
        "deterministic "
        "regex redaction already handles those before this model runs.\n"
        "If no contextual sensitive text is clearly present, return the input unchanged.\n"
        R"(Return only compact JSON with this exact shape: {"redacted_text":"..."}.)";
    const QString prompt =
        "Redact contextual sensitive text for local privacy redaction.\n\n"
        "Allowed replacement tokens:\n"
        "- address: [REDACTED_ADDRESS]\n"
        "- client_identifier: [REDACTED_CLIENT_ID]\n"
        "- customer_identifier: [REDACTED_CUSTOMER_ID]\n"
        "- financial_account: [REDACTED_FINANCIAL_ACCOUNT]\n"
        "- hr: [REDACTED_HR]\n"
        "- internal_project: [REDACTED_INTERNAL_PROJECT]\n"
        "- legal: [REDACTED_LEGAL]\n"
        "- medical: [REDACTED_MEDICAL]\n"
        "- name: [REDACTED_NAME]\n"
        "- patient_identifier: [REDACTED_PATIENT_ID]\n"
        "- phone: [REDACTED_PHONE]\n\n"
        "Negative example:\n"
        "Text: Ask for follow-up changes\n"
        R"(Output: {"redacted_text":"Ask for follow-up changes"})"
        "\n\nPositive example:\n"
        "Text: Ask Nora Quillby to call patient MRN 12345 tomorrow\n"
        R"(Output: {"redacted_text":"Ask [REDACTED_NAME] to call patient [REDACTED_PATIENT_ID] tomorrow"})"
        "\n\nText:\n"
        "line one\nline two ";

    auto model = std::make_shared<ScriptedLanguageModel>();
    model->enqueue(ScriptedLanguageModel::Reply::text(R"({"redacted_text":"line one\nline two "})"));
    model->enqueue(ScriptedLanguageModel::Reply::text(R"({"redacted_text":"second"})"));
    const Scanner scanner(model, false);
    EXPECT_EQ(scanner.redact("line one\nline two ", CancellationToken()), "line one\nline two ");
    EXPECT_EQ(scanner.redact("second", CancellationToken()), "second");

    const auto calls = model->calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].instructions.toStdString(), instructions.toStdString());
    EXPECT_EQ(calls[0].prompt.toStdString(), prompt.toStdString());
    EXPECT_EQ(calls[0].options.sampling, GenerationOptions::Sampling::greedy);
    EXPECT_FALSE(calls[0].options.temperature.has_value());
    EXPECT_EQ(calls[0].options.maximumResponseTokens, 256);
    // Every call is a fresh conversation: the second carries nothing of the first.
    EXPECT_EQ(calls[1].instructions, instructions);
    EXPECT_TRUE(calls[1].prompt.endsWith("\n\nText:\nsecond"));
    EXPECT_FALSE(calls[1].prompt.contains("line one"));
}

TEST(AppleFoundationPrivacyScanner, ReadsTheJsonObjectOutOfTheReply) {
    struct Case {
        const char* reply;
        const char* expected; // nullptr: extraction fails with `unavailable`
    };
    const Case cases[] = {
        {R"({"redacted_text":"Ask [REDACTED_NAME]"})", "Ask [REDACTED_NAME]"},
        {"Here you go:\n```json\n{\"redacted_text\":\"Ask [REDACTED_NAME]\"}\n```\nDone.",
         "Ask [REDACTED_NAME]"},
        {R"(  {"redacted_text": "a {b} c"}  )", "a {b} c"},
        {"} nothing {", nullptr},
        {"no object at all", nullptr},
        {"{\"redacted_text\":\"cut off", nullptr},
    };
    for (const Case& c : cases) {
        auto model = std::make_shared<ScriptedLanguageModel>();
        model->enqueue(ScriptedLanguageModel::Reply::text(QString::fromUtf8(c.reply)));
        const Scanner scanner(model, false);
        if (c.expected) {
            EXPECT_EQ(scanner.redact("x", CancellationToken()).toStdString(), std::string(c.expected))
                << c.reply;
        } else {
            EXPECT_THROW(
                {
                    try {
                        scanner.redact("x", CancellationToken());
                    } catch (const PrivacyScanError& error) {
                        EXPECT_EQ(error.kind(), PrivacyScanError::Kind::unavailable);
                        throw;
                    }
                },
                PrivacyScanError)
                << c.reply;
        }
    }
}

TEST(AppleFoundationPrivacyScanner, ReplyAndModelFailuresReachTheCaller) {
    using Kind = Scanner::DecodingError::Kind;
    const std::pair<const char*, Kind> decoding[] = {
        {R"({"other":"x"})", Kind::keyNotFound},
        {R"({"redacted_text":5})", Kind::typeMismatch},
        {R"({"redacted_text":null})", Kind::valueNotFound},
        {R"({redacted_text: "x"})", Kind::dataCorrupted},
        {R"({"redacted_text":"a}b)", Kind::dataCorrupted}, // cut off after a closing brace
    };
    for (const auto& [reply, kind] : decoding) {
        auto model = std::make_shared<ScriptedLanguageModel>();
        model->enqueue(ScriptedLanguageModel::Reply::text(reply));
        try {
            Scanner(model, false).redact("x", CancellationToken());
            ADD_FAILURE() << "no failure for " << reply;
        } catch (const Scanner::DecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << reply;
        }
    }

    auto failing = std::make_shared<ScriptedLanguageModel>();
    failing->enqueue(ScriptedLanguageModel::Reply::fail(LanguageModelError::Kind::generationFailed));
    try {
        Scanner(failing, false).redact("x", CancellationToken());
        ADD_FAILURE() << "no failure from the model";
    } catch (const LanguageModelError& error) {
        EXPECT_EQ(error.kind(), LanguageModelError::Kind::generationFailed);
    }
}
