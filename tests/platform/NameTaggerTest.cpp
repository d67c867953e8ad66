#include "Platform/tagging/LexiconNameTagger.h"
#include "Platform/tagging/NameTagger.h"
#include "Platform/tagging/testing/ScriptedNameTagger.h"

#include <QStringList>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QStringList names(const NameTagger& tagger, const QString& text) {
    QStringList out;
    for (const auto& token : tagger.nameTags(text))
        out << text.mid(token.start, token.length);
    return out;
}

// Each tag as "text=P" (a person) or "text=L" (a place).
QStringList tagged(const NameTagger& tagger, const QString& text) {
    QStringList out;
    for (const auto& token : tagger.nameTags(text))
        out << text.mid(token.start, token.length) +
                   (token.tag == NameTagger::Tag::PersonalName ? "=P"
                    : token.tag == NameTagger::Tag::PlaceName  ? "=L"
                                                               : "=O");
    return out;
}

const LexiconNameTagger& builtInTagger() {
    static const LexiconNameTagger tagger(NameLexicon::loadBuiltIn());
    return tagger;
}

struct TagCase {
    QString text;
    QStringList expected;
};

void expectTags(const std::vector<TagCase>& cases) {
    for (const TagCase& c : cases)
        EXPECT_EQ(tagged(builtInTagger(), c.text).join(" | ").toStdString(), c.expected.join(" | ").toStdString())
            << c.text.toStdString();
}

} // namespace

TEST(LexiconNameTagger, TagsThePeopleAndPlacesItsListsHold) {
    expectTags({
        {"Summarise this email from Priya about the launch", {"Priya=P"}},
        {"Ask Ada Lovelace and Alan Turing what they think", {"Ada Lovelace=P", "Alan Turing=P"}},
        {"Book a call with Dr. Patel and Ms Okafor", {"Patel=P", "Okafor=P"}},
        {"Forward Patel's notes to the team", {"Patel=P"}},
        {"Ask Jean-Luc about the budget", {"Jean-Luc=P"}},
        {"Ludwig van Beethoven wrote nine symphonies", {"Ludwig van Beethoven=P"}},
        {"Plan a week in New York and Rio de Janeiro", {"New York=L", "Rio de Janeiro=L"}},
        {"Compare it with Zürich, Zurich and ZÜRICH", {"Zürich=L", "Zurich=L"}},
        {"Flights from São Paulo to Sao Paulo", {"São Paulo=L", "Sao Paulo=L"}},
        {"Tell me about Bayern and Baden-Württemberg", {"Bayern=L", "Baden-Württemberg=L"}},
        {"Germany, France and Japan", {"Germany=L", "France=L", "Japan=L"}},
        {"Write to Priya Raghunathan in Lisbon", {"Priya Raghunathan=P", "Lisbon=L"}},
        // Lower case: names that are no everyday word still count.
        {"write a birthday poem for my daughter priya", {"priya=P"}},
        {"cheap hotels in lisbon or new york", {"lisbon=L", "new york=L"}},
        // A sentence opener that is no everyday word is a name.
        {"Priya wants a refund. Draft a reply", {"Priya=P"}},
        {"Thanks Priya. Will you send it to Lisbon?", {"Priya=P", "Lisbon=L"}},
        {"Lisbon or Porto for a weekend?", {"Lisbon=L", "Porto=L"}},
        // German, French and Spanish.
        {"Schreib Herrn Müller eine E-Mail über das Treffen in Köln", {"Müller=P", "Köln=L"}},
        {"Fasse den Bericht von Anna Schmidt zusammen", {"Anna Schmidt=P"}},
        {"Écris un message à Camille Dubois pour la réunion à Lyon", {"Camille Dubois=P", "Lyon=L"}},
        {"Explica a María García cómo llegar a Sevilla", {"María García=P", "Sevilla=L"}},
    });
}

