#include "AppleFoundationPrivacyScanner.h"

#include "PrivacyScanPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <utility>

namespace {

constexpr int maximumResponseTokens = 256;

} // namespace

QString AppleFoundationPrivacyScanner::redact(const QString&, const CancellationToken&) const {
    throw PrivacyScanError(PrivacyScanError::Kind::unavailable);
}

AvailableAppleFoundationPrivacyScanner::DecodingError::DecodingError(Kind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

AvailableAppleFoundationPrivacyScanner::RedactionResult
AvailableAppleFoundationPrivacyScanner::RedactionResult::fromJson(const QString& json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "reply is not valid JSON");
    if (!document.isObject())
        throw DecodingError(DecodingError::Kind::typeMismatch, "reply is not a JSON object");
    const QJsonObject object = document.object();
    const auto value = object.constFind(QLatin1String("redacted_text"));
    if (value == object.constEnd())
        throw DecodingError(DecodingError::Kind::keyNotFound, "reply has no redacted_text");
    if (value->isNull())
        throw DecodingError(DecodingError::Kind::valueNotFound, "redacted_text is null");
    if (!value->isString())
        throw DecodingError(DecodingError::Kind::typeMismatch, "redacted_text is not a string");
    return RedactionResult{value->toString()};
}

AvailableAppleFoundationPrivacyScanner::AvailableAppleFoundationPrivacyScanner(
    std::shared_ptr<SystemLanguageModel> model, bool debugLogText)
    : model(std::move(model)), debugLogText(debugLogText) {}

QString AvailableAppleFoundationPrivacyScanner::instructions() {
    return QStringList{
        QStringLiteral("Redact only contextual sensitive text in the provided input."),
        QStringLiteral("Return the exact same text as the input except replace clearly sensitive contextual "
                       "values with the allowed replacement tokens."),
        QStringLiteral(
            "Preserve all non-sensitive wording, punctuation, whitespace, casing, and line breaks exactly."),
        QStringLiteral("Do not summarize, rewrite, normalize, correct, or transform non-sensitive text."),
        QStringLiteral(
            "Do not identify emails, API keys, tokens, passwords, bearer headers, JWTs, or opaque blobs; "
            "deterministic regex redaction already handles those before this model runs."),
        QStringLiteral("If no contextual sensitive text is clearly present, return the input unchanged."),
        QStringLiteral(R"(Return only compact JSON with this exact shape: {"redacted_text":"..."}.)"),
    }
        .join(QLatin1Char('\n'));
}

QString AvailableAppleFoundationPrivacyScanner::prompt(const QString& chunk) {
    QStringList categories;
    for (const auto& [category, token] : PrivacyScanPolicy::modelReplacementByCategory())
        categories.append(QStringLiteral("- ") + category + QStringLiteral(": ") + token);

    return QStringLiteral("Redact contextual sensitive text for local privacy redaction.\n\n"
                          "Allowed replacement tokens:\n") +
           categories.join(QLatin1Char('\n')) +
           QStringLiteral(
               "\n\nNegative example:\n"
               "Text: Ask for follow-up changes\n"
               R"(Output: {"redacted_text":"Ask for follow-up changes"})"
               "\n\nPositive example:\n"
               "Text: Ask Nora Quillby to call patient MRN 12345 tomorrow\n"
               R"(Output: {"redacted_text":"Ask [REDACTED_NAME] to call patient [REDACTED_PATIENT_ID] tomorrow"})"
               "\n\nText:\n") +
           chunk;
}

GenerationOptions AvailableAppleFoundationPrivacyScanner::generationOptions() {
    GenerationOptions options;
    options.sampling = GenerationOptions::Sampling::greedy;
    options.temperature = std::nullopt;
    options.maximumResponseTokens = maximumResponseTokens;
    return options;
}

QString AvailableAppleFoundationPrivacyScanner::extractJSONObject(const QString& reply) {
    const qsizetype open = reply.indexOf(QLatin1Char('{'));
    const qsizetype close = reply.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < 0 || close < open)
        throw PrivacyScanError(PrivacyScanError::Kind::unavailable);
    return reply.mid(open, close - open + 1);
}

QString AvailableAppleFoundationPrivacyScanner::redact(const QString& text,
                                                       const CancellationToken& cancel) const {
    const LanguageModelSession session(model, instructions());
    const LanguageModelSession::Response response =
        session.respond(prompt(text), generationOptions(), cancel);
    return RedactionResult::fromJson(extractJSONObject(response.content)).redactedText;
}
