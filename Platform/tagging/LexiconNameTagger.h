#pragma once

#include "Platform/tagging/NameLexicon.h"
#include "Platform/tagging/NameTagger.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

// Tags the names the lexicon knows: given names and surnames (a run of them, or a capitalised word
// after a title, is one personal name), countries, regions and cities (multi-word ones matched
// longest first). A name that is also an everyday word or a product's name ("Bill", "Pearl", "Hugo")
// is a name where the words around it speak of a person: after a word that addresses one ("ask",
// "thanks", "to", "@"), before a verb of speech or of a person's doing, as a possessive, beside a
// surname, or addressed at the start of a line; otherwise it is a word. A capitalised word the lists
// lack is a name only where only a person can be meant ("Dear Aigerim", "a note for Aigerim"), or
// where no dictionary holds it either and it stands beside a name, or in a text about a trip after a
// word of going there ("Cliff Mbeki", "photos from Rarotonga").
class LexiconNameTagger : public NameTagger {
public:
    using Loader = std::function<std::shared_ptr<const NameLexicon>()>;

    // Loads the compiled-in data (or what `load` gives; it may throw) on a thread of its own. Until
    // it is loaded, the GUI thread gets the whole text back as a name and never waits, while any
    // other thread waits for the load; when it cannot be loaded, every thread gets the whole text.
    LexiconNameTagger();
    explicit LexiconNameTagger(Loader load);
    explicit LexiconNameTagger(std::shared_ptr<const NameLexicon> lexicon);
    ~LexiconNameTagger() override;

    std::vector<Token> nameTags(const QString& text) const override;

    // The loaded lexicon, waiting for the load; null when the data could not be loaded, and then
    // `loadFailure()` says why.
    std::shared_ptr<const NameLexicon> lexicon() const;
    std::string loadFailure() const;

    static std::vector<Token> tag(const NameLexicon& lexicon, const QString& text);

private:
    struct Load {
        std::shared_ptr<const NameLexicon> lexicon;
        std::string failure;
    };
    std::shared_future<Load> loaded_;
    std::thread loader_;
};
