#include "PromptCallbackSelector.h"

#include "Platform/tagging/NameTagger.h"
#include "core/Redaction.h"

#include "Platform/foundation/Text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace PromptCallbackSelector {

bool passesPIIGate(const QString& text) {
    static const QRegularExpression email(QStringLiteral(R"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})"));
    if (email.match(text).hasMatch())
        return false;
    if (Redaction::containsPhoneNumber(text))
        return false;
    for (const auto& token : NameTagger::shared()->nameTags(text))
        if (token.tag == NameTagger::Tag::PersonalName || token.tag == NameTagger::Tag::PlaceName)
            return false;
    return true;
}

bool isOpaqueExemplar(const QString& text) {
    const QString lower = text.toLower();
    if (lower.contains(QStringLiteral("sha256")) || lower.contains(QStringLiteral("sha-256")) ||
        lower.contains(QStringLiteral("-----begin")))
        return true;

    static const QRegularExpression separators(QStringLiteral("[ \t\n\r]+"));
    static const QRegularExpression joiners(QStringLiteral("[:\\-_.]"));
    for (QString token : text.split(separators, Qt::SkipEmptyParts)) {
        token.remove(joiners);
        if (token.size() < 28 || Text::graphemeCount(token) < 28)
            continue;
        // Each user-perceived character must be a letter or number of any script, "+", "/" or "=".
        bool looksOpaque = true;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, token);
        for (qsizetype start = 0, end = finder.toNextBoundary(); end != -1 && looksOpaque;
             start = end, end = finder.toNextBoundary()) {
            const char32_t c = token.mid(start, end - start).toUcs4().value(0);
            looksOpaque = QChar::isLetterOrNumber(c) || c == U'+' || c == U'/' || c == U'=';
        }
        if (looksOpaque)
            return true;
    }
    return false;
}

} // namespace PromptCallbackSelector
