#include "NameTagger.h"

#include "LexiconNameTagger.h"

#include "Platform/foundation/BackendSlot.h"

#include <QSet>
#include <QTextBoundaryFinder>


namespace {

BackendSlot<const NameTagger, LexiconNameTagger>& slot() {
    static BackendSlot<const NameTagger, LexiconNameTagger> backend;
    return backend;
}

const QSet<QString>& calendarAndPronouns() {
    static const QSet<QString> words{
        "I",         "I'm",      "I've",     "I'd",      "I'll",   "Monday",  "Tuesday",  "Wednesday",
        "Thursday",  "Friday",   "Saturday", "Sunday",   "January", "February", "March",   "April",
        "May",       "June",     "July",     "August",   "September", "October", "November", "December",
    };
    return words;
}

bool isCapitalisedWord(const QString& word) {
    if (word.isEmpty() || !word.front().isUpper())
        return false;
    for (QChar c : word)
        if (c.isLower())
            return true;
    return false; // all capitals: an acronym, or a single capital letter
}

bool endsSentence(QChar c) { return c == u'.' || c == u'!' || c == u'?' || c == u':' || c == u'\n' || c == u'•'; }

} // namespace

std::shared_ptr<const NameTagger> NameTagger::shared() { return slot().get(); }

void NameTagger::setShared(std::shared_ptr<const NameTagger> tagger) { slot().install(std::move(tagger)); }

std::vector<NameTagger::Token> HeuristicNameTagger::nameTags(const QString& text) const {
    std::vector<Token> tokens;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    bool sentenceStart = true;
    bool extendLast = false;                            // the last token may grow by the next name word
    qsizetype openerStart = -1; // where a capitalised word that opened a sentence starts; -1: none
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; start = end, end = finder.toNextBoundary()) {
        if (end == start)
            continue;
        const QString piece = text.mid(start, end - start);
        if (!piece.front().isLetterOrNumber()) {
            for (QChar c : piece)
                if (endsSentence(c))
                    sentenceStart = true;
            if (!piece.trimmed().isEmpty() && piece != QStringLiteral("-")) {
                extendLast = false; // punctuation breaks a run of name words
                openerStart = -1;
            }
            continue;
        }
        const bool opensSentence = sentenceStart;
        sentenceStart = false;
        if (!isCapitalisedWord(piece) || calendarAndPronouns().contains(piece)) {
            extendLast = false;
            openerStart = -1;
            continue;
        }
        if (opensSentence) {
            // "Write a ..." opens most prompts: an opener counts only when a name word follows it.
            openerStart = start;
            extendLast = false;
            continue;
        }
        if (extendLast)
            tokens.back().length = end - tokens.back().start;
        else if (openerStart >= 0)
            tokens.push_back({openerStart, end - openerStart, Tag::PersonalName});
        else
            tokens.push_back({start, end - start, Tag::PersonalName});
        openerStart = -1;
        extendLast = true;
    }
    return tokens;
}
