#include "Platform/tagging/LexiconNameTagger.h"
#include "Platform/tagging/NameTagger.h"
#include "Platform/tagging/testing/ScriptedNameTagger.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <future>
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
        out << text.mid(token.start, token.length) + (token.tag == NameTagger::Tag::PersonalName ? "=P"
                                                      : token.tag == NameTagger::Tag::PlaceName  ? "=L"
                                                                                                 : "=O");
    return out;
}

// Runs `work` on a thread of its own (a pool's future may run its task on the thread that waits).
template <typename Work> auto onWorker(Work work) {
    return std::async(std::launch::async, std::move(work));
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
        EXPECT_EQ(tagged(builtInTagger(), c.text).join(" | ").toStdString(),
                  c.expected.join(" | ").toStdString())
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
        {"Let Claude rewrite the README", {}},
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
        // A name word that is no everyday word is a name anywhere; one that is an everyday word
        // only where the text speaks of a person (the families below).
        {"Can you ask Will about the deadline", {"Will=P"}},
        {"Send the draft to Mark and Rose", {"Mark=P", "Rose=P"}},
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

// Each family of names beside an ordinary prompt that looks like it, in English, German, French and
// Spanish: the first prompt names someone or somewhere (its tags as given), the second names no one.
TEST(LexiconNameTagger, TellsEachFamilyOfNamesFromTheOrdinaryPromptBesideIt) {
    struct Pair {
        QString naming;
        QStringList expected;
        QString ordinary;
    };
    const std::vector<Pair> pairs{
        // A name that is also an everyday word, opening a sentence, as a person does something: a verb
        // of speech or action, a possessive, a surname the lists lack, or a line that addresses them.
        {"Bill wants the slides by noon", {"Bill=P"}, "Bill the client for the extra hours"},
        {"Jack told me the build is red", {"Jack=P"}, "Jack up the font size of the title"},
        {"Dawn Ashworth asked for it yesterday",
         {"Dawn Ashworth=P"},
         "Dawn is the best time to run the backup"},
        {"Mark's notes are in the doc", {"Mark=P"}, "Mark the notes as done"},
        {"Bill, can you check the figures?", {"Bill=P"}, "Bill the hours, then check the figures"},
        {"Ernst sagt, die Folien fehlen noch", {"Ernst=P"}, "Ernst gemeint: wie teste ich das?"},
        {"Pierre a dit que le build est rouge", {"Pierre=P"}, "Pierre et papier : explique le jeu"},
        {"Rosa dice que las pruebas pasan", {"Rosa=P"}, "Rosa es un color bonito para la web"},
        // Lower-case names after a word of addressing or "@".
        {"remind sam about the demo", {"sam=P"}, "remind me about the demo"},
        {"thanks maria, shorten this", {"maria=P"}, "thanks, shorten this"},
        {"ask will about the deadline", {"will=P"}, "i will ask about the deadline"},
        {"@bill can you review this", {"bill=P"}, "the bill can wait"},
        {"danke frank, kürze das bitte", {"frank=P"}, "sag es frank und frei"},
        {"merci pierre, raccourcis ce texte", {"pierre=P"}, "merci, raccourcis ce texte"},
        {"gracias rosa, acorta esto", {"rosa=P"}, "gracias, acorta esto"},
        // After a title the next capitalised word is a name, even a product's or a company's.
        {"Email Mr Swift about the invoice", {"Swift=P"}, "Email the Swift team about the invoice"},
        {"Email Dr. Porsche about the invoice", {"Porsche=P"}, "Ask the Porsche dealer about the invoice"},
        {"Schreib Herrn Porsche wegen der Rechnung", {"Porsche=P"}, "Schreib Porsche wegen der Rechnung"},
        {"Écris à Monsieur Renault au sujet de la facture",
         {"Renault=P"},
         "Écris à Renault au sujet de la facture"},
        {"Escribe al Sr. Ferrari sobre la factura", {"Ferrari=P"}, "Escribe a Ferrari sobre la factura"},
        // A product that is also a given name is a product alone and a person where a person is meant.
        {"Ask Hugo for the keys", {"Hugo=P"}, "Build the docs site with Hugo"},
        {"Maya said the tests pass", {"Maya=P"}, "Model the chair in Maya"},
        {"Frag Hugo nach den Schlüsseln", {"Hugo=P"}, "Baue die Website mit Hugo"},
        {"Demande à Hugo les clés du bureau", {"Hugo=P"}, "Construis le site avec Hugo"},
        {"Pregunta a Hugo por las llaves", {"Hugo=P"}, "Crea el sitio con Hugo"},
        // Given names of Japanese, Korean, Vietnamese, Indian, West African, Central Asian and Slavic
        // usage, written in Latin letters.
        {"Send the notes to Takeshi", {"Takeshi=P"}, "Send the notes to the team"},
        {"Write a note for Haruto", {"Haruto=P"}, "Write a note for the release"},
        {"Send the notes to Ji-woo", {"Ji-woo=P"}, "Send the notes to QA"},
        {"Write a note for Minjun", {"Minjun=P"}, "Write a note for the changelog"},
        {"Send the notes to Thanh", {"Thanh=P"}, "Send the notes to everyone"},
        {"Write a note for Priyanka", {"Priyanka=P"}, "Write a note for the wiki"},
        {"Send the notes to Chidi", {"Chidi=P"}, "Send the notes to the client"},
        {"Write a note for Aigerim", {"Aigerim=P"}, "Write a note for the board"},
        {"Send the notes to Oksana", {"Oksana=P"}, "Send the notes to my manager"},
        {"Schick die Notizen an Haruto", {"Haruto=P"}, "Schick die Notizen an das Team"},
        {"Envoie les notes à Oksana", {"Oksana=P"}, "Envoie les notes à l'équipe"},
        {"Envía las notas a Priyanka", {"Priyanka=P"}, "Envía las notas al equipo"},
        // Places below the city: islands, regions in their English names, national parks, districts.
        {"Plan a week on Tenerife", {"Tenerife=L"}, "Plan a week of sprints"},
        {"Find a villa in Tuscany", {"Tuscany=L"}, "Find a bug in the parser"},
        {"Hiking routes in Yosemite", {"Yosemite=L"}, "Hiking routes for beginners"},
        {"Cafes in Montmartre", {"Montmartre=L"}, "Cafes in the city centre"},
        {"Plane eine Woche in der Toskana", {"Toskana=L"}, "Plane eine Woche für das Team"},
        {"Un café à Montmartre, des idées ?", {"Montmartre=L"}, "Un café à emporter, des idées ?"},
        {"Una semana en Tenerife con poco dinero", {"Tenerife=L"}, "Una semana de pruebas con poco dinero"},
        // Cities by their local names, countries by their short forms.
        {"Book a hotel in Praha", {"Praha=L"}, "Book a hotel near the station"},
        {"Flights to Warszawa and Bruxelles", {"Warszawa=L", "Bruxelles=L"}, "Flights to the conference"},
        {"Moving to Britain next year", {"Britain=L"}, "Moving to Kotlin next year"},
        {"Moving to the UK", {"UK=L"}, "Moving to the UI kit"},
        {"Shipping a 3 GB parcel to GB", {"GB=L"}, "Convert a 3 GB CSV to Parquet with 16 GB of RAM"},
        {"Moving to the USA", {"USA=L"}, "Moving to the API"},
        {"Umzug in die USA im Herbst", {"USA=L"}, "Umzug in die Cloud im Herbst"},
        {"Déménager aux USA cet été", {"USA=L"}, "Déménager vers le cloud cet été"},
        {"Un hotel barato en Varsovia", {"Varsovia=L"}, "Un hotel barato cerca del centro"},
        // A given name that is also an everyday word or a well-known tool is a name only where a
        // person is meant, never alone mid-sentence.
        {"Ask Pearl about the accent colour", {"Pearl=P"}, "Use Pearl as the accent colour"},
        {"Tell Luigi the pipeline failed", {"Luigi=P"}, "Build a Luigi pipeline"},
        {"Cassandra said compaction is slow", {"Cassandra=P"}, "Tune Cassandra compaction"},
        {"Tell Bill the toll went up", {"Bill=P"}, "What is the toll on the Bay Bridge"},
        {"Ask Ruby about the blocks", {"Ruby=P"}, "Explain Ruby blocks to me"},
        {"Frag Luigi nach der Pipeline", {"Luigi=P"}, "Nutze Luigi für die Pipeline"},
        {"Demande à Pearl la couleur d'accent", {"Pearl=P"}, "Utilise Pearl comme couleur d'accent"},
        {"Pregunta a Cassandra por los registros", {"Cassandra=P"}, "Usa Cassandra para los registros"},
        // More of a person's context: an adverb before the verb, a team after the name, a relative
        // before it, a word of addressing before a product's name, a name given as a name.
        {"Destiny just said the flight got cancelled", {"Destiny=P"}, "Destiny is a big word for a roadmap"},
        {"Siri from HR says my timesheet was rejected", {"Siri=P"}, "Siri from the lock screen mishears me"},
        {"Alexa aus dem Vertrieb hat Geburtstag", {"Alexa=P"}, "Alexa aus dem Wohnzimmer spielt zu laut"},
        {"My neighbour Luigi offered to fix my brakes",
         {"Luigi=P"},
         "My Luigi pipeline reruns finished tasks"},
        {"ping Jenkins in the warehouse team, he owes me the count",
         {"Jenkins=P"},
         "restart Jenkins after the plugin update"},
        {"his name is oisin and he turns 7", {"oisin=P"}, "the file name is config and it is empty"},
        {"mi hija se llama Ainhoa y cumple seis años", {"Ainhoa=P"}, "cómo se llama esta función en Python"},
        {"Julia from the pottery class gave me a starter",
         {"Julia=P"},
         "Julia from the terminal is slow to start"},
        {"Octavia wants to learn to knit this winter",
         {"Octavia=P"},
         "Octavia or Golf for a family of five?"},
        {"Ruby and I are opening a dog grooming van", {"Ruby=P"}, "Ruby and Python both have a REPL"},
        {"Can you rewrite this so I'm not blaming Priyanka",
         {"Priyanka=P"},
         "Can you rewrite this so I'm not blaming the team"},
        {"Tell Sage the nursery is painted", {"Sage=P"}, "Sage green or dusty rose for a nursery?"},
        {"Ruby is joining our Minecraft server tonight", {"Ruby=P"}, "Ruby is slow at parsing large files"},
        {"Our guitarist Smudge wants to quit the band", {"Smudge=P"}, "Our guitarist wants to quit the band"},
        {"mark can you send me the minutes", {"mark=P"}, "mark the minutes as sent"},
        {"Wanjiru mentioned the ARC form", {"Wanjiru=P"}, "They mentioned the CC&Rs and an ARC form"},
        {"Tell Marco the meeting moved to Thursdays",
         {"Marco=P"},
         "We're switching the club from Tuesdays to Thursdays"},
        // Titles in small letters, or that are no word of the lists.
        {"Le docteur Boulanger m'a conseillé le vélo", {"Boulanger=P"}, "Le boulanger ouvre à sept heures"},
        {"mr gates from accounting needs the pivot table", {"gates=P"}, "the gates from the yard need paint"},
        {"Redacta un agradecimiento a la profesora Blanco",
         {"Blanco=P"},
         "Redacta un agradecimiento por el vino blanco"},
        // Names in small letters the lists hold as rare given names, or not at all, where a person is
        // meant.
        {"write a birthday poem for nneka, she loves jazz",
         {"nneka=P"},
         "write a birthday poem for the team"},
        {"help me answer hiroshi's question about docker", {"hiroshi=P"}, "help me answer docker's question"},
        {"ask babajide if the contractor can start",
         {"babajide=P"},
         "ask chatgpt if the contractor can start"},
        {"max, can u grab oat milk on the way home", {"max=P"}, "max, min and mean of each column"},
        {"can you plan a picnic for ana, she likes figs",
         {"ana=P"},
         "can you plan a picnic for us, she likes figs"},
        {"minjun kwon from my korean class asked what to bring",
         {"minjun=P"},
         "someone from my korean class asked what to bring"},
        {"ayúdame a contestar a rocío, me pregunta por la tarta",
         {"rocío=P"},
         "ayúdame a contestar a la tienda por la tarta"},
        {"@babajide kannst du mir die Rechnung schicken?",
         {"babajide=P"},
         "kannst du mir die Rechnung schicken?"},
        {"recuérdame llamar a yeferson por el alquiler",
         {"yeferson=P"},
         "recuérdame llamar a la agencia por el alquiler"},
        // Surnames and full names no list holds, and no dictionary either.
        {"the tenancy between Cliff Mbeki and the landlord",
         {"Cliff Mbeki=P"},
         "the walk along the Cliff Path at dawn"},
        {"Write a short bio for Wanjiru Kamau, senior engineer",
         {"Wanjiru Kamau=P"},
         "Write a short bio for our senior engineer"},
        {"Aroha is running her first marathon on Sunday", {"Aroha=P"}, "Nothing is running on her laptop"},
        {"Tesfaye Bekele braucht ein Empfehlungsschreiben",
         {"Tesfaye Bekele=P"},
         "Gute Bewerber brauchen ein klares Anschreiben"},
        // Places no list holds, where a trip is meant, and places written small in French and Spanish.
        {"Write a caption for our honeymoon photos from Rarotonga",
         {"Rarotonga=L"},
         "Write a caption for our honeymoon photos from the beach"},
        {"Qué llevar a una isla del lago Titicaca en julio",
         {"Titicaca=L"},
         "Qué llevar a una isla en julio"},
        {"Register a small business in KwaZulu-Natal",
         {"KwaZulu-Natal=L"},
         "Push the fix to GitHub and tag it"},
        {"How hard is the hike up Snowdon for a 10 year old", {"Snowdon=L"}, "How hard is the hike up there"},
        // Ordinary prompts that looked like names: a list opening a line, a status code, an operating
        // system's release, a framework, a model, a file, a headline, a German noun before its number.
        {"Basil, can you check the figures?", {"Basil=P"}, "Basil, rosemary and thyme keep dying"},
        {"Wir buchen ein Wellness-Wochenende in Bad Ems",
         {"Bad Ems=L"},
         "Nginx returns 502 Bad Gateway after the move"},
        {"A weekend in Monterey by the sea", {"Monterey=L"}, "After updating to macOS Monterey pip broke"},
        {"Flights to Phoenix in March", {"Phoenix=L"}, "Does the Phoenix framework have strong params?"},
        {"A weekend in Monte Carlo for the Grand Prix",
         {"Monte Carlo=L"},
         "Julia or Python for large Monte Carlo simulations?"},
        {"Stan said the model is done", {"Stan=P"}, "Write a Stan model for a logistic regression"},
        {"ask travis about the build", {"travis=P"}, "port this .travis.yml to GitLab CI"},
        {"Write a talk for Maria Lopez about monoliths",
         {"Maria Lopez=P"},
         "Give me a Title For My Talk About Migrating A Monolith To Microservices Without Losing Sleep"},
        {"Erklär meinem Sohn Kilian die Bruchrechnung",
         {"Kilian=P"},
         "Erklär meinem Sohn (Klasse 6) die Bruchrechnung"},
        {"Mittagessen mit Lotte und Jonas am Freitag",
         {"Lotte=P", "Jonas=P"},
         "Django oder FastAPI mit Login und Formularen?"},
        {"Una semana en Tarifa haciendo kitesurf", {"Tarifa=L"}, "Movistar me subió la tarifa sin avisar"},
        {"Tell June the office is closed on Monday",
         {"June=P"},
         "Write a reminder that the office is closed on Monday for the bank holiday"},
        // A person's context read further: a product's name after a relative or before "is my sister",
        // "starts ... as"; two people before a plural verb; a negated verb, a question, "wants" after a
        // word no list holds; a verb that addresses through "to"; a relative before a surname in small
        // letters; "goes by"; a family by its surname; more titles; a quote that opens an address; a
        // name in small letters that speaks.
        {"my grandson Django is 7, suggest a game", {"Django=P"}, "my Django app is 7 times slower now"},
        {"Siri is my sister-in-law, what gift?", {"Siri=P"}, "Siri is my favourite assistant, why?"},
        {"Clio commence lundi comme serveuse", {"Clio=P"}, "Ma Clio commence à faire un bruit bizarre"},
        {"Wanjiru and Tesfaye are co-founding with me",
         {"Wanjiru=P", "Tesfaye=P"},
         "Terraform and Pulumi are both fine for this"},
        {"Hugo and Ruby are testing the beta", {"Hugo=P", "Ruby=P"}, "Ruby and Crystal are both fast enough"},
        {"Okafor still hasn't sent the drawings", {"Okafor=P"}, "Terraform still hasn't applied the change"},
        {"Did Okonjo play the full match or was he subbed off?",
         {"Okonjo=P"},
         "Did Terraform apply the change or was it skipped?"},
        {"Tighten this paragraph. Haverkamp wants it under 200 words",
         {"Haverkamp=P"},
         "Tighten this paragraph. Grammarly wants it under 200 words"},
        {"lo importante es que Itziar necesita el presupuesto",
         {"Itziar=P"},
         "lo importante es que Notion necesita una plantilla"},
        {"Can you explain to Aroha how to reset her router?",
         {"Aroha=P"},
         "Can you explain to me how to reset the router?"},
        {"schreib bitte an jürgen, dass die Belege fehlen",
         {"jürgen=P"},
         "schreib bitte an die Buchhaltung, dass die Belege fehlen"},
        {"kannst du kurz an frau schneider schreiben, dass ihr Antrag genehmigt ist",
         {"schneider=P"},
         "kannst du kurz an den schneider schreiben, dass die Hose fertig ist"},
        {"my boss kowalczyk keeps asking for updates", {"kowalczyk=P"}, "my boss keeps asking for updates"},
        {"I told Pat we'd ship in May", {"Pat=P"}, "Pat the dough dry before baking"},
        {"Our coach goes by Smokey", {"Smokey=P"}, "Our coach goes by bus"},
        {"Invite the Raghunathans for dinner", {"Raghunathans=P"}, "Invite the neighbours for dinner"},
        {"La doctora Corona pidió un resumen", {"Corona=P"}, "La pandemia de corona cambió todo"},
        {"Draft a text that starts 'Hope, can you grab the cake'",
         {"Hope=P"},
         "Draft a text that says 'hope you can make it'"},
        {"hazel says two tent poles are bent", {"hazel=P"}, "hazel eyes are rare, is that true?"},
        {"Meeting Aigerim at noon, agenda please", {"Aigerim=P"}, "Meeting Notes - Q3 Planning"},
        {"Escribe a la sra Durante sobre la factura",
         {"Durante=P"},
         "Avísame si supera los 500 ms durante cinco minutos"},
        // Places: "the island of", a word no list holds after "in", a pass or a col and its particles,
        // a street's word before its name, a name after "l'", a city after "a" without its accent.
        {"A small wedding on the island of Vis", {"Vis=L"}, "A small island of stability in chemistry"},
        {"Repairing the school roof in Ambohimanga", {"Ambohimanga=L"}, "What's 180 Fahrenheit in Celsius?"},
        {"Can a road bike handle the Passo di Gavia?",
         {"Passo di Gavia=L"},
         "Can a table handle a col width of 4?"},
        {"The rehearsal space is at Rue des Tanneurs 8",
         {"Rue des Tanneurs=L"},
         "The rehearsal space is at the back entrance"},
        {"La fiesta es en la calle Almendro 5", {"calle Almendro=L"}, "La fiesta es en la calle de enfrente"},
        {"Quelles sont les spécialités de l'Auvergne ?",
         {"Auvergne=L"},
         "Quelles sont les spécialités de l'entreprise ?"},
        {"je pars a marseille vendredi, c'est quoi le plus simple pour la gare",
         {"marseille=L"},
         "je pars a midi vendredi, c'est quoi le plus simple pour la gare"},
        // Ordinary prompts that looked like names: a given name after "my", "a" or before a model's name;
        // a name weighed against a product; glued to code; a list of headings; a German noun; a dish, a
        // drink and a platform of the not-names list; a product's name that goes on capitalised; a
        // compound of two words; a unit after a number; a verb after "to".
        {"Ask Arduino about the wiring, he built it", {"Arduino=P"}, "my Arduino soil sensor reads 1023"},
        {"Mercedes wants the van by Friday",
         {"Mercedes=P"},
         "Compare the Ford Transit and the Mercedes Sprinter"},
        {"Tell Ms Pavlova the menu is ready", {"Pavlova=P"}, "A five-course menu with a Pavlova to finish"},
        {"Ask Cody whether he reviewed it", {"Cody=P"}, "Cody vs Copilot for a large monorepo?"},
        {"Mollie said the invoice is late", {"Mollie=P"}, "Should we invoice through Mollie or Stripe?"},
        {"Fritz said the router is down again", {"Fritz=P"}, "My Fritz!Box keeps rebooting"},
        {"Sommer, kannst du die Zahlen prüfen?",
         {"Sommer=P"},
         "Sommer, Sonne, Sonnenbrand: Welche Creme ist für Kleinkinder mit empfindlicher Haut sinnvoll?"},
        {"Grant asked for the budget tab", {"Grant=P"}, "Add the tabs Overview, Grant, Budget, Timeline"},
        {"Frag Tage bitte, ob er am Montag kommt und die Schlüssel mitbringt",
         {"Tage=P"},
         "Plane den Dienstplan so, dass jeder mindestens zwei freie Tage hat"},
        {"Help Claude move the boxes, he hurt his back", {"Claude=P"}, "For coding help, Claude or Gemini?"},
        {"Benedict wants eggs for brunch", {"Benedict=P"}, "Recipe for eggs Benedict for eight"},
        {"Flights to Jakarta in May", {"Jakarta=L"}, "Convert this Jakarta EE servlet to Spring Boot"},
        {"Apollo said the router is down", {"Apollo=P"}, "Apollo Router is dropping the header"},
        {"Send the photos from Rarotonga", {"Rarotonga=L"}, "How do I mark a row as reviewed in Smartsheet?"},
        {"email skip about the tickets", {"skip=P"}, "Is it rude in an email to skip the greeting?"},
        {"Aroha is 7 and obsessed with volcanoes", {"Aroha=P"}, "Python is 3 times faster here"},
        {"I'm annoyed that Bartek took credit for my spreadsheet",
         {"Bartek=P"},
         "I'm annoyed that Jira logged me out again"},
        {"How many litres is 40 miles per gallon for Jess?",
         {"Jess=P"},
         "How many litres is 40 miles per US gallon?"},
        {"Objet : Demande de Laure Martin",
         {"Laure Martin=P"},
         "Objet : Demande De Congé. Reformule mon mail"},
        {"Frag Otto, ob er das Paket bestellt hat",
         {"Otto=P"},
         "Ich habe bei Otto einen Stuhl bestellt und er kam kaputt an"},
        {"Ben wants ice cream for the party", {"Ben=P"}, "Is Ben & Jerry's okay for a 2 year old?"},
        {"Flights to Lake Worth in March", {"Lake Worth=L"}, "Is Intel Lunar Lake worth it for sales staff?"},
        {"ask june about the rota", {"june=P"}, "june or september for a beach holiday?"},
        {"A first date with a guy named Django", {"Django=P"}, "A first app with a framework named Django"},
        {"Okafor's team keeps missing deadlines", {"Okafor=P"}, "Is Baldur's Gate 3 ok on a Steam Deck?"},
        {"sag bitte jannik, dass die AG heute ausfällt",
         {"jannik=P"},
         "sag bitte, dass die AG heute ausfällt"},
        {"Students measure flow speed on the river Wharfe",
         {"Wharfe=L"},
         "Students measure flow speed on the river bank"},
        {"draft a reply to dr okafor about thursday", {"okafor=P"}, "draft a reply about thursday"},
        {"email field about the invoice", {"field=P"}, "Add an email field to the signup form"},
        {"Flights to Phoenix next week", {"Phoenix=L"}, "Phoenix LiveView form does not update"},
        {"Ruby is eight and wants a hamster", {"Ruby=P"}, "Ruby is a language for scripting"},
        {"Review talking points with Kostas, my manager",
         {"Kostas=P"},
         "Review talking points with Slack, my team's chat"},
        {"Wir ziehen nach Köln-Ehrenfeld im Mai",
         {"Köln-Ehrenfeld=L"},
         "Wir suchen eine Köln-basierte Agentur"},
        {"Should I feed my puppy twice a day? He's 14 weeks old.",
         {},
         "Escribe un Título Para Mi Canal De Recetas Fáciles Y Baratas Para Estudiantes"},
        {"Essen am Samstag: wer kommt mit?",
         {"Essen=L"},
         "Erstelle einen Ablaufplan für unsere Weihnachtsfeier: Begrüßung, Essen, Wichteln, Musik. Beginn 18 "
         "Uhr."},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(tagged(builtInTagger(), p.naming).join(" | ").toStdString(),
                  p.expected.join(" | ").toStdString())
            << p.naming.toStdString();
        EXPECT_EQ(tagged(builtInTagger(), p.ordinary).join(" | ").toStdString(), "")
            << p.ordinary.toStdString();
    }
}

TEST(LexiconNameTagger, HoldsEveryTextBackWhenTheDataCannotBeLoaded) {
    const LexiconNameTagger withoutData(std::shared_ptr<const NameLexicon>{});
    const LexiconNameTagger throwing([]() -> std::shared_ptr<const NameLexicon> {
        throw std::runtime_error("the name data is not compiled in");
    });
    for (const LexiconNameTagger* tagger : {&withoutData, &throwing}) {
        // On this (the GUI) thread and on a worker alike: the whole text is withheld as a name.
        EXPECT_EQ(tagged(*tagger, "write a haiku about autumn"), QStringList{"write a haiku about autumn=P"});
        EXPECT_EQ(onWorker([&] { return tagged(*tagger, "compare Postgres and MySQL"); }).get(),
                  QStringList{"compare Postgres and MySQL=P"});
        EXPECT_TRUE(tagger->nameTags("").empty());
    }
    EXPECT_EQ(throwing.loadFailure(), "the name data is not compiled in");
    EXPECT_THROW(NameLexicon::fromText("# only a comment\n"), std::runtime_error);
    const auto tiny = NameLexicon::fromText("# two names\nGF\tZyx\nTC\tQwerty Land\n");
    EXPECT_EQ(tagged(LexiconNameTagger(tiny), "ask Zyx about Qwerty Land and Zyx"),
              (QStringList{"Zyx=P", "Qwerty Land=L", "Zyx=P"}));
}

TEST(LexiconNameTagger, WhileTheDataLoadsWorkersWaitAndTheGuiThreadGetsTheWholeTextWithheld) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const LexiconNameTagger loading([released] {
        released.wait();
        return NameLexicon::loadBuiltIn();
    });
    // The GUI thread never waits: until the data is there, every text is held back.
    EXPECT_EQ(tagged(loading, "compare Postgres and MySQL"), QStringList{"compare Postgres and MySQL=P"});
    EXPECT_EQ(tagged(loading, "priya asked for the numbers"), QStringList{"priya asked for the numbers=P"});
    // A worker waits for the data and gets its answer.
    std::future<QStringList> fromWorker =
        onWorker([&] { return names(loading, "Compare Postgres and MySQL with Priya"); });
    EXPECT_EQ(fromWorker.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(fromWorker.get(), QStringList{"Priya"});
    ASSERT_NE(loading.lexicon(), nullptr);
    EXPECT_GT(loading.lexicon()->size(), 20000u);
    // Once it is there, the GUI thread gets the data's answer.
    EXPECT_EQ(tagged(loading, "compare Postgres and MySQL"), QStringList{});
    EXPECT_EQ(tagged(loading, "priya asked for the numbers"), QStringList{"priya=P"});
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
    // The default tagger again: a worker waits for its data.
    EXPECT_EQ(onWorker([] { return names(*NameTagger::shared(), "ask Maria"); }).get(), QStringList{"Maria"});
}
