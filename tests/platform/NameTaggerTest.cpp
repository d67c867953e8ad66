#include "Platform/tagging/NameTagger.h"
#include "Platform/tagging/testing/ScriptedNameTagger.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList names(const NameTagger& tagger, const QString& text) {
    QStringList out;
    for (const auto& token : tagger.nameTags(text))
        out << text.mid(token.start, token.length);
    return out;
}

} // namespace

TEST(HeuristicNameTagger, TreatsCapitalisedWordsAsNamesExceptSentenceOpenersAndAcronyms) {
    const HeuristicNameTagger tagger;
    struct Case {
        QString text;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"write a haiku about autumn", {}},
        {"Write a haiku about autumn.", {}},
        {"Summarise this email from Priya about the launch", {"Priya"}},
        // A capitalised sentence opener joins a name that follows it: erring toward a name.
        {"Ask Jean-Luc Picard about Paris", {"Ask Jean-Luc Picard", "Paris"}},
        {"John Smith wants a refund. Draft a reply", {"John Smith"}},
        {"Explain the API and the SQL JOIN I wrote on Monday in March", {}},
        {"Compare it with Zürich, Berlin and Tokyo", {"Zürich", "Berlin", "Tokyo"}},
        {"List steps:\nOpen the file. Then ask Maria", {"Maria"}},
        {"Tell me: why? because Bob said so", {"Bob"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(tagger, c.text), c.expected) << c.text.toStdString();
    for (const auto& token : tagger.nameTags("Ask Maria"))
        EXPECT_EQ(token.tag, NameTagger::Tag::PersonalName);
}

TEST(NameTagger, SharedTaggerCanBeReplacedAndRestored) {
    auto scripted = std::make_shared<ScriptedNameTagger>();
    scripted->tag("Acme", NameTagger::Tag::OrganizationName);
    NameTagger::setShared(scripted);
    const auto tokens = NameTagger::shared()->nameTags("Acme and Acme");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].start, 9);
    EXPECT_EQ(tokens[0].tag, NameTagger::Tag::OrganizationName);
    NameTagger::setShared(nullptr);
    EXPECT_EQ(names(*NameTagger::shared(), "ask Maria"), QStringList{"Maria"});
}
