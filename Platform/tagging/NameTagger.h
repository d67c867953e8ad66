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
    // Tagged tokens only, in text order; punctuation and white space are never tokens.
    virtual std::vector<Token> nameTags(const QString& text) const = 0;

    // LexiconNameTagger unless a test installed another; the first call starts loading its data.
    static std::shared_ptr<const NameTagger> shared();
    static void setShared(std::shared_ptr<const NameTagger> tagger); // tests install doubles; null restores
};

// Guesses names from capitals: every capitalised word is a person's name unless it opens a sentence,
// is written in capitals only (an acronym), or is a calendar word. It errs on the side of seeing a
// name, so a privacy gate built on it excludes rather than exposes; LexiconNameTagger answers with it
// while its data is loading or when the data cannot be loaded. It cannot tell people from places, so
// every name it finds is a personal name.
class HeuristicNameTagger : public NameTagger {
public:
    std::vector<Token> nameTags(const QString& text) const override;
};
