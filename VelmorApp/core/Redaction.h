#pragma once

#include <QRegularExpression>
#include <QString>
#include <vector>

// The fixed, ordered regular-expression rules that take recognisable secrets and personal data out of
// a text before it is stored or leaves the machine. Each rule replaces every match with a bracketed
// token naming what went. Safe to call from any thread.
namespace Redaction {

struct Pattern {
    QString name;
    QRegularExpression regex;
    QString replacement;
    QString category;
};

// The rules in the order they run; built once, on first use.
const std::vector<Pattern>& patterns();

// `text` with every rule applied in order, each to the previous rule's output. A bearer header whose word
// a match took along ("password=hunter2Bearer abc") still loses its token, after the last rule.
QString redact(const QString& text);

// True when the phone-number expression finds a number anywhere in `text` (the personal-data gate of
// analysis, examples and call-backs).
bool containsPhoneNumber(const QString& text);

// The options every rule is compiled with: none (the rules spell out each class they use).
QRegularExpression::PatternOptions compileOptions();

} // namespace Redaction
