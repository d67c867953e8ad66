#include "LeakCheck.h"

#include <QRegularExpression>

namespace LeakCheck {

const QStringList& forbiddenTerms() {
    static const QStringList terms{"percentile", "percentage", "percent", "baseline", "score", "scored",
                                   "scoring",    "rank",       "ranking", "rated",    "rating"};
    return terms;
}

std::optional<QString> violation(const QString& text) {
    // Plain substring search, so "underscore" and "frank" are refused too.
    const QString lowered = text.toLower();
    for (const QString& term : forbiddenTerms())
        if (lowered.contains(term))
            return QStringLiteral("contains forbidden term '") + term + QStringLiteral("'");
    // Without the Unicode option \d would match ASCII digits only, and "٣" or "２" would slip through.
    static const QRegularExpression digit(QStringLiteral("\\d"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (digit.match(text).hasMatch())
        return QStringLiteral("contains numeral");
    return std::nullopt;
}

} // namespace LeakCheck
