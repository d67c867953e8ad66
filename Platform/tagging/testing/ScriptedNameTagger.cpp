#include "ScriptedNameTagger.h"

#include <algorithm>

std::vector<NameTagger::Token> ScriptedNameTagger::nameTags(const QString& text) const {
    std::vector<Token> tokens;
    for (const auto& [word, tag] : words_)
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.size()))
            tokens.push_back({at, word.size(), tag});
    std::sort(tokens.begin(), tokens.end(), [](const Token& a, const Token& b) { return a.start < b.start; });
    return tokens;
}
