#pragma once

#include "Platform/tagging/NameTagger.h"

#include <QString>

#include <utility>
#include <vector>

// Tags exactly the words a test names, wherever they occur.
class ScriptedNameTagger : public NameTagger {
public:
    void tag(const QString& word, Tag tag) { words_.emplace_back(word, tag); }
    std::vector<Token> nameTags(const QString& text) const override;

private:
    std::vector<std::pair<QString, Tag>> words_;
};
