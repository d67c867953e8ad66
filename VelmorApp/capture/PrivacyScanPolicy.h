#pragma once

#include <QList>
#include <QString>
#include <map>

// What the on-device model is told it may write, and every token the validator accepts in its output.
namespace PrivacyScanPolicy {

// Category → token, sorted by category (the order the model's prompt lists them in).
const std::map<QString, QString>& modelReplacementByCategory();

} // namespace PrivacyScanPolicy

namespace SensitiveSpanRedactor {

// Every token the rules write and every token of the model's categories.
const QList<QString>& allowedReplacements();

} // namespace SensitiveSpanRedactor
