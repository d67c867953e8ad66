#include "Platform/tagging/testing/ScriptedNameTagger.h"
#include "core/PromptCallbackSelector.h"

#include <QString>
#include <gtest/gtest.h>

using PromptCallbackSelector::isOpaqueExemplar;
using PromptCallbackSelector::passesPIIGate;

TEST(PromptCallbackSelector, PersonalDataGate) {
    auto tagger = std::make_shared<ScriptedNameTagger>();
    tagger->tag("Priya", NameTagger::Tag::PersonalName);
    tagger->tag("Lisbon", NameTagger::Tag::PlaceName);
    tagger->tag("Acme", NameTagger::Tag::OrganizationName);
    NameTagger::setShared(tagger);
    struct Case {
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        {"", true},
        {"explain recursion with a small example", true},
        {"send it to PRIYA.K@EXAMPLE.COM today", false},
        {"glued:me@host.io,then more", false},
        {"call me at 415-555-0134 tomorrow", false},
        {"ring (415) 555 0134", false},
        {"version 1.2.3 of the tool", true},
        {"draft a note for Priya", false},
        {"plan a week in Lisbon", false},
        {"compare Acme pricing tiers", true}, // organisations pass
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesPIIGate(c.text), c.passes) << c.text;
    NameTagger::setShared(nullptr);
    // The Linux heuristic errs toward a name.
    EXPECT_FALSE(passesPIIGate("draft a note for Priya"));
}

TEST(PromptCallbackSelector, OpaqueTextTest) {
    const QString letters28 = QString(14, 'a') + QString("0123456789ab").left(12) + "XY";
    ASSERT_EQ(letters28.size(), 28);
    struct Case {
        QString text;
        bool opaque;
    };
    const std::vector<Case> cases{
        {"", false},
        {"please verify the SHA-256 of the file", true},
        {"compare ShA256 output", true},
        {"-----BEGIN private stuff", true},
        {"-----begin", true},
        {"token " + letters28, true},
        {"token " + letters28.left(27), false},
        {"token " + letters28.left(27) + "+", true},
        {"d41d8cd9-8f00b204-e9800998-ecf8427e-0a1b2c3d", true}, // hyphen groups are joined
        {"https://example.com/some/long/path/segment/here", true},
        {"https://example.com/search?q=long&lang=en&x=yyyyyyy", false},
        {"abcdefghijklmnopqrstuvwxyz1234!", false},
        {"abcdefghijklmnopqrstuvwxyz1234#", false},
        {QString::fromUtf8("これは空白なしで書かれた非常に長い日本語の文章であり句読点も一切含まないテキストです"), true},
        {QString::fromUtf8("これは短い文です"), false},
        {"a normal sentence with ordinary words only", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpaqueExemplar(c.text), c.opaque) << c.text.toStdString();
}
