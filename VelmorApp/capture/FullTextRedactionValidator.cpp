#include "FullTextRedactionValidator.h"

#include "Platform/foundation/Text.h"
#include "PrivacyScanPolicy.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

constexpr qsizetype maximumGrowth = 1000;
constexpr qsizetype shortestRemovedSpan = 3;
constexpr qsizetype literalPreviewLength = 40;

// Longest first, so a token that contains another is recognised whole.
const QStringList& tokensLongestFirst() {
    static const QStringList tokens = [] {
        QStringList list(SensitiveSpanRedactor::allowedReplacements().begin(),
                         SensitiveSpanRedactor::allowedReplacements().end());
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return list;
    }();
    return tokens;
}

qsizetype tokenLengthAt(const QString& text, qsizetype position) {
    const QChar first = text.at(position);
    if (first != QLatin1Char('[') && first != QLatin1Char('B'))
        return 0;
    for (const QString& token : tokensLongestFirst())
        if (QStringView(text).mid(position).startsWith(token))
            return token.size();
    return 0;
}

qsizetype nextTokenStart(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (tokenLengthAt(text, i) > 0)
            return i;
    return text.size();
}

// White space, line breaks and Unicode punctuation (which takes in brackets and underscores).
bool isTrimmable(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

QString trimmedSegment(const QString& segment) {
    const QList<uint> scalars = segment.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isTrimmable(scalars.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(scalars.at(end - 1)))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData() + begin), end - begin);
}

// The first occurrence of `literal` in `text` at or after `from` that starts and ends between whole
// characters (a literal never matches half of a letter with its accent).
qsizetype findWholeCharacters(const QString& text, const QString& literal, qsizetype from,
                              QTextBoundaryFinder& boundaries) {
    qsizetype index = text.indexOf(literal, from);
    while (index >= 0) {
        boundaries.setPosition(index);
        const bool startsClean = boundaries.isAtBoundary();
        boundaries.setPosition(index + literal.size());
        if (startsClean && boundaries.isAtBoundary())
            return index;
        index = text.indexOf(literal, index + 1);
    }
    return -1;
}

FullTextRedactionValidator::Result rejected(QString reason, int tokenCount) {
    return {false, std::move(reason), tokenCount};
}

} // namespace

namespace FullTextRedactionValidator {

Result validate(const QString& output, const QString& original) {
    if (output.isEmpty())
        return rejected(QStringLiteral("empty output"), 0);
    if (Text::graphemeCount(output) - Text::graphemeCount(original) > maximumGrowth)
        return rejected(QStringLiteral("output too long"), 0);
    if (output == original)
        return {true, QStringLiteral("unchanged"), 0};

    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, original);
    qsizetype p = 0;
    qsizetype s = 0;
    int tokenCount = 0;
    QStringList removed;
    while (p < output.size()) {
        if (const qsizetype tokenLength = tokenLengthAt(output, p); tokenLength > 0) {
            ++tokenCount;
            p += tokenLength;
            continue;
        }
        const qsizetype literalEnd = nextTokenStart(output, p + 1);
        const QString literal = output.mid(p, literalEnd - p);
        const qsizetype found = findWholeCharacters(original, literal, s, boundaries);
        if (found < 0)
            return rejected(QStringLiteral("literal not found in original: ") +
                                Text::graphemePrefix(literal, literalPreviewLength),
                            tokenCount);
        if (found > s)
            removed.append(original.mid(s, found - s));
        s = found + literal.size();
        p = literalEnd;
    }
    if (s < original.size())
        removed.append(original.mid(s));

    if (tokenCount == 0)
        return rejected(QStringLiteral("changed text without redaction token"), 0);
    if (removed.size() != tokenCount)
        return rejected(QStringLiteral("redacted segment/token mismatch"), tokenCount);
    for (const QString& segment : removed) {
        const QString trimmed = trimmedSegment(segment);
        if (Text::graphemeCount(trimmed) < shortestRemovedSpan)
            return rejected(QStringLiteral("redacted segment too short: ") + trimmed, tokenCount);
    }
    return {true, QStringLiteral("accepted"), tokenCount};
}

} // namespace FullTextRedactionValidator
