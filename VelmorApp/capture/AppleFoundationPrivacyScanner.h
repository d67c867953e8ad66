#pragma once

#include "Platform/languagemodel/SystemLanguageModel.h"
#include "PrivacyScanner.h"

#include <memory>
#include <stdexcept>

// Stands in for the on-device model when the configuration asks for it and the system has none:
// every call fails with `unavailable`.
class AppleFoundationPrivacyScanner final : public PrivacyScanner {
public:
    QString redact(const QString& text, const CancellationToken& cancel) const override;
};

// Asks the on-device system language model to replace contextual personal data (names, addresses,
// patient and customer identifiers...) in one chunk with bracketed tokens. One fresh session per call;
// every failure (model, reply extraction, decoding) goes to the caller unchanged.
class AvailableAppleFoundationPrivacyScanner final : public PrivacyScanner {
public:
    // A reply that holds a JSON object which is not the expected record.
    class DecodingError : public std::runtime_error {
    public:
        enum class Kind { typeMismatch = 0, valueNotFound = 1, keyNotFound = 2, dataCorrupted = 3 };

        DecodingError(Kind kind, const std::string& message);
        Kind kind() const { return kind_; }
        int code() const { return static_cast<int>(kind_); }

    private:
        Kind kind_;
    };

    // The decoded reply: {"redacted_text": "..."}.
    struct RedactionResult {
        QString redactedText;

        static RedactionResult fromJson(const QString& json); // throws DecodingError
    };

    AvailableAppleFoundationPrivacyScanner(std::shared_ptr<SystemLanguageModel> model, bool debugLogText);

    QString redact(const QString& text, const CancellationToken& cancel) const override;

    // The JSON object inside a model reply, from its first "{" to its last "}"; throws
    // PrivacyScanError::unavailable when there is none.
    static QString extractJSONObject(const QString& reply);

    static QString instructions();
    static QString prompt(const QString& chunk);
    static GenerationOptions generationOptions();

    const std::shared_ptr<SystemLanguageModel> model;
    const bool debugLogText; // always false; nothing reads it
};