TEST(LexiconNameTagger, LeavesProductsCompaniesLanguagesAndOrdinaryWords) {
    expectTags({
        {"", {}},
        {"Explain how React hooks work", {}},
        {"Compare Postgres and MySQL for analytics", {}},
        {"Draft a reply to the Microsoft support ticket", {}},
        {"Write a Python script that calls the OpenAI API with JSON", {}},
        {"Set up Docker, Kubernetes and Terraform on Ubuntu", {}},
        {"Why does my Swift code crash in Xcode?", {}},
        {"Summarise the Tesla and Ford earnings for Goldman Sachs", {}},
        {"Port this Ruby on Rails app to Django", {}},
        {"Ask Claude to rewrite the README", {}},
        {"Explain the SQL JOIN I wrote on Monday", {}},
        {"Write a haiku about autumn.", {}},
        {"Is NEW YORK bigger than LONDON?", {}}, // capitals only: acronyms
        {"Erkläre mir, wie React und Postgres zusammenarbeiten", {}},
        {"Écris une fonction Python qui lit un fichier JSON", {}},
        {"Escribe una consulta SQL para MySQL", {}},
    });
}

TEST(LexiconNameTagger, DecidesWordsThatAreNamesAndEverydayWordsByTheirPlace) {
    expectTags({
        // Standing alone mid-sentence, a name word is a name.
        {"Can you ask Will about the deadline", {"Will=P"}},
        {"Send the draft to Mark and Rose", {"Mark=P", "Rose=P"}},
        {"Explain Ruby blocks to me", {"Ruby=P"}},
        {"Summarise the news from Jordan", {"Jordan=L"}},
        {"Summarise the Paris agreement", {"Paris=L"}},
        // Opening a sentence, an everyday word is a name only when a name follows it.
        {"Will this query scale?", {}},
        {"Mark the tasks that are done", {}},
        {"Will Smith starred in it", {"Will Smith=P"}},
        {"Rose Tyler travels with the Doctor", {"Rose Tyler=P"}},
        // Months and weekdays are dates unless they are part of a name.
        {"The report is due in May or June", {}},
        {"Ask April Johnson and Theresa May", {"April Johnson=P", "Theresa May=P"}},
        // Lower-case everyday words are words.
        {"i will mark the rose as done", {}},
        // German capitalises every noun: "Bank", "Mark" and "Rose" are nouns in a German text, names
        // only with a title or next to another name.
        {"Die Bank hat die Mark abgeschafft und die Rose blüht im Garten", {}},
        {"Frau Rose hat mit der Bank über Mark Fischer gesprochen", {"Rose=P", "Mark Fischer=P"}},
        {"Die Frau am Empfang hat die Rechnung geschickt", {}},
        {"Frag Prof. Dr. Weber nach dem Termin", {"Weber=P"}},
        // French and Spanish openers that are everyday words.
        {"Pierre et papier: explique le jeu", {}},
        {"Rosa es un color bonito para la web", {}},
    });
}

TEST(LexiconNameTagger, AnswersLikeTheHeuristicWhenTheDataCannotBeLoaded) {
    const LexiconNameTagger withoutData(nullptr);
    EXPECT_EQ(names(withoutData, "compare Postgres and MySQL"), (QStringList{"Postgres", "MySQL"}));
    EXPECT_THROW(NameLexicon::fromText("# only a comment\n"), std::runtime_error);
    const auto tiny = NameLexicon::fromText("# two names\nG\tZyx\nTC\tQwerty Land\n");
    EXPECT_EQ(tagged(LexiconNameTagger(tiny), "ask Zyx about Qwerty Land and Zyx"),
              (QStringList{"Zyx=P", "Qwerty Land=L", "Zyx=P"}));
}

TEST(LexiconNameTagger, WorkersWaitForTheDataTheGuiThreadNeverDoes) {
    const LexiconNameTagger loading; // loads on its own thread
    // The GUI thread gets an answer at once, from the data or from the heuristic.
    const QStringList atOnce = names(loading, "compare Postgres and MySQL");
    EXPECT_TRUE(atOnce.isEmpty() || atOnce == (QStringList{"Postgres", "MySQL"})) << atOnce.join(", ").toStdString();
    // A worker waits for the data and gets its answer.
    const QStringList fromWorker =
        QtConcurrent::run([&] { return names(loading, "Compare Postgres and MySQL with Priya"); }).result();
    EXPECT_EQ(fromWorker, QStringList{"Priya"});
    ASSERT_NE(loading.lexicon(), nullptr);
    EXPECT_GT(loading.lexicon()->size(), 20000u);
}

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
