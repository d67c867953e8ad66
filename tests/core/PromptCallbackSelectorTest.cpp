#include "Platform/tagging/LexiconNameTagger.h"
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
    // The default tagger knows the name too.
    EXPECT_FALSE(passesPIIGate("draft a note for Priya"));
}

// Through the tagger the program uses: names of people and places fail the gate, companies,
// products, languages and texts without names pass.
TEST(PromptCallbackSelector, PersonalDataGateWithTheNameData) {
    NameTagger::setShared(std::make_shared<LexiconNameTagger>(NameLexicon::loadBuiltIn()));
    struct Case {
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        // English
        {"Explain how React hooks work", true},
        {"Compare Postgres and MySQL for analytics", true},
        {"Draft a reply to the Microsoft support ticket", true},
        {"Write a Python function that parses ISO dates and test it with pytest", true},
        {"What are the trade-offs between Kafka and RabbitMQ for event sourcing?", true},
        {"Summarise the quarterly results of Google, Amazon and Nvidia", true},
        {"Give me three ways to structure a literature review", true},
        {"Draft a reply to Sarah about the delayed invoice", false},
        {"Schedule a meeting with Dr. Okafor next week", false},
        {"Plan a three-day trip to Lisbon with a small budget", false},
        {"Ask Priya Raghunathan whether the Berlin office can host us", false},
        // German
        {"Erkläre mir, wie man in Python eine Liste sortiert", true},
        {"Die Bank hat die Gebühren erhöht: schreib eine Beschwerde", true},
        {"Schreib eine E-Mail an Herrn Weber wegen der Rechnung", false},
        {"Plane eine Reise nach Hamburg und Wien", false},
        // French
        {"Explique comment fonctionne une base de données PostgreSQL", true},
        {"Rédige un courriel à Camille Martin pour décaler la réunion", false},
        {"Quels musées visiter à Lyon et à Marseille ?", false},
        // Spanish
        {"Explica cómo funciona React con un ejemplo sencillo", true},
        {"Escribe un correo a José Hernández sobre el contrato", false},
        {"Organiza un viaje de una semana por Argentina y Chile", false},
        // Names that are everyday words or products, where a person is meant, and where none is.
        {"Bill wants the slides by noon", false},
        {"remind sam about the demo", false},
        {"Ask Hugo for the keys", false},
        {"Email Dr. Porsche about the invoice", false},
        {"Moving to the UK in spring", false},
        {"Build a Luigi pipeline that loads the logs nightly", true},
        {"Use Pearl as the accent colour", true},
        {"What is the toll on the Bay Bridge", true},
        {"Build the docs site with Hugo", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesPIIGate(c.text), c.passes) << c.text;
    NameTagger::setShared(nullptr);
}

// Without its name data the gate cannot tell a name from a word, and quotes nothing.
TEST(PromptCallbackSelector, PersonalDataGateFailsEveryTextWithoutTheNameData) {
    NameTagger::setShared(std::make_shared<LexiconNameTagger>(std::shared_ptr<const NameLexicon>{}));
    for (const char* text :
         {"Explain how React hooks work", "write a haiku about autumn", "priya asked for the numbers"})
        EXPECT_FALSE(passesPIIGate(text)) << text;
    EXPECT_TRUE(passesPIIGate(""));
    NameTagger::setShared(nullptr);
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
        {QString::fromUtf8(
             "これは空白なしで書かれた非常に長い日本語の文章であり句読点も一切含まないテキストです"),
         true},
        {QString::fromUtf8("これは短い文です"), false},
        {"a normal sentence with ordinary words only", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpaqueExemplar(c.text), c.opaque) << c.text.toStdString();
}
