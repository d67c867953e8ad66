#pragma once

#include <QString>

#include <memory>
#include <vector>

// Finds names of people, places and organisations in a text, word by word, with adjacent name
// words joined into one token.
class NameTagger {
public:
    enum class Tag { PersonalName, PlaceName, OrganizationName };
    struct Token {
        qsizetype start = 0;  // UTF-16 offset
        qsizetype length = 0; // UTF-16 units
        Tag tag = Tag::PersonalName;
    };

    virtual ~NameTagger() = default;
    // Tagged tokens only, in text order; punctuation and white space are never tokens. A tagger
    // that cannot tell (its data is not there) answers the whole text as one personal name.
    virtual std::vector<Token> nameTags(const QString& text) const = 0;

    // LexiconNameTagger unless a test installed another; the first call starts loading its data.
    static std::shared_ptr<const NameTagger> shared();
    static void setShared(std::shared_ptr<const NameTagger> tagger); // tests install doubles; null restores
};
