#pragma once

#include "Platform/tagging/NameLexicon.h"
#include "Platform/tagging/NameTagger.h"

#include <future>
#include <memory>
#include <string>
#include <thread>

// Tags the names the lexicon knows: given names and surnames (a run of them, or a capitalised word
// after a title, is one personal name), countries, regions and cities (multi-word ones matched
// longest first). A capitalised word that the lists do not hold is no name. Where a name is also an
// everyday word it errs toward the name, except where the text shows the word is not one: at the
// start of a sentence unless a name follows, in lower case, as a German noun in a German text, or a
// month standing alone.
class LexiconNameTagger : public NameTagger {
public:
    // Loads the compiled-in data on a thread of its own. Until it is loaded, or when it cannot be, the
    // GUI thread gets HeuristicNameTagger's answer (it errs toward names) and never waits; any other
    // thread waits for the load.
    LexiconNameTagger();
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
    HeuristicNameTagger fallback_;
};
