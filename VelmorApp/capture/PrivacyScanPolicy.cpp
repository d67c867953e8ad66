#include "PrivacyScanPolicy.h"

namespace PrivacyScanPolicy {

const std::map<QString, QString>& modelReplacementByCategory() {
    static const std::map<QString, QString> table{
        {QStringLiteral("address"), QStringLiteral("[REDACTED_ADDRESS]")},
        {QStringLiteral("client_identifier"), QStringLiteral("[REDACTED_CLIENT_ID]")},
        {QStringLiteral("customer_identifier"), QStringLiteral("[REDACTED_CUSTOMER_ID]")},
        {QStringLiteral("financial_account"), QStringLiteral("[REDACTED_FINANCIAL_ACCOUNT]")},
        {QStringLiteral("hr"), QStringLiteral("[REDACTED_HR]")},
        {QStringLiteral("internal_project"), QStringLiteral("[REDACTED_INTERNAL_PROJECT]")},
        {QStringLiteral("legal"), QStringLiteral("[REDACTED_LEGAL]")},
        {QStringLiteral("medical"), QStringLiteral("[REDACTED_MEDICAL]")},
        {QStringLiteral("name"), QStringLiteral("[REDACTED_NAME]")},
        {QStringLiteral("patient_identifier"), QStringLiteral("[REDACTED_PATIENT_ID]")},
        {QStringLiteral("phone"), QStringLiteral("[REDACTED_PHONE]")},
    };
    return table;
}

} // namespace PrivacyScanPolicy

namespace SensitiveSpanRedactor {

const QList<QString>& allowedReplacements() {
    static const QList<QString> tokens{
        QStringLiteral("[REDACTED]"),
        QStringLiteral("[REDACTED_AWS_KEY]"),
        QStringLiteral("[REDACTED_JWT]"),
        QStringLiteral("[REDACTED_GH_TOKEN]"),
        QStringLiteral("[REDACTED_STRIPE_KEY]"),
        QStringLiteral("[REDACTED_ANTHROPIC_KEY]"),
        QStringLiteral("[REDACTED_OPENAI_KEY]"),
        QStringLiteral("[REDACTED_GOOGLE_KEY]"),
        QStringLiteral("[REDACTED_SLACK_TOKEN]"),
        QStringLiteral("[REDACTED_API_KEY]"),
        QStringLiteral("[REDACTED_TOKEN]"),
        QStringLiteral("[REDACTED_PASSWORD]"),
        QStringLiteral("[REDACTED_SECRET]"),
        QStringLiteral("[REDACTED_EMAIL]"),
        QStringLiteral("[REDACTED_PHONE]"),
        QStringLiteral("[REDACTED_SSN]"),
        QStringLiteral("[REDACTED_ADDRESS]"),
        QStringLiteral("[REDACTED_NAME]"),
        QStringLiteral("[REDACTED_PATIENT_ID]"),
        QStringLiteral("[REDACTED_CUSTOMER_ID]"),
        QStringLiteral("[REDACTED_CLIENT_ID]"),
        QStringLiteral("[REDACTED_FINANCIAL_ACCOUNT]"),
        QStringLiteral("[REDACTED_MEDICAL]"),
        QStringLiteral("[REDACTED_LEGAL]"),
        QStringLiteral("[REDACTED_HR]"),
        QStringLiteral("[REDACTED_INTERNAL_PROJECT]"),
        QStringLiteral("[REDACTED_OPAQUE_ID]"),
        QStringLiteral("[REDACTED_BLOB]"),
        QStringLiteral("Bearer [REDACTED]"),
    };
    return tokens;
}

} // namespace SensitiveSpanRedactor
