#include "LexiconNameTagger.h"

#include "Platform/foundation/MainThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <exception>

namespace {

using L = NameLexicon;

enum class Shape : std::uint8_t { Capitalised, Lower, Capitals, Other };
enum class Language : std::uint8_t { English, German, French, Spanish, Italian };

struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
    std::uint32_t keyStart = 0; // in the folded buffer
    std::uint32_t keyLength = 0;
    std::uint32_t bareLength = 0; // without a possessive "'s" or "'"
    std::uint32_t flags = 0;      // of the word alone
    bool prefix = false;          // the word opens a longer name
    Shape shape = Shape::Other;
    bool joined = false; // only spaces, or a full stop and spaces, since the previous word
    bool opensSentence = false;
    bool opensLine = false;   // first of the text or of a line
    bool commaBefore = false; // a comma in the gap before it
    bool atBefore = false;    // "@" right before it
    bool grave = false;       // the French "à", which folds to the English "a"
    bool inPath = false;      // a full stop or a slash right before or after it: a file name, an address
    bool inCode = false;      // glued to a bracket or a "!" of code or a product: "Vec<String>", "Fritz!Box"
    bool elided = false;      // after an elided article: "d'abonnement", "l'Auvergne"
    bool headline = false;    // one of four or more capitalised words in a row, one a short word ("For")
    mutable std::int8_t unknown = -1; // neither a name of the lists nor an everyday word: see isUnknown
    mutable std::int8_t address = -1; // how the words before it address a person: see addressedBefore
    std::uint8_t cues = 0;            // what it says of the word after it (Cue)
    bool possessive() const { return bareLength < keyLength; }
};

struct Match {
    qsizetype last = 0; // index of its last word
    std::uint32_t flags = 0;
};

enum class Strength { None, Weak, Strong };
// How the words before a name address a person: "to", "für" (weakly); "my son" (as kin); "ask",
// "thanks", "@" (strongly).
enum class Address { None, Weak, Kin, Strong };

bool isParticle(std::u16string_view w) {
    static constexpr std::u16string_view particles[] = {
        u"van", u"von", u"de",  u"da", u"di", u"du",  u"del", u"della", u"der", u"den", u"le",
        u"la",  u"bin", u"ibn", u"al", u"el", u"ter", u"ten", u"dos",   u"das", u"do"};
    for (std::u16string_view p : particles)
        if (w == p)
            return true;
    return false;
}

bool isOneOf(std::u16string_view w, std::initializer_list<std::u16string_view> list) {
    for (std::u16string_view candidate : list)
        if (w == candidate)
            return true;
    return false;
}

// A set of folded words in one flat table: the lists below are asked for most words of a prompt, and
// most words are in none of them, so a miss must cost one hash and a probe or two.
class WordSet {
public:
    WordSet(std::initializer_list<std::u16string_view> words) : WordSet(std::vector(words)) {}
    template <std::size_t N>
    explicit WordSet(const std::u16string_view (&words)[N])
        : WordSet(std::vector(std::begin(words), std::end(words))) {}
    explicit WordSet(const std::vector<std::u16string_view>& words, std::uint8_t bits = 1) {
        std::vector<std::pair<std::u16string_view, std::uint8_t>> tagged;
        for (std::u16string_view w : words)
            tagged.emplace_back(w, bits);
        build(tagged);
    }
    // Words with bits of what they are; a word listed twice gets both.
    explicit WordSet(const std::vector<std::pair<std::u16string_view, std::uint8_t>>& tagged) {
        build(tagged);
    }

    bool contains(std::u16string_view w) const { return bits(w) != 0; }
    std::uint8_t bits(std::u16string_view w) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(w) & mask;; i = (i + 1) & mask) {
            if (slots_[i].word.data() == nullptr)
                return 0;
            if (slots_[i].word == w)
                return slots_[i].bits;
        }
    }

private:
    struct Slot {
        std::u16string_view word;
        std::uint8_t bits = 0;
    };
    void build(const std::vector<std::pair<std::u16string_view, std::uint8_t>>& tagged) {
        std::size_t capacity = 16;
        while (capacity < tagged.size() * 3)
            capacity *= 2;
        slots_.resize(capacity);
        for (const auto& [w, bits] : tagged)
            for (std::size_t i = hash(w) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
                if (slots_[i].word.data() == nullptr || slots_[i].word == w) {
                    slots_[i].word = w;
                    slots_[i].bits |= bits;
                    break;
                }
            }
    }
    static std::size_t hash(std::u16string_view w) {
        std::uint32_t h = 2166136261u;
        for (char16_t c : w)
            h = (h ^ c) * 16777619u;
        return h ^ (h >> 15);
    }
    std::vector<Slot> slots_;
};

// Words that address a person: the word after one is a person when the lists hold it as a given
// name, even where it is also an everyday word ("ask Will", "thanks maria", "frag Rose").
const std::u16string_view strongAddressWords[] = {
    u"ask",        u"tell",        u"remind",     u"thank",      u"thanks",       u"thx",
    u"email",      u"e-mail",      u"mail",       u"call",       u"cc",           u"bcc",
    u"message",    u"ping",        u"text",       u"dm",         u"hi",           u"hey",
    u"hello",      u"dear",        u"meet",       u"invite",     u"congratulate", u"frag",
    u"frage",      u"fragen",      u"sag",        u"sage",       u"erinnere",     u"danke",
    u"hallo",      u"liebe",       u"lieber",     u"gratuliere", u"demande",      u"dis",
    u"rappelle",   u"merci",       u"bonjour",    u"salut",      u"cher",         u"chere",
    u"felicite",   u"pregunta",    u"preguntale", u"dile",       u"recuerda",     u"recuerdale",
    u"gracias",    u"hola",        u"querido",    u"querida",    u"felicita",     u"escribele",
    u"llama",      u"llamale",     u"telling",    u"asking",     u"reminding",    u"emailing",
    u"calling",    u"texting",     u"messaging",  u"pinging",    u"thanking",     u"inviting",
    u"meeting",    u"fragen",      u"anrufen",    u"erinner",    u"erinnern",     u"appelle",
    u"appeler",    u"remercie",    u"remercier",  u"demander",   u"rappeler",     u"llamar",
    u"preguntar",  u"preguntarle", u"escribirle", u"decirle",    u"dile",         u"recordar",
    u"recordarle", u"avisa",       u"avisar",     u"avisale",    u"contestar",    u"contestarle",
    u"responder",  u"responderle", u"contesta",   u"responde",   u"answer",       u"answering",
    u"repondre",   u"reponds",     u"antworte",   u"antworten",  u"told",         u"asked",
    u"reminded",   u"thanked",     u"emailed",    u"messaged",   u"pinged",       u"texted",
    u"invited"};
bool addressesStrongly(std::u16string_view w) {
    static const WordSet words{strongAddressWords};
    return words.contains(w);
}

// Verbs that address a person through "to" or "with" ("explain to Aroha", "talk with Sipho"), though
// the word after one alone may be a thing ("explain Cassandra").
bool addressesThrough(std::u16string_view w) {
    static const WordSet words{
        u"explain", u"explaining", u"reply",     u"replying", u"respond", u"talk",     u"talking",
        u"speak",   u"speaking",   u"write",     u"writing",  u"say",     u"mention",  u"introduce",
        u"forward", u"apologise",  u"apologize", u"hand",     u"pass",    u"show",     u"lend",
        u"give",    u"send",       u"sending",   u"erklare",  u"schreib", u"schreibe", u"explique",
        u"ecris",   u"explica",    u"explicale", u"escribe",  u"habla",   u"hablar"};
    return words.contains(w);
}

// Words for a relative, a friend or a colleague: the name after one is theirs ("my son ben").
const std::u16string_view kinWords[] = {
    u"son",           u"daughter",    u"wife",         u"husband",    u"mom",        u"mum",
    u"mother",        u"dad",         u"father",       u"sister",     u"brother",    u"friend",
    u"boss",          u"colleague",   u"coworker",     u"manager",    u"partner",    u"girlfriend",
    u"boyfriend",     u"aunt",        u"auntie",       u"uncle",      u"grandma",    u"grandpa",
    u"granny",        u"grandmother", u"grandfather",  u"cousin",     u"niece",      u"nephew",
    u"neighbour",     u"neighbor",    u"roommate",     u"flatmate",   u"oma",        u"opa",
    u"tante",         u"onkel",       u"sohn",         u"tochter",    u"freund",     u"freundin",
    u"chef",          u"chefin",      u"kollege",      u"kollegin",   u"schwester",  u"bruder",
    u"mutter",        u"vater",       u"cousine",      u"nachbar",    u"nachbarin",  u"fils",
    u"fille",         u"mari",        u"ami",          u"amie",       u"copain",     u"copine",
    u"frere",         u"soeur",       u"mere",         u"pere",       u"oncle",      u"collegue",
    u"voisin",        u"voisine",     u"hijo",         u"hija",       u"esposa",     u"esposo",
    u"marido",        u"amigo",       u"amiga",        u"hermano",    u"hermana",    u"madre",
    u"padre",         u"abuela",      u"abuelo",       u"tia",        u"tio",        u"primo",
    u"prima",         u"jefe",        u"jefa",         u"companero",  u"companera",  u"vecino",
    u"vecina",        u"novio",       u"novia",        u"figlio",     u"figlia",     u"nonna",
    u"nonno",         u"zia",         u"zio",          u"mate",       u"buddy",      u"pal",
    u"bestie",        u"teammate",    u"classmate",    u"housemate",  u"landlord",   u"landlady",
    u"tenant",        u"intern",      u"tutor",        u"nanny",      u"babysitter", u"grandson",
    u"granddaughter", u"stepson",     u"stepdaughter", u"fiance",     u"fiancee",    u"mentor",
    u"mentee",        u"kid",         u"kumpel",       u"lehrer",     u"lehrerin",   u"enkel",
    u"enkelin",       u"pote",        u"patron",       u"patronne",   u"neveu",      u"niece",
    u"profe",         u"sobrino",     u"sobrina",      u"nieto",      u"nieta",      u"suegra",
    u"suegro",        u"cunado",      u"cunada",       u"compi",      u"bandmate",   u"guitarist",
    u"drummer",       u"singer",      u"bassist",      u"coach",      u"student",    u"pupil",
    u"patient",       u"guest",       u"colleagues",   u"apprentice", u"trainee",    u"foreman",
    u"supervisor",    u"contractor",  u"polier",       u"azubi",      u"lehrling",   u"stagiaire",
    u"becario",       u"becaria",     u"tita",         u"tito",       u"lola",       u"lolo",
    u"kollegen",      u"kolleginnen", u"belle-soeur",  u"beau-frere", u"belle-mere", u"beau-pere",
    u"caretaker",     u"janitor",     u"receptionist", u"nurse"};
bool namesAKin(std::u16string_view w) {
    static const WordSet words{kinWords};
    return words.contains(w);
}

// Verbs whose object is a person ("owe jess", "invite Rose").
const std::u16string_view personVerbs[] = {
    u"owe",         u"owes",        u"pay",      u"paid",         u"lend",      u"give",       u"send",
    u"show",        u"teach",       u"help",     u"invite",       u"visit",     u"visiting",   u"hire",
    u"interview",   u"introduce",   u"wish",     u"congratulate", u"miss",      u"blame",      u"blaming",
    u"blamed",      u"praise",      u"thank",    u"forgive",      u"hug",       u"date",       u"dating",
    u"marry",       u"married",     u"promote",  u"promoted",     u"onboard",   u"onboarding", u"welcome",
    u"welcoming",   u"introducing", u"convince", u"warn",         u"mentoring", u"coaching",   u"babysit",
    u"babysitting", u"surprise",    u"payer",    u"rembourser",   u"pagar",     u"pagarle",    u"bezahlen",
    u"inviter",     u"invitar",     u"einladen"};
bool takesAPerson(std::u16string_view w) {
    static const WordSet words{personVerbs};
    return words.contains(w);
}

// German articles and the prepositions joined with one ("im", "zum"): a capitalised word after one
// is a noun.
bool isGermanArticle(std::u16string_view w) {
    static const WordSet words{u"der",  u"die",   u"das",   u"den",   u"dem",   u"des", u"ein",
                               u"eine", u"einen", u"einem", u"einer", u"eines", u"im",  u"am",
                               u"zum",  u"zur",   u"vom",   u"beim",  u"ins"};
    return words.contains(w);
}

// Short words of the languages read that no person is called, though a list may hold them ("My").
bool isFunctionWord(std::u16string_view w) {
    static const WordSet words{
        u"my",    u"mon",   u"ma",    u"mes",    u"mi",    u"mis",   u"mio",  u"do",    u"does",  u"did",
        u"can",   u"could", u"would", u"should", u"the",   u"this",  u"that", u"these", u"those", u"our",
        u"your",  u"their", u"its",   u"is",     u"are",   u"was",   u"were", u"be",    u"been",  u"am",
        u"and",   u"or",    u"but",   u"if",     u"so",    u"of",    u"in",   u"on",    u"at",    u"by",
        u"as",    u"it",    u"we",    u"you",    u"they",  u"he",    u"she",  u"i",     u"me",    u"der",
        u"die",   u"das",   u"ein",   u"eine",   u"und",   u"oder",  u"mit",  u"es",    u"er",    u"ich",
        u"du",    u"mein",  u"meine", u"le",     u"les",   u"un",    u"une",  u"des",   u"et",    u"ou",
        u"je",    u"il",    u"elle",  u"nous",   u"vous",  u"el",    u"los",  u"las",   u"una",   u"y",
        u"o",     u"pero",  u"yo",    u"tu",     u"su",    u"sus",   u"wie",  u"was",   u"wo",    u"how",
        u"what",  u"why",   u"who",   u"when",   u"where", u"which", u"que",  u"qui",   u"quoi",  u"como",
        u"donde", u"no",    u"not",   u"nicht",  u"pas",   u"all",   u"any",  u"some",  u"every", u"de",
        u"si",    u"se",    u"en",    u"al",     u"lo",    u"ya",    u"te",   u"ce",    u"cada"};
    return w.size() <= 6 && words.contains(w);
}

// Capitalised words that make the next capitalised word a place ("Lake Como", "Mount Fuji").
bool leadsAPlace(std::u16string_view w) {
    static const WordSet words{
        u"lake",    u"mount",        u"mt",     u"isle",   u"cape",  u"lago",   u"lac",    u"mont",
        u"monte",   u"isla",         u"ile",    u"sierra", u"rio",   u"puerto", u"bad",    u"loch",
        u"lough",   u"nationalpark", u"laguna", u"cerro",  u"pico",  u"piz",    u"pointe", u"volcan",
        u"volcano", u"val",          u"passo",  u"col",    u"colle", u"paso",   u"pizzo"};
    return words.contains(w);
}

// Capitalised words that make the capitalised words before them a place ("Zion National Park").
bool endsAPlace(std::u16string_view w) {
    static const WordSet words{u"island",   u"islands",      u"river", u"valley",  u"mountains", u"forest",
                               u"desert",   u"beach",        u"falls", u"canyon",  u"peninsula", u"coast",
                               u"lakes",    u"hills",        u"gorge", u"glacier", u"county",    u"province",
                               u"district", u"nationalpark", u"insel", u"tal",     u"see"};
    return words.contains(w);
}

// Words of a trip, a stay or a home: where a sentence has one, "in" or "near" before a capitalised
// word no list holds names a place ("a cottage near Tenby").
bool isTravelWord(std::u16string_view w) {
    static const WordSet words{
        u"trip",        u"travel",        u"travelling",   u"traveling",   u"holiday",   u"holidays",
        u"vacation",    u"stay",          u"staying",      u"stayed",      u"hotel",     u"hotels",
        u"hostel",      u"cottage",       u"villa",        u"apartment",   u"visit",     u"visiting",
        u"flight",      u"flights",       u"weekend",      u"honeymoon",   u"wedding",   u"born",
        u"grew",        u"hike",          u"hiking",       u"beach",       u"itinerary", u"tour",
        u"road",        u"urlaub",        u"reise",        u"ferien",      u"wohnung",   u"wohnen",
        u"wohnt",       u"hochzeit",      u"wandern",      u"vacances",    u"voyage",    u"sejour",
        u"hotel",       u"loge",          u"logement",     u"mariage",     u"randonnee", u"habite",
        u"viaje",       u"vacaciones",    u"alojamiento",  u"vive",        u"vivo",      u"boda",
        u"noche",       u"excursion",     u"ruta",         u"escapada",    u"b&b",       u"airbnb",
        u"camping",     u"campsite",      u"cabin",        u"photos",      u"pictures",  u"climb",
        u"climbed",     u"climbing",      u"hiked",        u"trek",        u"trekking",  u"ferry",
        u"island",      u"walk",          u"walks",        u"ski",         u"skiing",    u"surf",
        u"surfing",     u"diving",        u"cruise",       u"backpacking", u"lodge",     u"guesthouse",
        u"campervan",   u"ferrata",       u"canoe",        u"kayak",       u"temples",   u"beaches",
        u"sightseeing", u"appart",        u"appartement",  u"quartier",    u"louer",     u"location",
        u"semaine",     u"piso",          u"barrio",       u"alquilar",    u"casa",      u"playa",
        u"plage",       u"velo",          u"bici",         u"moving",      u"move",      u"relocating",
        u"commute",     u"neighbourhood", u"neighborhood", u"district",    u"town",      u"village",
        u"mudamos",     u"mudarnos",      u"demenager",    u"demenage",    u"lives",     u"live",
        u"living",      u"lived",         u"villages",     u"week-end",    u"subir",     u"escalar",
        u"monter",      u"grimper",       u"towns"};
    return words.contains(w);
}

// Words of a street in an address ("14 Elm Crescent", "rue de Rivoli", "Lindenstraße 12").
bool isStreetWord(std::u16string_view w) {
    static const WordSet words{u"street",  u"st",    u"road",     u"rd",        u"avenue", u"ave",
                               u"lane",    u"ln",    u"crescent", u"drive",     u"way",    u"close",
                               u"court",   u"place", u"square",   u"boulevard", u"blvd",   u"terrace",
                               u"gardens", u"grove", u"row",      u"mews",      u"parkway"};
    return words.contains(w);
}
const std::u16string_view streetLeaders[] = {u"rue",     u"avenue", u"boulevard", u"chemin", u"allee",
                                             u"impasse", u"calle",  u"avenida",   u"plaza",  u"paseo",
                                             u"carrer",  u"via",    u"viale",     u"piazza", u"corso"};
bool leadsAStreet(std::u16string_view w) {
    static const WordSet words{streetLeaders};
    return words.contains(w);
}

// French and Spanish words for a kind of place, written small before its name ("el lago Titicaca").
const std::u16string_view placeKinds[] = {
    u"lac",   u"lago",  u"mont",   u"monte",  u"isla",    u"ile",    u"rio",   u"sierra",
    u"cerro", u"pico",  u"volcan", u"laguna", u"golfe",   u"golfo",  u"baie",  u"bahia",
    u"cap",   u"cabo",  u"pic",    u"massif", u"valle",   u"vallee", u"val",   u"playa",
    u"plage", u"isola", u"fiume",  u"fleuve", u"riviere", u"monts",  u"islas", u"iles"};
// English kinds of place before "of" ("the island of Vis", "the town of Ely").
const std::u16string_view placesOf[] = {u"island", u"isle",     u"islands",      u"town",   u"village",
                                        u"city",   u"region",   u"province",     u"county", u"valley",
                                        u"canton", u"district", u"municipality", u"parish", u"hamlet",
                                        u"river",  u"lake",     u"mount",        u"loch"};
// "parc national des Calanques", "Parque Nacional de Doñana"
const std::u16string_view parkWords[] = {u"parc", u"parque", u"parco"};

bool isPlaceKind(std::u16string_view w) {
    static const WordSet words{placeKinds};
    return words.contains(w);
}
bool endsLikeAStreet(std::u16string_view w) {
    for (std::u16string_view end :
         {u"strasse", u"str", u"weg", u"gasse", u"platz", u"allee", u"damm", u"ufer"})
        if (w.size() > end.size() + 2 && w.substr(w.size() - end.size()) == end)
            return true;
    return false;
}

// Verbs of speech: after one of these a product that is also a given name is a person ("Maya said").
bool speaks(std::u16string_view w) {
    static const WordSet words{
        u"said",        u"says",      u"asked",    u"asks",     u"told",       u"tells",      u"thinks",
        u"thought",     u"wrote",     u"writes",   u"replied",  u"replies",    u"mentioned",  u"mentions",
        u"suggested",   u"suggests",  u"agreed",   u"agrees",   u"complained", u"claims",     u"claimed",
        u"promised",    u"explained", u"sagt",     u"sagte",    u"meint",      u"meinte",     u"fragt",
        u"fragte",      u"schreibt",  u"schrieb",  u"dit",      u"disait",     u"demande",    u"pense",
        u"ecrit",       u"dice",      u"dijo",     u"pregunta", u"pregunto",   u"piensa",     u"cree",
        u"escribio",    u"comenta",   u"comento",  u"reckons",  u"reckoned",   u"insists",    u"insisted",
        u"argues",      u"argued",    u"swears",   u"swore",    u"hopes",      u"hoped",      u"expects",
        u"figures",     u"admits",    u"admitted", u"warns",    u"warned",     u"recommends", u"recommended",
        u"noted",       u"notes",     u"texted",   u"emailed",  u"messaged",   u"behauptet",  u"erzahlt",
        u"erzahlte",    u"findet",    u"glaubt",   u"affirme",  u"raconte",    u"croit",      u"trouve",
        u"opina",       u"asegura",   u"cuenta",   u"conto",    u"insiste",    u"gesagt",     u"gefragt",
        u"geschrieben", u"erzahlt"};
    return words.contains(w);
}

// Verbs of a person's doing, after a name that is also an everyday word ("Bill wants", "Jack told").
bool acts(std::u16string_view w) {
    static const WordSet words{
        u"wants",    u"wanted",    u"needs",    u"needed",   u"sent",      u"sends",    u"called",
        u"calls",    u"emailed",   u"texted",   u"messaged", u"pinged",    u"noticed",  u"found",
        u"reported", u"reports",   u"approved", u"approves", u"confirmed", u"confirms", u"likes",
        u"liked",    u"loves",     u"loved",    u"hates",    u"hated",     u"prefers",  u"preferred",
        u"knows",    u"knew",      u"wonders",  u"believes", u"feels",     u"felt",     u"forgot",
        u"forgets",  u"remembers", u"shared",   u"shares",   u"joined",    u"joins",    u"left",
        u"got",      u"gets",      u"has",      u"had",      u"will",      u"would",    u"could",
        u"should",   u"might",     u"must",     u"can't",    u"won't",     u"didn't",   u"doesn't",
        u"isn't",    u"wasn't",    u"hasn't",   u"braucht",  u"brauchte",  u"mochte",   u"wollte",
        u"hat",      u"hatte",     u"kommt",    u"kam",      u"findet",    u"fand",     u"denkt",
        u"dachte",   u"weiss",     u"schickt",  u"schickte", u"veut",      u"voulait",  u"avait",
        u"vient",    u"arrive",    u"trouve",   u"sait",     u"envoie",    u"quiere",   u"queria",
        u"necesita", u"tiene",     u"tenia",    u"viene",    u"llega",     u"sabe",     u"envio",
        u"manda",    u"keeps",     u"kept",     u"goes",     u"went",      u"makes",    u"made",
        u"takes",    u"took",      u"does",     u"did",      u"gives",     u"gave",     u"starts",
        u"started",  u"begins",    u"began",    u"works",    u"worked",    u"lives",    u"lived",
        u"moved",    u"moves",     u"plays",    u"played",   u"tries",     u"tried",    u"uses",
        u"runs",     u"ran",       u"comes",    u"came",     u"sees",      u"saw",      u"seems",
        u"brought",  u"brings",    u"bought",   u"buys",     u"lost",      u"loses",    u"missed",
        u"misses",   u"presented", u"raised",   u"owns",     u"owes",      u"speaks",   u"spoke",
        u"teaches",  u"taught",    u"learns",   u"learned",  u"studies",   u"studied",  u"helps",
        u"helped",   u"kann",      u"muss",     u"soll",     u"geht",      u"ging",     u"macht",
        u"machte",   u"arbeitet",  u"wohnt",    u"fahrt",    u"fliegt",    u"ruft",     u"hilft",
        u"va",       u"fait",      u"peut",     u"doit",     u"part",      u"commence", u"travaille",
        u"cherche",  u"aime",      u"m'a",      u"t'a",      u"nous",      u"puede",    u"debe",
        u"hace",     u"hizo",      u"trabaja",  u"busca",    u"cumple",    u"pidio",    u"fue",
        u"empieza",  u"comienza",  u"empezo",   u"beginnt",  u"fangt",     u"bringt",   u"sucht",
        u"plant",    u"feiert",    u"heiratet", u"zieht",    u"apporte",   u"organise", u"trae",
        u"organiza", u"celebra",   u"lent",     u"lends",    u"borrowed",  u"retired",  u"retires",
        u"invited",  u"covered"};
    return speaks(w) || words.contains(w);
}

// After "is" or "was" these say what a person is doing or where they are ("Harry is coming").
bool personState(std::u16string_view w) {
    static const WordSet words{u"out",     u"away",     u"back",     u"here",      u"sick",
                               u"late",    u"off",      u"busy",     u"available", u"unavailable",
                               u"around",  u"free",     u"in",       u"krank",     u"da",
                               u"weg",     u"malade",   u"absent",   u"enfermo",   u"enferma",
                               u"ausente", u"allergic", u"pregnant", u"vegan",     u"vegetarian",
                               u"ill",     u"diabetic", u"retired",  u"engaged",   u"married"};
    return (w.size() > 4 && w.substr(w.size() - 3) == u"ing") || words.contains(w);
}

// Nouns after which a name is a thing's: software, a method, a dish ("a Stan model", "the Phoenix
// framework", "Monte Carlo simulations", "Caesar dressing").
bool namesAThing(std::u16string_view w) {
    static const WordSet words{
        u"framework",   u"frameworks", u"library",   u"lib",       u"model",      u"models",    u"plugin",
        u"plugins",     u"package",    u"packages",  u"module",    u"crate",      u"gem",       u"sdk",
        u"api",         u"cli",        u"pipeline",  u"pipelines", u"config",     u"template",  u"theme",
        u"extension",   u"driver",     u"runtime",   u"engine",    u"compiler",   u"operator",  u"chart",
        u"dag",         u"dags",       u"workflow",  u"workflows", u"adapter",    u"connector", u"bindings",
        u"wrapper",     u"syntax",     u"scheduler", u"dashboard", u"dashboards", u"plugin's",  u"simulation",
        u"simulations", u"method",     u"algorithm", u"theorem",   u"dressing",   u"salad",     u"pizza",
        u"sauce",       u"cocktail",   u"sandwich",  u"toys",      u"toy",        u"jacket",    u"jackets",
        u"boots",       u"shoes",      u"sneakers",  u"harness",   u"harnesses",  u"kibble",    u"stroller",
        u"sensor",      u"sensors",    u"suv",       u"sedan",     u"hatchback",  u"fleece",    u"hoodie",
        u"backpack",    u"laptop",     u"router",    u"firmware",  u"app",        u"bookcase",  u"sofa",
        u"mixer",       u"boiler",     u"cleaner",   u"vacuum",    u"blender",    u"kettle",    u"battery",
        u"batteries",   u"drill",      u"folder",    u"folders",   u"mustard",    u"update",    u"upgrade",
        u"lights",      u"bulbs",      u"bulb"};
    return words.contains(w);
}

// Teams and places of work a person belongs to ("Claude from finance").
bool isDepartment(std::u16string_view w) {
    // German compounds: "Segelverein", "Theatergruppe", "Vertriebsteam"
    for (std::u16string_view end : {u"verein", u"gruppe", u"team", u"abteilung", u"club", u"chor"})
        if (w.size() > end.size() + 2 && w.substr(w.size() - end.size()) == end)
            return true;
    static const WordSet words{u"hr",
                               u"finance",
                               u"accounting",
                               u"accounts",
                               u"sales",
                               u"marketing",
                               u"legal",
                               u"it",
                               u"ops",
                               u"operations",
                               u"support",
                               u"engineering",
                               u"design",
                               u"payroll",
                               u"procurement",
                               u"purchasing",
                               u"compliance",
                               u"security",
                               u"admin",
                               u"reception",
                               u"desk",
                               u"management",
                               u"logistics",
                               u"warehouse",
                               u"office",
                               u"team",
                               u"accountancy",
                               u"research",
                               u"qa",
                               u"devops",
                               u"billing",
                               u"facilities",
                               u"next",
                               u"upstairs",
                               u"downstairs",
                               u"school",
                               u"church",
                               u"work",
                               u"gym",
                               u"vertrieb",
                               u"buchhaltung",
                               u"einkauf",
                               u"personal",
                               u"personalabteilung",
                               u"marketingabteilung",
                               u"it-abteilung",
                               u"empfang",
                               u"lager",
                               u"compta",
                               u"comptabilite",
                               u"rh",
                               u"ventes",
                               u"achats",
                               u"contabilidad",
                               u"ventas",
                               u"rrhh",
                               u"compras",
                               u"recepcion",
                               u"almacen",
                               u"oficina",
                               u"class",
                               u"club",
                               u"choir",
                               u"course",
                               u"group",
                               u"lab",
                               u"kindergarten",
                               u"nursery",
                               u"daycare",
                               u"yoga",
                               u"klasse",
                               u"kurs",
                               u"verein",
                               u"chor",
                               u"classe",
                               u"cours",
                               u"clase",
                               u"curso",
                               u"league",
                               u"committee",
                               u"board",
                               u"band",
                               u"troop",
                               u"scouts",
                               u"parish",
                               u"council",
                               u"pta",
                               u"association",
                               u"neighbourhood",
                               u"neighborhood",
                               u"street",
                               u"building",
                               u"guild",
                               u"circle",
                               u"society",
                               u"crew",
                               u"squad",
                               u"department",
                               u"dept",
                               u"dispatch",
                               u"section",
                               u"ward",
                               u"station",
                               u"shift"};
    return words.contains(w);
}

// Adverbs that sit between a person and what they do ("Destiny just said").
bool isAdverbOfTime(std::u16string_view w) {
    static const WordSet words{u"just",    u"also",     u"already",  u"really",    u"still",      u"never",
                               u"always",  u"finally",  u"now",      u"actually",  u"apparently", u"probably",
                               u"usually", u"often",    u"recently", u"literally", u"kindly",     u"only",
                               u"even",    u"suddenly", u"schon",    u"auch",      u"noch",       u"gerade",
                               u"immer",   u"endlich",  u"aussi",    u"deja",      u"toujours",   u"encore",
                               u"ya",      u"tambien",  u"siempre",  u"todavia",   u"nunca",      u"ahora",
                               u"no",      u"ne",       u"nicht"};
    return words.contains(w);
}

// Words between a word of addressing and the name that change nothing ("sag bitte jannik").
bool isPoliteFiller(std::u16string_view w) {
    static const WordSet words{u"bitte", u"mal", u"kurz", u"please", u"pls", u"doch"};
    return words.contains(w);
}

// Adjectives between an article and a product's name: "a used Mercedes", "my old Harley".
bool isOfAThing(std::u16string_view w) {
    static const WordSet words{u"used",     u"new",     u"old",     u"secondhand", u"second-hand", u"cheap",
                               u"electric", u"vintage", u"classic", u"leased",     u"rented"};
    return words.contains(w);
}

bool isConjunction(std::u16string_view w) {
    static const WordSet words{u"and", u"or", u"und", u"oder", u"et", u"ou", u"y", u"e", u"o", u"&"};
    return words.contains(w);
}

// Titles that name a person in any text, so the capitalised word after one is a name even when it is a
// product or a company ("Mr Swift", "Dr. Porsche"). Other titles of the lists ("Bay", "Pan") are also
// everyday words, and count only before a name of the lists.
const std::u16string_view titleWords[] = {
    u"mr",        u"mrs",       u"ms",           u"miss",       u"mx",         u"dr",          u"doctor",
    u"prof",      u"professor", u"sir",          u"dame",       u"lord",       u"lady",        u"madam",
    u"herr",      u"herrn",     u"frau",         u"fraulein",   u"doktor",     u"mme",         u"mlle",
    u"monsieur",  u"madame",    u"mademoiselle", u"sr",         u"sra",        u"srta",        u"senor",
    u"senora",    u"senorita",  u"don",          u"dona",       u"dra",        u"profesor",    u"profesora",
    u"sig",       u"signor",    u"signora",      u"signorina",  u"dott",       u"dottor",      u"dottoressa",
    u"dhr",       u"mevr",      u"docteur",      u"docteure",   u"professeur", u"professeure", u"maitre",
    u"ingeniero", u"ingeniera", u"licenciado",   u"licenciada", u"doktorin",   u"doctora"};

// What a word says of the word after it, looked up once for each word of a text: most words say nothing,
// and the rules that read the word before a name ask this first.
enum Cue : std::uint8_t {
    MayAddress = 1, // a person may follow: "ask", "my son", "to"
    Naming = 2,     // a name may follow: "is" (of "his name is"), "called", "se llama"
    TitleCue = 4,   // a title of any text, in small letters too ("mr", "profesora")
    PlaceCue = 8,   // it leads a place in small letters: "rue", "lago", "parc"; "ee" of "EE. UU."
};
std::uint8_t cuesOf(std::u16string_view w) {
    static const WordSet words = [] {
        std::vector<std::pair<std::u16string_view, std::uint8_t>> all;
        for (std::u16string_view w : strongAddressWords)
            all.emplace_back(w, MayAddress);
        for (std::u16string_view w : kinWords)
            all.emplace_back(w, MayAddress);
        for (std::u16string_view w : personVerbs)
            all.emplace_back(w, MayAddress);
        for (std::u16string_view weak :
             {u"to", u"for", u"with", u"from", u"fur", u"mit", u"pour", u"avec", u"para", u"chez", u"an",
              u"von", u"a", u"de", u"al", u"con", u"per", u"di"})
            all.emplace_back(weak, MayAddress);
        for (std::u16string_view naming : {u"is", u"was", u"name's", u"named", u"called", u"heisst", u"hiess",
                                           u"s'appelle", u"m'appelle", u"llama", u"llamaba", u"llamo"})
            all.emplace_back(naming, Naming);
        for (std::u16string_view title : titleWords)
            all.emplace_back(title, TitleCue);
        for (std::u16string_view w : streetLeaders)
            all.emplace_back(w, PlaceCue);
        for (std::u16string_view w : placeKinds)
            all.emplace_back(w, PlaceCue);
        for (std::u16string_view w : parkWords)
            all.emplace_back(w, PlaceCue);
        for (std::u16string_view w : placesOf)
            all.emplace_back(w, PlaceCue);
        all.emplace_back(u"ee", PlaceCue);
        return WordSet(all);
    }();
    return words.bits(w);
}

// Nouns of things one sends or writes to a person, and of meeting one ("notes to", "a card for").
bool isMessageNoun(std::u16string_view w) {
    static const WordSet words{
        u"note",       u"notes",          u"message",  u"messages",     u"letter",     u"email",
        u"e-mail",     u"mail",           u"card",     u"gift",         u"present",    u"poem",
        u"invitation", u"invite",         u"reply",    u"thanks",       u"apology",    u"flowers",
        u"toast",      u"speech",         u"slides",   u"deck",         u"minutes",    u"draft",
        u"summary",    u"report",         u"recap",    u"update",       u"feedback",   u"meeting",
        u"call",       u"lunch",          u"dinner",   u"notizen",      u"nachricht",  u"brief",
        u"karte",      u"geschenk",       u"gedicht",  u"einladung",    u"antwort",    u"entwurf",
        u"bericht",    u"treffen",        u"lettre",   u"carte",        u"cadeau",     u"poeme",
        u"reponse",    u"brouillon",      u"rapport",  u"reunion",      u"notas",      u"mensaje",
        u"carta",      u"tarjeta",        u"regalo",   u"poema",        u"invitacion", u"respuesta",
        u"borrador",   u"informe",        u"resumen",  u"correo",       u"texto",      u"sms",
        u"whatsapp",   u"courriel",       u"mot",      u"text",         u"bio",        u"profile",
        u"reference",  u"recommendation", u"intro",    u"introduction", u"eulogy",     u"tribute",
        u"farewell",   u"welcome",        u"shoutout", u"birthday",     u"lebenslauf", u"zeugnis",
        u"biografia",  u"semblanza",      u"discours", u"biographie"};
    return words.contains(w);
}

bool isGivingVerb(std::u16string_view w) {
    static const WordSet words{u"send",   u"sent",    u"forward", u"give", u"hand",   u"introduce",
                               u"schick", u"schicke", u"sende",   u"gib",  u"envoie", u"envoyer",
                               u"donne",  u"envia",   u"manda",   u"da",   u"dale"};
    return words.contains(w);
}

class Tagging {
public:
    Tagging(const NameLexicon& lexicon, const QString& text) : lex_(lexicon), text_(text) {}

    std::vector<NameTagger::Token> run() {
        splitWords();
        markHeadlines();
        language_ = detectLanguage();
        std::vector<NameTagger::Token> tokens;
        const auto n = static_cast<qsizetype>(words_.size());
        for (qsizetype i = 0; i < n;) {
            // A headline in title case names no one by its capitals alone.
            if (words_[i].headline && !(words_[i].flags & L::Entry)) {
                ++i;
                continue;
            }
            // Most words of a prompt are small words no list holds, after a word that leads to no name:
            // none of the rules below reads one.
            if (plainWord(i) || words_[i].inCode) {
                ++i;
                continue;
            }
            const Match m = longestMatch(i);
            if ((m.flags & L::NotName) && !(m.flags & L::Given)) {
                // "ping Jenkins, he owes me", "ask Cortana whether she's": a product no one is named
                // after is a person only where a word addresses them and the text speaks of a person.
                const Address address = addressedBefore(i);
                // "a guy named Django"
                if (m.last == i && namedAs(i)) {
                    i = emitRun(i, Match{i, 0}, Strength::Strong, true, tokens);
                    continue;
                }
                if (m.last == i && words_[i].shape == Shape::Capitalised &&
                    ((address == Address::Strong && mentionsSomeone()) ||
                     (address == Address::Kin && namesAKin(wordBefore(i))) ||
                     (words_[i].possessive() && mentionsSomeone()) ||
                     (ofATeam(i) &&
                      isOneOf(wordAfter(i), {u"from", u"aus", u"vom", u"de", u"du", u"del"}))) &&
                    !isFunctionWord(key(i))) {
                    i = emitRun(i, Match{i, 0}, Strength::Strong, true, tokens);
                    continue;
                }
                i = m.last + 1;
                continue;
            }
            // "Tell Bill", "Call Jack": the word that addresses someone is not their name (but "Sage
            // wants" is someone).
            if (m.last == i && (m.flags & (L::CommonEn | commonHere())) && addressesHere(key(i)) &&
                !doesSomething(i, false)) {
                ++i;
                continue;
            }
            // "EE. UU.", Spanish for the United States.
            if (key(i) == u"ee" && i + 1 < n && key(i + 1) == u"uu" && words_[i + 1].joined) {
                tokens.push_back(
                    {words_[i].start, words_[i + 1].end - words_[i].start, NameTagger::Tag::PlaceName});
                i += 2;
                continue;
            }
            if (const auto [first, last] = placeByItsWords(i); first >= 0) {
                tokens.push_back({words_[first].start, words_[last].end - words_[first].start,
                                  NameTagger::Tag::PlaceName});
                i = last + 1;
                continue;
            }
            // "his name is oisin", "a guy called Dermot", "mi hija se llama Ainhoa": whatever follows.
            if (namedAs(i)) {
                i = emitRun(i, Match{i, m.flags}, Strength::Strong, true, tokens);
                continue;
            }
            if (const qsizetype named = nameAfterTitle(i, m); named >= 0) {
                i = emitRun(named, Match{named, words_[named].flags}, Strength::Strong, true, tokens);
                continue;
            }
            const Strength strength = classify(i, m);
            if (strength == Strength::Weak && germanPossessive(i, m)) {
                i = emitRun(i, Match{i, 0}, Strength::Strong, true, tokens);
                continue;
            }
            if (strength == Strength::None) {
                if (unlistedNameAddressed(i, m) || germanPossessive(i, m) || unlistedLowerAddressed(i)) {
                    i = emitRun(i, Match{i, 0}, Strength::Strong, true, tokens);
                    continue;
                }
                if (familyByName(i)) {
                    tokens.push_back(
                        {words_[i].start, words_[i].end - words_[i].start, NameTagger::Tag::PersonalName});
                    ++i;
                    continue;
                }
                if (unknownFullName(i)) {
                    tokens.push_back({words_[i].start, words_[i + 1].end - words_[i].start,
                                      NameTagger::Tag::PersonalName});
                    lastPerson_ = i + 1;
                    i += 2;
                    continue;
                }
                if (unlistedPlace(i, m)) {
                    tokens.push_back(
                        {words_[i].start, words_[i].end - words_[i].start, NameTagger::Tag::PlaceName});
                    ++i;
                    continue;
                }
                // A longer name that is none here ("de Simone" in "la pensée de Simone") leaves its
                // later words to be read on their own.
                ++i;
                continue;
            }
            i = emitRun(i, m, strength, false, tokens);
        }
        return tokens;
    }

private:
    std::u16string_view key(const Word& w) const {
        return std::u16string_view(folded_).substr(w.keyStart, w.keyLength);
    }
    std::u16string_view key(qsizetype i) const { return key(words_[static_cast<std::size_t>(i)]); }
    std::u16string_view bareKey(const Word& w) const {
        return std::u16string_view(folded_).substr(w.keyStart, w.bareLength);
    }

    void splitWords() {
        const char16_t* s = reinterpret_cast<const char16_t*>(text_.utf16());
        words_.reserve(static_cast<std::size_t>(text_.size() / 5 + 1));
        folded_.reserve(static_cast<std::size_t>(text_.size()));
        qsizetype previousEnd = 0;
        std::u16string whole;
        NameLexicon::forEachWord(text_, [&](qsizetype start, qsizetype end) {
            // "l'Auvergne", "d'Annecy": the name after an elided article, unless the lists hold the
            // whole ("L'Aquila", "d'Ivoire").
            bool elided = false; // the article's two characters do not break the run of words
            if (end - start > 4 && (s[start + 1] == u'\'' || s[start + 1] == u'\u2019') &&
                (s[start] == u'l' || s[start] == u'L' || s[start] == u'd' || s[start] == u'D')) {
                whole.clear();
                NameLexicon::fold(QStringView(text_).sliced(start, end - start), whole);
                if (!(lex_.flags(whole) & (L::Entry | L::Prefix))) {
                    start += 2;
                    elided = true;
                }
            }
            Word w;
            w.elided = elided;
            w.start = start;
            w.end = end;
            w.keyStart = static_cast<std::uint32_t>(folded_.size());
            NameLexicon::fold(QStringView(text_).sliced(start, end - start), folded_);
            w.keyLength = static_cast<std::uint32_t>(folded_.size()) - w.keyStart;
            w.bareLength = w.keyLength;
            const std::u16string_view k = key(w);
            // ("he's", "it's" are no one's)
            if (k.size() > 3 && k.substr(k.size() - 2) == u"'s" &&
                !isOneOf(k, {u"he's", u"she's", u"it's", u"that's", u"what's", u"there's", u"here's",
                             u"who's", u"let's", u"where's", u"how's"}))
                w.bareLength -= 2;

            const auto isLower = [this](char16_t c) { return (kinds_[c] & NameLexicon::LowerKind) != 0; };
            const auto isUpper = [this](char16_t c) { return (kinds_[c] & NameLexicon::UpperKind) != 0; };
            bool lower = false, innerCapital = false;
            int letters = 0;
            for (qsizetype c = start; c < end; ++c) {
                lower = lower || isLower(s[c]);
                letters += isUpper(s[c]) || isLower(s[c]);
                // A capital inside a word, other than after a hyphen, an apostrophe or "Mc" ("GitHub",
                // "DAGs"), spells a product.
                if (c > start && isUpper(s[c]) && isLower(s[c - 1]) &&
                    !(c - start == 2 && s[start] == u'M' && s[start + 1] == u'c') &&
                    !(c - start == 3 && s[start] == u'M' && s[start + 1] == u'a' && s[start + 2] == u'c'))
                    innerCapital = true;
            }
            if (isUpper(s[start]))
                w.shape = !lower ? (letters >= 2 ? Shape::Capitals : Shape::Other)
                          : innerCapital || (end - start > 1 && isUpper(s[start + 1])) ? Shape::Other
                                                                                       : Shape::Capitalised;
            else if (isLower(s[start]))
                w.shape = innerCapital ? Shape::Other : Shape::Lower;
            anyLower_ = anyLower_ || lower;
            allLower_ = allLower_ && w.shape != Shape::Capitalised && w.shape != Shape::Capitals;

            w.cues = cuesOf(k);
            w.flags = lex_.flags(k);
            w.prefix = w.flags & L::Prefix;
            if (!(w.flags & L::Entry) && w.possessive())
                w.flags = lex_.flags(bareKey(w));
            if (!(w.flags & L::Entry))
                w.flags |= hyphenatedName(k);

            // The gap before the word: does it end a sentence, does it keep a name going?
            bool ends = words_.empty(), newline = false, other = false;
            int dots = 0;
            for (qsizetype c = previousEnd; c < start; ++c) {
                const char16_t g = s[c];
                if (elided && c >= start - 2)
                    continue;
                if (g == u' ' || g == u'\t' || g == u'\u00a0')
                    continue;
                if (g == u'\n' || g == u'\r' || g == u'\u2029' || g == u'\u2028')
                    newline = true;
                else if (g == u'.')
                    ++dots;
                else if (g != u'&') // "Ben & Jerry's"
                    other = true;
                if (g == u',')
                    w.commaBefore = true;
                // An opening quote: "draft a text that starts 'Hope, can you ...'"
                if (c == start - 1 && (g == u'\'' || g == u'"' || g == u'\u201c' || g == u'\u2018' ||
                                       g == u'\u00ab' || g == u'\u201e'))
                    ends = true;
                if (g == u'.' || g == u'!' || g == u'?' || g == u':' || g == u';' || g == u'\u2022' ||
                    g == u'\u2026')
                    ends = true;
            }
            w.atBefore = start > 0 && s[start - 1] == u'@';
            const auto pathMark = [](char16_t c) { return c == u'.' || c == u'/' || c == u'\\'; };
            w.inPath = (start > 0 && pathMark(s[start - 1]) && (start < 2 || isWordCharAt(s, start - 2))) ||
                       (end + 1 < text_.size() && pathMark(s[end]) && isWordCharAt(s, end + 1)) ||
                       (start == 1 && s[0] == u'.');
            const auto codeMark = [](char16_t c) {
                return c == u'<' || c == u'(' || c == u'[' || c == u'{' || c == u'!' || c == u'=';
            };
            w.inCode = (end + 1 < text_.size() && codeMark(s[end]) && isWordCharAt(s, end + 1)) ||
                       (start >= 2 && codeMark(s[start - 1]) && isWordCharAt(s, start - 2));
            w.grave = end - start == 1 && (s[start] == u'\u00e0' || s[start] == u'\u00c0');
            w.joined = !words_.empty() && !newline && !other && dots <= 1;
            // "Dr. Patel", "J. Smith": a full stop after a title or an initial ends no sentence.
            const bool abbreviation =
                !words_.empty() && dots == 1 && !other && !newline &&
                (words_.back().shape == Shape::Other || (words_.back().flags & L::Title));
            w.opensSentence = newline || (ends && !abbreviation);
            w.opensLine = words_.empty() || newline;
            previousEnd = end;
            words_.push_back(w);
        });
    }

    // Neither a name of the lists nor an everyday word of the dictionary, looked up the first time it
    // is asked (few words are).
    bool isUnknown(const Word& w) const {
        if (w.unknown < 0)
            w.unknown = (w.flags & ~L::Prefix) == 0 && w.bareLength >= 3 &&
                        !lex_.isEverydayWord(bareKey(w)) &&
                        (!w.possessive() || !lex_.isEverydayWord(key(w))) && !isCompound(bareKey(w));
        return w.unknown > 0;
    }
    // Two everyday words run together, as products are named ("Smartsheet", "Greenhouse"). Not asked in
    // German, which runs every noun together, nor of long words.
    bool isCompound(std::u16string_view k) const {
        if (language_ == Language::German || k.size() < 8 || k.size() > 16)
            return false;
        const auto word = [&](std::u16string_view part) {
            return lex_.isEverydayWord(part) || (lex_.flags(part) & (L::AnyWord | L::NotName));
        };
        for (std::size_t cut = 4; cut + 4 <= k.size(); ++cut)
            if (word(k.substr(0, cut)) && word(k.substr(cut)))
                return true;
        return false;
    }

    // No list holds the word, unless as the first of a longer name it does not start here, and then
    // it is no everyday word either ("chuy" of "Chuy's", but not "State" of "State College").
    bool unlisted(const Word& w) const { return (w.flags & ~L::Prefix) == 0 && (!w.prefix || isUnknown(w)); }

    // After word `last`, a model's code of letters and digits: "Milwaukee M18", "Volvo XC90".
    bool beforeAModel(qsizetype last) const {
        const auto n = static_cast<qsizetype>(words_.size());
        if (last + 1 >= n || !words_[last + 1].joined || words_[last + 1].opensSentence ||
            words_[last + 1].shape == Shape::Lower || words_[last].possessive() ||
            !(kinds_[text_.at(words_[last + 1].start).unicode()] & NameLexicon::UpperKind))
            return false;
        // "Phoenix LiveView": a product's spelling
        if (words_[last + 1].shape == Shape::Other && words_[last + 1].end - words_[last + 1].start > 3 &&
            !(words_[last + 1].flags & L::Person))
            return true;
        bool letter = false, digit = false;
        for (qsizetype c = words_[last + 1].start; c < words_[last + 1].end; ++c) {
            letter = letter || text_.at(c).isLetter();
            digit = digit || text_.at(c).isDigit();
        }
        return letter && digit;
    }

    // "or", "vs" between word i and a product's name, before or after it.
    bool weighedAgainstAProduct(qsizetype i) const {
        const auto n = static_cast<qsizetype>(words_.size());
        const auto product = [&](qsizetype k) {
            return k >= 0 && k < n &&
                   (words_[k].shape == Shape::Other ||
                    (words_[k].shape != Shape::Lower && (words_[k].flags & L::NotName) &&
                     !(words_[k].flags & (L::Person | L::Place))));
        };
        const auto weighs = [](std::u16string_view w) {
            return isOneOf(w, {u"or", u"vs", u"versus", u"oder", u"ou", u"o"});
        };
        return (weighs(wordAfter(i)) && product(i + 2)) || (weighs(wordBefore(i)) && product(i - 2));
    }

    // Word k is a capitalised everyday word beside a comma (`comma`), as in a list of headings.
    bool plainListWord(qsizetype k, bool comma) const {
        if (!comma || k < 0 || k >= static_cast<qsizetype>(words_.size()))
            return false;
        const Word& w = words_[k];
        // (German nouns the dictionary lacks are listed as well: "Begrüßung, Essen, Wichteln")
        return w.shape == Shape::Capitalised && !(w.flags & (L::Person | L::Place | L::NotName)) &&
               ((w.flags & L::AnyCommon) || lex_.isEverydayWord(key(k)) ||
                (language_ == Language::German && (w.flags & ~L::Prefix) == 0));
    }

    // A capital first and small letters after it, with another capital inside ("KwaZulu-Natal").
    bool looksMixedCase(const Word& w) const {
        const char16_t* s = reinterpret_cast<const char16_t*>(text_.utf16());
        if (w.end - w.start < 4 || !(kinds_[s[w.start]] & NameLexicon::UpperKind) ||
            !(kinds_[s[w.start + 1]] & NameLexicon::LowerKind))
            return false;
        for (qsizetype c = w.start; c < w.end; ++c)
            if (text_.at(c).isDigit())
                return false;
        return true;
    }

    bool plainWord(qsizetype i) const {
        const Word& w = words_[i];
        if (w.shape != Shape::Lower || w.flags || w.prefix || (w.cues & (TitleCue | PlaceCue)) || w.atBefore)
            return false;
        return i == 0 || !(words_[i - 1].grave || (words_[i - 1].cues & (MayAddress | Naming)));
    }

    static bool isWordCharAt(const char16_t* s, qsizetype at) { return NameLexicon::isWordChar(s[at]); }

    // "a Title For My Talk About Migrating": four or more capitalised words in a row, one of them a short
    // word no one writes capitalised mid-sentence but in title case.
    void markHeadlines() {
        const auto n = static_cast<qsizetype>(words_.size());
        for (qsizetype first = 0; first < n;) {
            qsizetype last = first;
            bool small = false;
            // "A" is written in capitals alone.
            const auto capital = [&](qsizetype k) {
                return words_[k].shape == Shape::Capitalised ||
                       (k > first && words_[k].end - words_[k].start == 1 &&
                        isOneOf(key(k), {u"a", u"y", u"e", u"o"}) && words_[k].shape == Shape::Other);
            };
            while (last < n && capital(last) &&
                   (last == first ||
                    ((words_[last].joined || words_[last].commaBefore) && !words_[last].opensSentence))) {
                small =
                    small || (last > first &&
                              isOneOf(key(last),
                                      {u"a",    u"an",   u"the", u"for",  u"to",   u"of",    u"and",  u"or",
                                       u"in",   u"on",   u"at",  u"with", u"from", u"about", u"into", u"my",
                                       u"your", u"our",  u"un",  u"une",  u"le",   u"la",    u"les",  u"pour",
                                       u"sur",  u"vers", u"du",  u"des",  u"et",   u"der",   u"die",  u"das",
                                       u"und",  u"fur",  u"mit", u"von",  u"zu",   u"el",    u"los",  u"las",
                                       u"para", u"con",  u"por", u"y",    u"de",   u"del",   u"al"}));
                ++last;
            }
            // "Objet : Demande De Congé.", "Subject: Invoice Overdue Reminder": a subject line in title case.
            const bool subject = first > 0 && words_[first].opensSentence && last - first >= 2 &&
                                 isOneOf(key(first - 1), {u"subject", u"objet", u"asunto", u"betreff", u"re",
                                                          u"titre", u"title", u"titulo", u"titel"});
            if ((last - first >= 4 && small) || subject)
                for (qsizetype k = first; k < last; ++k)
                    words_[k].headline = true;
            first = std::max(last, first + 1);
        }
    }
    bool inHeadline(qsizetype i) const { return words_[i].headline; }

    // "Jean-Luc", "Smith-Jones": a hyphenated word whose every part is a given name or a surname.
    std::uint32_t hyphenatedName(std::u16string_view k) const {
        if (k.find(u'-') == std::u16string_view::npos)
            return 0;
        std::uint32_t person = L::Person;
        int parts = 0;
        for (std::size_t from = 0; from <= k.size(); ++parts) {
            std::size_t to = k.find(u'-', from);
            if (to == std::u16string_view::npos)
                to = k.size();
            person &= lex_.flags(k.substr(from, to - from)) & L::Person;
            from = to + 1;
        }
        if (parts >= 2 && person)
            return person | L::Entry;
        // "Köln-Ehrenfeld", "Berlin-Mitte": a district after its city
        const std::size_t dash = k.find(u'-');
        const std::uint32_t city = lex_.flags(k.substr(0, dash));
        return parts == 2 && (city & L::City) && !(city & (L::AnyWord | L::NotName)) && dash + 4 <= k.size()
                   ? (L::City | L::Entry)
                   : 0;
    }

    Language detectLanguage() const {
        std::array<int, 5> counts{};
        for (const Word& w : words_) {
            counts[0] += (w.flags & L::WordEn) != 0;
            counts[1] += (w.flags & L::WordDe) != 0;
            counts[2] += (w.flags & L::WordFr) != 0;
            counts[3] += (w.flags & L::WordEs) != 0;
            counts[4] += (w.flags & L::WordIt) != 0;
        }
        std::size_t best = 0;
        for (std::size_t l = 1; l < counts.size(); ++l)
            if (counts[l] > counts[best])
                best = l;
        return counts[best] >= 2 ? static_cast<Language>(best) : Language::English;
    }

    std::uint32_t commonHere() const {
        switch (language_) {
        case Language::German:
            return L::CommonDe | L::NounDe;
        case Language::French:
            return L::CommonFr;
        case Language::Spanish:
            return L::CommonEs;
        case Language::Italian:
            return L::CommonIt;
        case Language::English:
            break;
        }
        return L::CommonEn;
    }

    // The longest name of the lexicon that starts at word i.
    Match longestMatch(qsizetype i) {
        Match best{i, words_[i].flags & L::Entry ? words_[i].flags : 0};
        if (!words_[i].prefix)
            return best;
        phrase_.assign(key(words_[i]));
        const auto n = static_cast<qsizetype>(words_.size());
        const bool capitalised = words_[i].shape != Shape::Lower;
        for (qsizetype k = i + 1; k < n && k < i + 8 && words_[k].joined; ++k) {
            // "Lunar Lake worth it": a capitalised name goes on in small letters only with its particles
            // ("Isle of Wight", "Rio de Janeiro").
            // (A product's name may: "Black Forest cake".)
            phrase_ += u' ';
            const std::size_t before = phrase_.size();
            phrase_ += key(words_[k]);
            const std::uint32_t f = lex_.flags(phrase_);
            if (capitalised && words_[k].shape == Shape::Lower && !(f & L::NotName) && !isParticle(key(k)) &&
                !isOneOf(key(k), {u"of", u"the", u"and", u"on", u"upon", u"y", u"et", u"sur", u"am", u"an",
                                  u"im", u"bei", u"en", u"d'", u"des", u"les", u"los", u"las"}))
                break;
            if (f & L::Entry)
                best = {k, f};
            else if (words_[k].bareLength < words_[k].keyLength) {
                const std::uint32_t bare =
                    lex_.flags(std::u16string_view(phrase_).substr(0, before + words_[k].bareLength));
                if (bare & L::Entry)
                    best = {k, bare};
            }
            if (!(f & L::Prefix))
                break;
        }
        return best;
    }

    // The words of the same sentence before word i and after word `last`, folded; empty when none.
    std::u16string_view wordBefore(qsizetype i, qsizetype back = 1) const {
        for (qsizetype k = i; k > i - back; --k)
            if (k <= 0 || words_[k].opensSentence)
                return {};
        return key(i - back);
    }
    std::u16string_view wordAfter(qsizetype last, qsizetype ahead = 1) const {
        const auto n = static_cast<qsizetype>(words_.size());
        for (qsizetype k = last + 1; k <= last + ahead; ++k)
            if (k >= n || words_[k].opensSentence || !words_[k].joined)
                return {};
        return key(last + ahead);
    }

    bool weakPreposition(qsizetype k) const {
        if (words_[k].grave)
            return true;
        const std::u16string_view w = key(k);
        if (w == u"to" || w == u"for" || w == u"with" || w == u"from" || w == u"fur" || w == u"mit" ||
            w == u"pour" || w == u"avec" || w == u"para" || w == u"chez")
            return true;
        switch (language_) {
        case Language::German:
            return w == u"an" || w == u"fur" || w == u"mit" || w == u"von";
        case Language::French:
            return w == u"a" || w == u"pour" || w == u"avec" || w == u"de" || w == u"chez";
        case Language::Spanish:
            return w == u"a" || w == u"al" || w == u"para" || w == u"con" || w == u"de";
        case Language::Italian:
            return w == u"a" || w == u"per" || w == u"con" || w == u"di";
        case Language::English:
            break;
        }
        return false;
    }

    // How the words before word i address a person: "ask", "thanks", "@" (strongly), "to", "für",
    // "à" (weakly), "demande à", "pregunta a" (strongly).
    Address addressedBefore(qsizetype i) const {
        // Many rules ask it of the same word.
        if (words_[i].address < 0)
            words_[i].address = static_cast<std::int8_t>(addressOf(i));
        return static_cast<Address>(words_[i].address);
    }
    Address addressOf(qsizetype i) const {
        if (words_[i].atBefore)
            return Address::Strong;
        const std::u16string_view before = wordBefore(i);
        if (before.empty())
            return Address::None;
        // "the email field", "an email address": a noun there.
        if (addressesHere(before))
            return isDeterminer(wordBefore(i, 2)) && isOneOf(before, {u"email", u"e-mail", u"mail", u"text",
                                                                      u"message", u"call", u"dm", u"meeting"})
                       ? Address::None
                       : Address::Strong;
        // Not across a comma: "for coding help, Claude or Gemini?"
        if ((namesAKin(before) || takesAPerson(before)) && !words_[i].commaBefore)
            return Address::Kin;
        if (weakPreposition(i - 1)) {
            // "schreib bitte an jürgen", "write please to"
            std::u16string_view verb = wordBefore(i, 2);
            if (isPoliteFiller(verb))
                verb = wordBefore(i, 3);
            return !verb.empty() && (addressesStrongly(verb) || addressesThrough(verb)) ? Address::Strong
                                                                                        : Address::Weak;
        }
        return politelyAddressed(i) ? Address::Strong : Address::None;
    }
    // "sag bitte jannik", "ask please Ana": a word of addressing, a filler, the name.
    bool politelyAddressed(qsizetype i) const {
        return isPoliteFiller(wordBefore(i)) && addressesHere(wordBefore(i, 2));
    }

    static bool isDeterminer(std::u16string_view w) {
        static const WordSet words{
            u"the",  u"a",     u"an",    u"this",  u"that",  u"my",   u"your",  u"our",   u"their",
            u"its",  u"his",   u"her",   u"der",   u"die",   u"das",  u"den",   u"dem",   u"des",
            u"ein",  u"eine",  u"einen", u"einem", u"einer", u"mein", u"meine", u"unser", u"unsere",
            u"le",   u"la",    u"les",   u"un",    u"une",   u"du",   u"ce",    u"cette", u"mon",
            u"ma",   u"el",    u"los",   u"las",   u"una",   u"mi",   u"il",    u"lo",    u"este",
            u"esta", u"estos", u"estas", u"ese",   u"esa",   u"eso",  u"esto",  u"aquel", u"aquella"};
        return words.contains(w);
    }

    // After the name ending at word `last`: a verb of speech (`speechOnly`) or of a person's doing.
    bool doesSomething(qsizetype last, bool speechOnly) const {
        // "Destiny just said", "Gene also thinks": an adverb between the name and its verb.
        if (isAdverbOfTime(wordAfter(last)) && !wordAfter(last, 2).empty())
            ++last;
        std::u16string_view next = wordAfter(last);
        if (next.empty())
            return false;
        const auto ok = [&](std::u16string_view w) { return speechOnly ? speaks(w) : acts(w); };
        if (ok(next))
            return true;
        // "Pierre a dit", "Rose hat gesagt", "Bill has asked": an auxiliary, then the verb.
        // "Okafor still hasn't sent the drawings"
        if (isOneOf(next, {u"hasn't", u"hadn't", u"haven't", u"didn't", u"won't", u"doesn't"})) {
            const std::u16string_view then = wordAfter(last, 2);
            if (speaks(then) ||
                isOneOf(then,
                        {u"sent",    u"send", u"replied", u"reply",  u"answered", u"answer",    u"responded",
                         u"respond", u"paid", u"pay",     u"signed", u"sign",     u"confirmed", u"confirm",
                         u"called",  u"call", u"emailed", u"texted", u"showed",   u"shown",     u"turned"}))
                return true;
        }
        if (isOneOf(next, {u"a", u"ha", u"hat", u"has", u"had", u"have", u"avait"})) {
            const std::u16string_view then = wordAfter(last, 2);
            const bool romance = language_ == Language::French || language_ == Language::Spanish ||
                                 language_ == Language::Italian;
            if (!then.empty() &&
                (speaks(then) || (!speechOnly && ((then.size() > 4 && then.substr(0, 2) == u"ge") ||
                                                  (romance && !isDeterminer(then))))))
                return true;
        }
        // "Ruby and I are opening a van"
        if (isConjunction(next) && isOneOf(wordAfter(last, 2), {u"i", u"me", u"ich", u"moi", u"yo"}))
            return true;
        if (speechOnly)
            return false;
        if (isOneOf(next, {u"is", u"was", u"ist", u"war", u"est", u"etait", u"esta", u"estaba"})) {
            const std::u16string_view state = wordAfter(last, 2);
            return !state.empty() && personState(state);
        }
        if (isConjunction(next)) {
            const std::u16string_view self = wordAfter(last, 2);
            return isOneOf(self, {u"i", u"me", u"ich", u"moi", u"yo"});
        }
        return false;
    }

    // After the name ending at word `last`: "is my sister-in-law", "is my new language exchange partner".
    bool isMyKin(qsizetype last) const {
        if (!isOneOf(wordAfter(last), {u"is", u"was", u"ist", u"est", u"es"}) ||
            !isOneOf(wordAfter(last, 2),
                     {u"my", u"our", u"your", u"his", u"her", u"their", u"mein", u"meine", u"unser",
                      u"unsere", u"mon", u"ma", u"notre", u"mi", u"nuestra", u"nuestro", u"su"}))
            return false;
        for (qsizetype ahead = 3; ahead <= 6; ++ahead) {
            const std::u16string_view kin = wordAfter(last, ahead);
            if (namesAKin(kin.substr(0, kin.find(u'-'))))
                return true;
        }
        return false;
    }

    // After the name ending at word `last`: what software does not do: "wants to learn", "loves",
    // "is turning 30".
    bool wishesLikeAPerson(qsizetype last) const {
        const std::u16string_view next = wordAfter(last), then = wordAfter(last, 2);
        if (isOneOf(next, {u"wants", u"wanted", u"hopes", u"hoped", u"plans", u"planned"}))
            return then == u"to";
        // "Pascal veut qu'on rende le rapport", "Pascal will, dass"
        if (isOneOf(next, {u"veut", u"voulait", u"quiere", u"queria", u"mochte"}) ||
            (next == u"will" && language_ == Language::German))
            return true;
        if (isOneOf(next,
                    {u"loves", u"loved", u"likes", u"hates", u"misses", u"adores", u"turns", u"turned"}))
            return true;
        if (isMyKin(last))
            return true;
        // "Clio commence lundi comme serveuse", "Mercedes starts Monday as our cook"
        if (isOneOf(next, {u"starts", u"started", u"begins", u"began", u"joins", u"commence", u"empieza",
                           u"comienza", u"beginnt", u"fangt", u"rejoint"})) {
            for (qsizetype ahead = 2; ahead <= 5; ++ahead)
                if (isOneOf(wordAfter(last, ahead), {u"as", u"comme", u"como", u"als"}))
                    return true;
            return false;
        }
        if (!isOneOf(next, {u"is", u"was", u"will"}))
            return false;
        // "is joining our server" (but ivy "is taking over the wall")
        return isOneOf(then, {u"turning", u"pregnant", u"retiring", u"joining", u"leaving", u"visiting",
                              u"moving", u"starting"});
    }

    // After the name ending at word `last`: the team or the place of work it belongs to ("Claude from
    // finance", "Alexa aus dem Vertrieb", "Luis de contabilidad").
    bool ofATeam(qsizetype last) const {
        if (!isOneOf(wordAfter(last),
                     {u"from", u"in", u"at", u"on", u"aus", u"vom", u"von", u"de", u"du", u"del", u"chez"}))
            return false;
        qsizetype ahead = 2;
        if (isDeterminer(wordAfter(last, ahead)) || isOneOf(wordAfter(last, ahead), {u"our", u"unserem"}))
            ++ahead;
        // "from the pottery class", "from my korean class"
        return isDepartment(wordAfter(last, ahead)) || isDepartment(wordAfter(last, ahead + 1));
    }

    // The words before word i give a person's name: "his name is", "a boy named", "se llama".
    bool namedAs(qsizetype i) const {
        const Word& w = words_[i];
        if (i == 0 || w.opensSentence)
            return false;
        const std::u16string_view before = wordBefore(i);
        // ("goes by", "known as" are asked of capitalised words only, which are never plain words)
        if (before.empty() ||
            !((words_[i - 1].cues & Naming) ||
              (w.shape == Shape::Capitalised && isOneOf(before, {u"by", u"as"}))) ||
            w.shape == Shape::Other || w.shape == Shape::Capitals || w.bareLength < 2 ||
            isFunctionWord(key(i)) || isDeterminer(key(i)))
            return false;
        const std::u16string_view before2 = wordBefore(i, 2);
        // "his name is", "my son's name is"; not "the file name is".
        const auto whose = [&](std::u16string_view w) {
            return isOneOf(w, {u"his", u"her", u"my", u"their", u"your", u"whose", u"our"}) ||
                   (w.size() > 2 && w.substr(w.size() - 2) == u"'s");
        };
        if ((before == u"is" || before == u"was") && (before2 == u"name" || before2 == u"surname"))
            return whose(wordBefore(i, 3));
        if (before == u"name's")
            return whose(before2);
        // "our coach goes by Smokey", "known as Bubba"
        if ((before == u"by" && isOneOf(before2, {u"goes", u"go", u"went", u"going"})) ||
            (before == u"as" && before2 == u"known"))
            return w.shape == Shape::Capitalised;
        // "my son's new friend is called Tāne"
        if (isOneOf(before, {u"named", u"called"}) && isOneOf(before2, {u"is", u"was"}) &&
            (namesAKin(wordBefore(i, 3)) ||
             isOneOf(wordBefore(i, 3), {u"she", u"he", u"dog", u"cat", u"baby"})))
            return true;
        if (isOneOf(before, {u"named", u"called"}))
            return isOneOf(before2, {u"guy",      u"girl",     u"boy",     u"man",       u"woman",
                                     u"lady",     u"friend",   u"kid",     u"son",       u"daughter",
                                     u"baby",     u"someone",  u"person",  u"colleague", u"client",
                                     u"customer", u"student",  u"teacher", u"cousin",    u"neighbour",
                                     u"neighbor", u"coworker", u"chap",    u"bloke",     u"dude"});
        if (isOneOf(before, {u"heisst", u"hiess"}))
            return !isOneOf(before2, {u"das", u"es", u"was", u"wie"}) && !before2.empty();
        if (before == u"s'appelle" || before == u"m'appelle")
            return true;
        if (isOneOf(before, {u"llama", u"llamaba", u"llamo"}) && before2 == u"se")
            return true;
        return false;
    }

    // A word that addresses a person in the language of the text: German "sag"/"sage" ("sage green")
    // and French "dis" only in their language.
    bool addressesHere(std::u16string_view w) const {
        return addressesStrongly(w) &&
               (language_ == Language::German || !isOneOf(w, {u"sag", u"sage", u"frag", u"frage"})) &&
               // German writes these nouns capitalised: "per Mail bekomme"
               (language_ != Language::German || !isOneOf(w, {u"mail", u"email", u"e-mail", u"text",
                                                              u"message", u"meeting", u"call", u"dm"})) &&
               (language_ == Language::French || w != u"dis");
    }

    // Word i follows a word of going to, being in or coming from a place ("to", "nach", "à", "en").
    bool towardsAPlace(qsizetype i) const {
        if (i > 0 && words_[i - 1].grave)
            return true;
        std::u16string_view before = wordBefore(i);
        // "an der mosel", "à la réunion": the article after the word of going
        if (isOneOf(before, {u"der", u"dem", u"die", u"la", u"le", u"el", u"the"}) && i > 1) {
            if (words_[i - 2].grave)
                return true;
            before = wordBefore(i, 2);
        }
        switch (language_) {
        case Language::German:
            return isOneOf(before, {u"nach", u"in", u"auf", u"aus", u"bei", u"um", u"zum", u"zur", u"von",
                                    u"am", u"an"});
        case Language::French:
            // "a" for "à" where the accent was not typed ("je pars a marseille")
            return isOneOf(before, {u"en", u"dans", u"vers", u"pres", u"depuis", u"a", u"entre"});
        case Language::Spanish:
        case Language::Italian:
            return isOneOf(before, {u"a", u"en", u"desde", u"hacia", u"cerca", u"in", u"da", u"entre"});
        case Language::English:
            break;
        }
        return isOneOf(before, {u"to", u"in", u"around", u"near", u"from", u"visit", u"visiting", u"for"});
    }

    // Word i opens the text or a line and a comma follows it: "Bill, can you ...".
    // Not the first of a list ("Basil, rosemary and thyme").
    bool addressesTheReader(qsizetype i, const Match& m) const {
        const auto n = static_cast<qsizetype>(words_.size());
        if (!(m.last == i && (words_[i].opensLine || words_[i].opensSentence) && i + 1 < n &&
              words_[i + 1].commaBefore && !words_[i + 1].opensSentence))
            return false;
        // "Sommer, Sonne, Sonnenbrand": a list of words, though not of people ("Sarah, Tom, can you").
        const bool item = words_[i + 1].shape == Shape::Lower || !(words_[i + 1].flags & L::Person) ||
                          (words_[i + 1].flags & L::AnyCommon);
        // "Welcome, Treasurer's Report, New Members": a second comma a few words on.
        bool listed = (words_[i + 1].shape == Shape::Lower && isConjunction(key(i + 1))) ||
                      (item && i + 2 < n && (isConjunction(key(i + 2)) || words_[i + 2].commaBefore));
        for (qsizetype k = i + 2; item && !listed && k < n && k <= i + 4 && !words_[k].opensSentence &&
                                  words_[k].shape == Shape::Capitalised;
             ++k)
            listed = k + 1 < n && words_[k + 1].commaBefore && words_[k + 1].shape == Shape::Capitalised;
        return !listed;
    }

    // Word i follows "and" or "or" after a person's name: "to Mark and Rose".
    bool joinsAPerson(qsizetype i) const {
        return i >= 2 && lastPerson_ == i - 2 && words_[i].joined && words_[i - 1].joined &&
               isConjunction(key(i - 1));
    }

    // Word i and the capitalised word after "and" are the subject of a plural verb: "Adaeze and
    // Chukwuemeka are getting married", "Hugo and Ruby are testing the beta" (`ing`: a verb in -ing
    // after it, for words that may be things: "Ruby and Crystal are both compiled").
    bool twoDoSomething(qsizetype i, bool ing) const {
        const auto n = static_cast<qsizetype>(words_.size());
        if (i + 2 >= n || !isOneOf(wordAfter(i), {u"and", u"und", u"et", u"y"}))
            return false;
        const Word& other = words_[i + 2];
        if (other.shape != Shape::Capitalised || !other.joined || other.opensSentence ||
            !((other.flags & L::Given) || isUnknown(other)))
            return false;
        if (!isOneOf(wordAfter(i, 3), {u"are", u"were", u"have", u"had", u"sind", u"haben", u"waren", u"sont",
                                       u"ont", u"son", u"estan", u"han", u"will"}))
            return false;
        const std::u16string_view then = wordAfter(i, 4);
        return !ing || (then.size() > 4 && then.substr(then.size() - 3) == u"ing");
    }

    // The words around word i speak of a person.
    bool personContext(qsizetype i, const Match& m, bool speechOnly) const {
        if (addressedBefore(i) != Address::None || addressesTheReader(i, m) || joinsAPerson(i) ||
            ofATeam(m.last) || twoDoSomething(m.last, true))
            return true;
        // "Claire Boulanger demande un devis": a name and a word of a shop's name, then a verb of speech.
        const auto n = static_cast<qsizetype>(words_.size());
        if (m.last + 1 < n && words_[m.last + 1].shape == Shape::Capitalised && !wordAfter(m.last).empty() &&
            doesSomething(m.last + 1, true))
            return true;
        // "Dolores me pidió", "Claire m'a offert", "Luz Herrero me preguntó": a pronoun of the verb
        // after the name.
        if (language_ == Language::French || language_ == Language::Spanish ||
            language_ == Language::Italian) {
            const qsizetype last =
                m.last + 1 < n && words_[m.last + 1].shape == Shape::Capitalised && !wordAfter(m.last).empty()
                    ? m.last + 1
                    : m.last;
            if (isOneOf(wordAfter(last), {u"me", u"te", u"se", u"nos", u"le", u"les", u"lui", u"m'a", u"t'a",
                                          u"l'a", u"mi", u"ci"}))
                return true;
        }
        if (m.last == i && words_[i].possessive())
            return true;
        // ("that" before a name and its verb joins a clause: "annoyed that Bartek took credit")
        const std::u16string_view before = wordBefore(i);
        return (!isDeterminer(before) || before == u"that") && doesSomething(m.last, speechOnly);
    }

    // After a title ("Dr.", "Ms", "Frau"), the index of the capitalised word it names; -1 if none.
    qsizetype nameAfterTitle(qsizetype i, const Match& m) const {
        const auto n = static_cast<qsizetype>(words_.size());
        // The French "M." before a name.
        if (language_ == Language::French && key(i) == u"m" && words_[i].shape == Shape::Other && i + 1 < n &&
            words_[i + 1].joined && !words_[i + 1].opensSentence && words_[i + 1].shape == Shape::Capitalised)
            return i + 1;
        // A title in lower case ("mrs kowalski", "el doctor Roca") counts where it names a person anywhere.
        // ("500 ms durante": after a number it is a unit)
        const bool lowerTitle = words_[i].shape == Shape::Lower && (words_[i].cues & TitleCue) &&
                                !(i > 0 && text_.at(words_[i - 1].start).isDigit());
        if (m.last != i || !((m.flags & L::Title) || lowerTitle) ||
            (words_[i].shape != Shape::Capitalised && !lowerTitle))
            return -1;
        if (lowerTitle && i + 1 < n && words_[i + 1].joined && words_[i + 1].shape == Shape::Lower) {
            const std::uint32_t named = words_[i + 1].flags;
            // "mr gates": these titles are no other word, so any word after one is a name.
            if ((isOneOf(key(i), {u"mr", u"mrs", u"ms", u"mx", u"mme", u"mlle", u"sra", u"srta", u"dra"}) ||
                 (language_ == Language::German && isOneOf(key(i), {u"frau", u"herr", u"herrn"}))) &&
                !isFunctionWord(key(i + 1)) && !isDeterminer(key(i + 1)) && words_[i + 1].bareLength >= 2)
                return i + 1;
            // "dr okafor": a word no list and no dictionary holds
            if (isUnknown(words_[i + 1]) && !isFunctionWord(key(i + 1)))
                return i + 1;
            return (named & L::Person) && !(named & (L::AnyWord | L::NotName | L::AnyLanguageWord)) ? i + 1
                                                                                                    : -1;
        }
        qsizetype k = i + 1;
        while (k < n && words_[k].joined && (words_[k].flags & L::Title) &&
               words_[k].shape == Shape::Capitalised)
            ++k; // "Prof. Dr. Weber"
        if (k >= n || !words_[k].joined || words_[k].shape != Shape::Capitalised)
            return -1;
        const std::uint32_t named = words_[k].flags;
        if (lowerTitle && (named & L::Calendar))
            return -1; // "see a doctor Monday"
        if (words_[i].cues & TitleCue)
            return k;
        // A title that is also an everyday word ("Bay", "Pan") names only a name of the lists.
        const bool listed =
            (named & L::Person) && !(named & L::NotName) && !(named & (L::CommonEn | commonHere()));
        return listed ? k : -1;
    }

    // A capitalised word no list holds, where only a person can be meant: right after a word that
    // addresses one ("Dear Aigerim", "ask Aigerim"), or after "to" or "for" where the sentence sends
    // or writes something to them ("Send the notes to Aigerim", "Write a note for Aigerim").
    bool unlistedNameAddressed(qsizetype i, const Match& m) const {
        const Word& w = words_[i];
        if (m.flags || !unlisted(w) || w.shape != Shape::Capitalised || !looksLikeAName(w))
            return false;
        // "Wanjiru and Tesfaye are co-founding": the second of two people.
        if (joinsAPerson(i) && isUnknown(w))
            return true;
        // "Okafor's team keeps missing": a possessive of a word no list and no dictionary holds (not a
        // title's: "Baldur's Gate").
        if (language_ == Language::English && w.possessive() && isUnknown(w) &&
            !(i + 1 < static_cast<qsizetype>(words_.size()) && words_[i + 1].shape == Shape::Capitalised))
            return true;
        // "Aigerim asked me ...": an opener that speaks and is no word ("Customer says");
        // "Aroha is running her first marathon".
        if (w.opensSentence)
            return !isFunctionWord(key(i)) && isUnknown(w) &&
                   (doesSomething(i, true) || (mentionsSomeone() && doesSomething(i, false)) ||
                    twoDoSomething(i, false) || wants(i) || isDoingSomething(i) || isOfAnAge(i) ||
                    isMyKin(i) || (language_ != Language::German && addressesTheReader(i, m)));
        // Mid-sentence: "Haverkamp wants the citation", "es que Itziar necesita el presupuesto" (French
        // and Spanish write no noun capitalised); "Did Okonjo play ... was he subbed off".
        if (language_ != Language::German && isUnknown(w) && !w.headline) {
            const bool romance = language_ == Language::French || language_ == Language::Spanish ||
                                 language_ == Language::Italian;
            if (romance ? doesSomething(i, false)
                        : (doesSomething(i, true) || wants(i) ||
                           isOneOf(wordAfter(i),
                                   {u"found", u"fixed", u"sent", u"booked", u"shared", u"signed", u"approved",
                                    u"paid", u"called", u"emailed", u"texted", u"took"}) ||
                           isDoingSomething(i)))
                return true;
            // "annoyed that Bartek took credit", "because Priyesh told me": a clause's subject.
            if (isOneOf(wordBefore(i), {u"that", u"because", u"since", u"when", u"if", u"while", u"although",
                                        u"unless", u"until", u"whether", u"think"}) &&
                isOneOf(wordAfter(i), {u"took", u"takes", u"told", u"asked", u"lent", u"borrowed", u"owes",
                                       u"owed", u"promised", u"quit", u"resigned", u"left"}))
                return true;
            if (kinFollows(i))
                return true;
            // "How should I address Aroha Te Rangi"
            if (isOneOf(wordBefore(i), {u"address", u"pronounce", u"greet", u"introduce", u"introducing",
                                        u"congratulate", u"nominate", u"connect", u"connecting"}))
                return true;
            if (mentionsSomeone() && words_[i - 1].opensSentence &&
                isOneOf(key(i - 1), {u"did", u"does", u"has", u"will", u"can", u"could", u"would", u"should",
                                     u"is", u"was"}))
                return true;
        }
        const Address address = addressedBefore(i);
        // Not a word of the dictionary after a capitalised opener: "Meeting Notes", "Dear Customer".
        const bool heading = words_[i - 1].opensSentence && words_[i - 1].shape == Shape::Capitalised;
        if ((address == Address::Strong || (address == Address::Kin && w.joined)) &&
            (!heading || isUnknown(w)))
            return true;
        // German writes every noun capitalised: an unknown word there is a noun.
        if (address != Address::Weak || language_ == Language::German)
            return false;
        // After "to" or "for" a word of the dictionary is none ("the meeting moved to Thursdays").
        return isUnknown(w) && sendsSomething(i);
    }

    // A word in small letters that is neither a name of the lists nor a word, where a person is
    // addressed: "ask babajide", "with aigerim: promotion", "for yerlan, he's turning 30".
    bool unlistedLowerAddressed(qsizetype i) const {
        const Word& w = words_[i];
        if (w.shape != Shape::Lower || w.inPath || w.elided || !unlisted(w) || (!w.joined && !w.atBefore) ||
            key(i).find(u'-') != std::u16string_view::npos ||
            (!w.atBefore && !(i > 0 && (words_[i - 1].grave || (words_[i - 1].cues & MayAddress)))) ||
            isFunctionWord(key(i)) || (addressedBefore(i) == Address::None && !w.atBefore) || !isUnknown(w))
            return false;
        // Our dictionaries of other languages are small: there only after "@" or right after "llamar
        // a", "frag".
        if (language_ != Language::English) {
            if (w.atBefore)
                return true;
            const std::u16string_view before = wordBefore(i);
            // "rappelle-moi de payer ayaka", "sag bitte jannik"
            return addressesStrongly(before) || takesAPerson(before) || politelyAddressed(i) ||
                   ((words_[i - 1].grave || isOneOf(before, {u"a", u"al", u"an"})) &&
                    addressesStrongly(wordBefore(i, 2)));
        }
        const Address address = addressedBefore(i);
        if (address == Address::Strong || address == Address::Kin)
            return true;
        return address == Address::Weak && (mentionsSomeone() || sendsSomething(i) || addressedAsAPerson(i));
    }
    // "with aigerim: ...", "1:1 with X": a meeting with someone.
    bool addressedAsAPerson(qsizetype i) const {
        for (qsizetype k = i - 2; k >= 0 && k >= i - 4; --k)
            if (isOneOf(key(k), {u"1", u"meeting", u"call", u"lunch", u"dinner", u"chat", u"sync",
                                 u"catch-up", u"coffee", u"date", u"interview"}))
                return true;
        return false;
    }

    // "the Raghunathans", "the Okonkwos": a family by its surname.
    bool familyByName(qsizetype i) const {
        const Word& w = words_[i];
        const std::u16string_view k = key(i);
        if (w.shape != Shape::Capitalised || w.opensSentence || k.size() < 5 || k.back() != u's' ||
            wordBefore(i) != u"the" || !unlisted(w))
            return false;
        for (const std::size_t cut : {std::size_t{1}, std::size_t{2}}) {
            if (cut == 2 && k.substr(k.size() - 2) != u"es")
                continue;
            const std::u16string_view stem = k.substr(0, k.size() - cut);
            const std::uint32_t f = lex_.flags(stem);
            if ((f & L::Surname) && !(f & (L::NotName | L::Place | L::AnyWord)))
                return true;
            // "inviting the Raghunathans", "dinner with the Okonkwos"
            const std::u16string_view verb = wordBefore(i, 2);
            if (f == 0 && !lex_.isEverydayWord(stem) && !lex_.isEverydayWord(k) &&
                (addressesStrongly(verb) || takesAPerson(verb) || isOneOf(verb, {u"with", u"for", u"visit"})))
                return true;
        }
        return false;
    }

    // After the name ending at word `last`, a comma and a relative or colleague: "with Kostas, my manager".
    bool kinFollows(qsizetype last) const {
        const auto n = static_cast<qsizetype>(words_.size());
        return last + 2 < n && words_[last + 1].commaBefore &&
               isOneOf(key(last + 1), {u"my", u"our", u"his", u"her"}) &&
               (namesAKin(key(last + 2)) || (last + 3 < n && namesAKin(key(last + 3))));
    }

    // After the name ending at word `last`, a comma and a pronoun: "for Ruby, she's our junior dev".
    bool pronounFollows(qsizetype last) const {
        const auto n = static_cast<qsizetype>(words_.size());
        return last + 1 < n && words_[last + 1].commaBefore && !words_[last + 1].opensSentence &&
               isOneOf(key(last + 1), {u"she", u"he", u"she's", u"he's", u"who", u"who's", u"elle", u"il",
                                       u"ella", u"el", u"sie", u"er"});
    }

    // After word i, "is still fixing", "was visiting": a person at something.
    bool isDoingSomething(qsizetype i) const {
        if (!isOneOf(wordAfter(i), {u"is", u"was"}))
            return false;
        qsizetype ahead = 2;
        const std::u16string_view adverb = wordAfter(i, ahead);
        if (isAdverbOfTime(adverb) || (adverb.size() > 4 && adverb.substr(adverb.size() - 2) == u"ly"))
            ++ahead;
        const std::u16string_view then = wordAfter(i, ahead);
        return then.size() > 4 && then.substr(then.size() - 3) == u"ing";
    }

    // After word i, an age: "Aroha is 7 and obsessed with volcanoes", "Yui is 9".
    bool isOfAnAge(qsizetype i) const {
        const auto n = static_cast<qsizetype>(words_.size());
        if (!isOneOf(wordAfter(i), {u"is", u"was", u"turns", u"ist", u"wird", u"a", u"tiene", u"cumple"}) ||
            wordAfter(i, 2).empty())
            return false;
        // "Ruby is eight and wants a hamster"
        if (isOneOf(wordAfter(i, 2), {u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine",
                                      u"ten", u"eleven", u"twelve"}))
            return isOneOf(wordAfter(i, 3), {u"and", u"years", u"now", u"today"}) || wordAfter(i, 3).empty();
        if (!text_.at(words_[i + 2].start).isDigit())
            return false;
        for (qsizetype c = words_[i + 2].start; c < words_[i + 2].end; ++c)
            if (!text_.at(c).isDigit())
                return false;
        const std::u16string_view then =
            i + 3 < n && words_[i + 3].joined ? key(i + 3) : std::u16string_view();
        return then.empty() || words_[i + 3].opensSentence ||
               isOneOf(then,
                       {u"and", u"years", u"year", u"now", u"today", u"und", u"jahre", u"ans", u"anos"});
    }

    // After word i, what a person wants or needs.
    bool wants(qsizetype i) const {
        return isOneOf(wordAfter(i),
                       {u"wants", u"wanted", u"needs", u"needed", u"veut", u"quiere", u"necesita"}) &&
               !isOneOf(wordAfter(i, 2), {u"be", u"not", u"fail", u"crash"});
    }

    // Two capitalised words in a row that are neither names of the lists nor words ("Wanjiru Kamau",
    // "Tigist Bekele asked"): a person's name, in a text that writes nouns in small letters.
    bool unknownFullName(qsizetype i) const {
        const auto n = static_cast<qsizetype>(words_.size());
        if (i + 1 >= n)
            return false;
        const Word& a = words_[i];
        const Word& b = words_[i + 1];
        const auto nameLike = [&](const Word& w) {
            return w.shape == Shape::Capitalised && !w.headline && looksLikeAName(w) && isUnknown(w);
        };
        // "Wanjiru Kamau": the second may be a surname or a rare name of the lists.
        const bool listedSecond = b.shape == Shape::Capitalised && looksLikeAName(b) &&
                                  (b.flags & L::Person) &&
                                  !(b.flags & (L::AnyWord | L::NotName | L::Place | L::Calendar));
        if (!nameLike(a) || !(nameLike(b) || listedSecond) || !b.joined || b.opensSentence ||
            isDeterminer(wordBefore(i)))
            return false;
        // A third such word makes it a brand's or a title's words more than a name.
        if (i + 2 < n && words_[i + 2].joined && !words_[i + 2].opensSentence &&
            words_[i + 2].shape == Shape::Capitalised)
            return false;
        // German writes nouns capitalised: there only "Tesfaye Bekele braucht ...".
        if (language_ == Language::German)
            return a.opensSentence && doesSomething(i + 1, false);
        // "Wiremu Tawhiri, a soil scientist"
        const bool apposition = i + 2 < n && words_[i + 2].commaBefore &&
                                isOneOf(key(i + 2), {u"a", u"an", u"our", u"my", u"the"});
        return !a.opensSentence || doesSomething(i + 1, false) || isMyKin(i + 1) || apposition;
    }

    // Before word i, in its sentence, a thing one sends or writes to a person, or a verb of giving.
    bool sendsSomething(qsizetype i) const {
        for (qsizetype k = i - 2; k >= 0; --k) {
            if (isMessageNoun(key(k)) || isGivingVerb(key(k)))
                return true;
            if (words_[k].opensSentence)
                break;
        }
        return false;
    }

    template <typename Test> bool anyWord(Test test) const {
        for (qsizetype k = 0; k < static_cast<qsizetype>(words_.size()); ++k)
            if (test(key(k)))
                return true;
        return false;
    }
    bool mentionsSomeone() const {
        if (!mentionsSomeone_)
            mentionsSomeone_ = anyWord([](std::u16string_view w) {
                static const WordSet pronouns{u"she",   u"he",     u"her",    u"him",   u"his",   u"hers",
                                              u"she's", u"he's",   u"elle",   u"ella",  u"lui",   u"er",
                                              u"ihm",   u"ihn",    u"ihr",    u"ihre",  u"ihren", u"ihrem",
                                              u"seine", u"seinen", u"seinem", u"seiner"};
                return pronouns.contains(w);
            });
        return *mentionsSomeone_;
    }
    bool travels() const {
        if (!travels_)
            travels_ = anyWord(isTravelWord);
        return *travels_;
    }

    // "Lindes Hochzeit": a German genitive of a given name.
    bool germanPossessive(qsizetype i, const Match& m) const {
        const Word& w = words_[i];
        // "Rosas Zeugnis": also where the lists hold the spelling as a surname only, before a noun.
        const bool surnameOnly = (w.flags & L::Person) == L::Surname &&
                                 !(w.flags & (L::AnyWord | L::Place)) &&
                                 i + 1 < static_cast<qsizetype>(words_.size()) && words_[i + 1].joined &&
                                 words_[i + 1].shape == Shape::Capitalised;
        if (language_ != Language::German || (w.flags && !surnameOnly) || w.shape != Shape::Capitalised ||
            w.keyLength < 4)
            return false;
        const std::u16string_view k = key(w);
        if (k.back() != u's')
            return false;
        const std::uint32_t stem = lex_.flags(k.substr(0, k.size() - 1));
        return (stem & L::Given) && (stem & L::Frequent) && !(stem & L::NotName);
    }

    // A capitalised word no list holds, after "in" or "near", in a text about a trip or a stay.
    bool unlistedPlace(qsizetype i, const Match& m) const {
        const Word& w = words_[i];
        if (m.flags || !unlisted(w) || w.shape != Shape::Capitalised || w.opensSentence || !looksLikeAName(w))
            return false;
        // "a town called Marfa"
        if (isOneOf(wordBefore(i), {u"called", u"named"}) &&
            isOneOf(wordBefore(i, 2),
                    {u"town", u"village", u"city", u"island", u"place", u"street", u"area"}))
            return true;
        if (language_ == Language::German)
            return false;
        const std::u16string_view before = wordBefore(i);
        const bool where = (i > 0 && words_[i - 1].grave) ||
                           isOneOf(before, {u"in", u"near", u"at", u"around", u"outside", u"en", u"dans",
                                            u"pres", u"cerca", u"desde", u"vers"});
        // A word no dictionary holds after more ways of going somewhere: "photos from Rarotonga", "the
        // hike up Snowdon", "à la Guillotière".
        const bool whereUnknown =
            isUnknown(w) &&
            (isOneOf(before,
                     {u"from",  u"to",       u"on",        u"up",     u"visit",   u"visiting", u"explore",
                      u"reach", u"reaching", u"exploring", u"across", u"towards", u"desde",    u"hacia",
                      u"por",   u"a",        u"al",        u"de",     u"du",      u"del"}) ||
             (before == u"la" && i > 1 && words_[i - 2].grave) ||
             (isOneOf(before, {u"la", u"el"}) && isOneOf(wordBefore(i, 2), {u"a", u"desde", u"hacia"}) &&
              language_ == Language::Spanish));
        if ((where || whereUnknown) && travels() && !lex_.isEverydayWord(bareKey(w)))
            return true;
        // Elsewhere a word no dictionary holds after "in" or "near", or "in the", "en la": "the school
        // roof in Ambohimanga", "a reunion in the Lötschental".
        // Not where the word is a tool's or a unit's: "In Ableton, how do I", "Fahrenheit in Celsius",
        // "in T-bills".
        const bool inThe = isOneOf(before, {u"the", u"la", u"le", u"el"}) &&
                           isOneOf(wordBefore(i, 2), {u"in", u"near", u"en", u"dans", u"cerca"});
        const qsizetype at = inThe ? i - 2 : i - 1;
        if (!(inThe || isOneOf(before, {u"in", u"near", u"en", u"dans", u"cerca", u"reach", u"reaching"})) ||
            words_[at].opensSentence || words_[at - 1].shape != Shape::Lower ||
            key(i).find(u'-') != std::u16string_view::npos)
            return false;
        return isUnknown(w);
    }

    // A place its words make one: "Lake Como", "Zion National Park", "parc national des Calanques",
    // "14 Elm Crescent", "rue de Rivoli", "Lindenstraße 12". The first and last word; -1 if none.
    std::pair<qsizetype, qsizetype> placeByItsWords(qsizetype i) const {
        const auto n = static_cast<qsizetype>(words_.size());
        const auto capitalised = [&](qsizetype k) {
            return k < n && words_[k].shape == Shape::Capitalised && !isFunctionWord(key(k));
        };
        const auto joinedAt = [&](qsizetype k) {
            return k < n && words_[k].joined && !words_[k].opensSentence;
        };
        const auto digits = [&](qsizetype k) {
            return k >= 0 && k < n && text_.at(words_[k].start).isDigit();
        };
        const auto particle = [&](qsizetype k) {
            return k < n && words_[k].shape == Shape::Lower &&
                   isOneOf(key(k), {u"de", u"du", u"des", u"la", u"le", u"del", u"di", u"della", u"los",
                                    u"las", u"d'", u"of", u"the"});
        };
        const auto afterParticles = [&](qsizetype k) {
            while (particle(k) && joinedAt(k))
                ++k;
            return joinedAt(k) && capitalised(k) ? k : -1;
        };
        const Word& w = words_[i];
        // Each of these is a capitalised word before another or before a number.
        const bool capitalisedNext = joinedAt(i + 1) && words_[i + 1].shape == Shape::Capitalised;
        if (w.shape == Shape::Capitalised && (capitalisedNext || digits(i + 1))) {
            if ((w.flags & L::NotName) || isFunctionWord(key(i)))
                return {-1, -1};
            // "Lake Como", "Mount Fuji"; "Bad Ems" only in German ("502 Bad Gateway")
            if (leadsAPlace(key(i)) && (key(i) != u"bad" || language_ == Language::German) &&
                joinedAt(i + 1) && capitalised(i + 1) && !namesAThing(wordAfter(i + 1)))
                return {i, i + 1};
            // "Zion National Park", "Snake River"
            for (qsizetype k = i + 1; k <= i + 3 && joinedAt(k) && capitalised(k); ++k) {
                if (endsAPlace(key(k)))
                    return {i, k};
                if (key(k) == u"national" && joinedAt(k + 1) &&
                    isOneOf(key(k + 1), {u"park", u"parks", u"forest"}))
                    return {i, k + 1};
            }
            // "Lindenstraße 12"
            if (joinedAt(i + 1) && digits(i + 1) && endsLikeAStreet(key(i)))
                return {i, i};
        }
        // "Passo di Gavia", "Col du Galibier"
        if (w.shape == Shape::Capitalised && joinedAt(i + 1) && words_[i + 1].shape == Shape::Lower &&
            leadsAPlace(key(i)) && key(i) != u"bad" && particle(i + 1)) {
            if (const qsizetype k = afterParticles(i + 1); k >= 0 && !(words_[k].flags & L::NotName))
                return {i, k};
        }
        // "14 Elm Crescent"
        if (w.shape == Shape::Other && digits(i)) {
            for (qsizetype k = i + 1; k <= i + 4 && joinedAt(k) && capitalised(k); ++k)
                if (k > i + 1 && isStreetWord(key(k)))
                    return {i + 1, k};
        }
        // "Rue des Tanneurs 8", "la calle Almendro 5": a street's word, then its name
        if ((w.cues & PlaceCue) &&
            (w.shape == Shape::Capitalised || (w.shape == Shape::Lower && language_ != Language::English)) &&
            leadsAStreet(key(i))) {
            qsizetype k = particle(i + 1) && joinedAt(i + 1)      ? afterParticles(i + 1)
                          : joinedAt(i + 1) && capitalised(i + 1) ? i + 1
                                                                  : -1;
            if (k >= 0 && !(words_[k].flags & L::NotName)) {
                while (joinedAt(k + 1) && capitalised(k + 1))
                    ++k;
                return {i, k};
            }
        }
        // "12 rue de Rivoli", "Calle de Alcalá 20" after its number
        if (digits(i - 1) && leadsAStreet(key(i))) {
            if (const qsizetype k = afterParticles(i + 1); k >= 0)
                return {k, k};
        }
        // "le lac d'Annecy" aside, "el lago Titicaca", "la sierra de Gredos", "le mont Ventoux": French and
        // Spanish write the kind of a place in small letters.
        if (w.shape == Shape::Lower &&
            (language_ == Language::French || language_ == Language::Spanish ||
             language_ == Language::Italian) &&
            isPlaceKind(key(i))) {
            if (const qsizetype k = afterParticles(i + 1); k >= 0 && !(words_[k].flags & L::NotName))
                return {k, k};
        }
        // "on the river Wharfe", "climbing mount Kenya": an English kind of place in small letters.
        if ((w.cues & PlaceCue) && w.shape == Shape::Lower && joinedAt(i + 1) && capitalised(i + 1) &&
            isOneOf(key(i), {u"river", u"lake", u"mount", u"loch"}) && !(words_[i + 1].flags & L::NotName) &&
            (isUnknown(words_[i + 1]) || (words_[i + 1].flags & L::Place)))
            return {i + 1, i + 1};
        // "the island of Vis", "the town of Hebden Bridge"
        if ((w.cues & PlaceCue) && w.shape == Shape::Lower && joinedAt(i + 1) && key(i + 1) == u"of" &&
            joinedAt(i + 2) && capitalised(i + 2) && !(words_[i + 2].flags & L::NotName) &&
            std::find(std::begin(placesOf), std::end(placesOf), key(i)) != std::end(placesOf)) {
            qsizetype k = i + 2;
            while (joinedAt(k + 1) && capitalised(k + 1))
                ++k;
            return {i + 2, k};
        }
        // "parc national des Calanques", "parque nacional de Doñana"
        if ((w.shape == Shape::Lower || w.shape == Shape::Capitalised) &&
            std::find(std::begin(parkWords), std::end(parkWords), key(i)) != std::end(parkWords) &&
            joinedAt(i + 1) &&
            isOneOf(key(i + 1), {u"national", u"nacional", u"nazionale", u"naturel", u"natural"})) {
            if (const qsizetype k = afterParticles(i + 2); k >= 0)
                return {k, k};
        }
        return {-1, -1};
    }

    // One capital, then small letters: no product spelling ("GitHub", "iOS"), no digits; a capital
    // after a hyphen or an apostrophe ("Hay-on-Wye", "O'Neill").
    bool looksLikeAName(const Word& w) const {
        const char16_t* s = reinterpret_cast<const char16_t*>(text_.utf16());
        if (w.end - w.start < 3)
            return false;
        for (qsizetype c = w.start + 1; c < w.end; ++c) {
            const char16_t ch = s[c];
            if (ch == u'-' || ch == u'\'' || ch == u'\u2019')
                continue;
            const char16_t before = s[c - 1];
            // "Hay-on-Wye", "O'Neill"; not "A-Klasse"
            const bool joinedCapital =
                (kinds_[ch] & NameLexicon::UpperKind) &&
                ((before == u'-' && c - w.start >= 3) || before == u'\'' || before == u'\u2019');
            if (!(kinds_[ch] & NameLexicon::LowerKind) && !joinedCapital)
                return false;
        }
        return true;
    }

    // What a match names as written: a place written in capitals ("UK", "USA") only in capitals.
    std::uint32_t namedBy(qsizetype i, const Match& m) const {
        const bool capitals = words_[i].shape == Shape::Capitals;
        return (m.flags & L::Acronym) && !capitals ? m.flags & ~L::Place : m.flags;
    }

    Strength classify(qsizetype i, const Match& m) const {
        const std::uint32_t f = namedBy(i, m);
        if (!(f & (L::Person | L::Place)) || (m.last == i && isFunctionWord(key(i))))
            return Strength::None;
        const Word& w = words_[i];
        // Part of a file name or an address ("travis.yml", "nginx/sites"), or of a headline written in
        // title case.
        if ((w.shape == Shape::Lower && w.inPath) || inHeadline(i))
            return Strength::None;
        // A thing named after someone or somewhere: "the Phoenix framework", "macOS Sonoma".
        // An opener only with the thing's word capitalised as part of a name ("Apollo Router is dropping").
        const bool thingCapitalised = m.last + 1 < static_cast<qsizetype>(words_.size()) &&
                                      words_[m.last + 1].shape == Shape::Capitalised;
        if (!w.opensSentence || m.last > i || thingCapitalised || namesAThing(wordAfter(m.last))) {
            const bool beforeAThing = namesAThing(wordAfter(m.last)) && addressedBefore(i) == Address::None &&
                                      !words_[m.last].possessive();
            const Word* previous = i > 0 ? &words_[i - 1] : nullptr;
            // "Chevy Tahoe": a place no one is called, after a product's name.
            const bool afterProduct =
                previous && w.joined && !w.opensSentence && w.shape == Shape::Capitalised &&
                (previous->shape == Shape::Other ||
                 (previous->shape == Shape::Capitals && !(previous->flags & L::Place) && m.last == i &&
                  !(f & L::Person)) ||
                 (previous->shape != Shape::Lower && (previous->flags & L::NotName) &&
                  (!(previous->flags & L::Person) || (m.last == i && !(f & L::Person) && !w.possessive()))));
            if (beforeAThing || afterProduct)
                return Strength::None;
        }
        if (beforeAModel(m.last) && addressedBefore(i) == Address::None)
            return Strength::None;
        const bool single = m.last == i;
        // A product that is also a given name ("Hugo", "Maya", "Claude").
        const bool product = f & L::NotName;
        if (w.shape == Shape::Capitals) {
            // After a number it is a unit ("3 GB", "20 LA"), never the place it also spells; nor before
            // a unit or a convention ("US gallons", "UK sizes").
            const bool afterNumber =
                (i > 0 && text_.at(words_[i - 1].start).isDigit()) ||
                isOneOf(wordAfter(m.last), {u"gallon", u"gallons", u"dollars", u"dollar", u"cents", u"pints",
                                            u"pint", u"cups", u"size", u"sizes", u"english", u"spelling",
                                            u"units", u"customary", u"keyboard", u"format"});
            return single && (f & L::Acronym) && anyLower_ && !afterNumber ? Strength::Strong
                                                                           : Strength::None;
        }
        if (w.shape == Shape::Lower) {
            for (qsizetype k = i; k <= m.last; ++k)
                if (words_[k].shape != Shape::Lower)
                    return Strength::None;
            // "june or september": a month, unless someone is addressed by it.
            if (single && (f & L::Calendar))
                return addressedBefore(i) == Address::Strong ? Strength::Strong : Strength::None;
            // "my husband dev wants to go": a product's name after a relative, doing something.
            if (product)
                return w.atBefore || (namesAKin(wordBefore(i)) && doesSomething(m.last, false))
                           ? Strength::Strong
                           : Strength::None;
            // Lower case says little, except after a word that addresses someone: any given name after
            // "ask" or "@"; after "my son" or "to" one that is no word of the text's language (or, after
            // a relative, one that does something: "my son ben won't eat").
            const std::uint32_t wordHere =
                commonHere() | L::CommonEn | (language_ == Language::English ? L::RareEn : 0u);
            const bool word = f & (single ? wordHere : (commonHere() | L::CommonEn));
            // "to skip the greeting": a verb; "call tomorrow": a day.
            const bool verb = (wordBefore(i) == u"to" && isDeterminer(wordAfter(i))) ||
                              isOneOf(key(i), {u"tomorrow", u"today", u"tonight"});
            if ((f & L::Given) && !(f & L::AnyLanguageWord) && !isDeterminer(key(i)) &&
                !isFunctionWord(key(i)) && !verb) {
                Address address = addressedBefore(i);
                // "de alta", "von oben": "of" before a small word makes it a noun's.
                if (address == Address::Weak && isOneOf(wordBefore(i), {u"de", u"du", u"di", u"del", u"von"}))
                    address = Address::None;
                if (w.atBefore || address == Address::Strong)
                    return Strength::Strong;
                if (address == Address::Kin && (!word || doesSomething(m.last, false)))
                    return Strength::Strong;
                // "a poem for nneka, she loves ...", "correo para nahuel": a rarer name where the
                // sentence speaks of a person or sends them something.
                const bool everyday = f & (commonHere() | L::CommonEn);
                if (address == Address::Weak &&
                    ((!word && ((f & L::Frequent) || sendsSomething(i))) || (!everyday && mentionsSomeone())))
                    return Strength::Strong;
                // "hazel says two of the poles are bent"
                if (language_ == Language::English && (w.opensLine || w.opensSentence) && m.last == i &&
                    doesSomething(m.last, true))
                    return Strength::Strong;
                // "max, can u grab oat milk", "mark can you send me the minutes"
                if (language_ == Language::English && (f & L::Frequent) && (w.opensLine || w.opensSentence) &&
                    i + 2 < static_cast<qsizetype>(words_.size()) && words_[i + 1].joined &&
                    isOneOf(key(i + 1), {u"can", u"could", u"would", u"will"}) &&
                    isOneOf(key(i + 2), {u"you", u"u"}))
                    return Strength::Strong;
                if (language_ == Language::English && (f & L::Frequent) && addressesTheReader(i, m) &&
                    isOneOf(key(i + 1),
                            {u"can", u"could", u"please", u"pls", u"would", u"will", u"do", u"are"}))
                    return Strength::Strong;
                if (language_ == Language::English && !word) {
                    // "hiroshi's question"
                    if (single && w.possessive())
                        return Strength::Strong;
                    // "minjun kwon from my korean class asked"
                    const qsizetype end =
                        i + 1 < static_cast<qsizetype>(words_.size()) && words_[i + 1].joined &&
                                words_[i + 1].shape == Shape::Lower &&
                                (words_[i + 1].flags & L::Surname || isUnknown(words_[i + 1]))
                            ? i + 1
                            : m.last;
                    if (ofATeam(end) || doesSomething(end, true))
                        return Strength::Strong;
                }
            }
            // "my boss kowalczyk": a surname that is no word, after a relative or a colleague.
            if (single && (f & L::Surname) &&
                !(f & (L::Given | L::AnyWord | L::AnyLanguageWord | L::NotName | L::Place)) && w.joined &&
                (namesAKin(wordBefore(i)) || addressedBefore(i) == Address::Strong))
                return Strength::Strong;
            // "la tarifa", "the reading": after an article it is a noun.
            if (isDeterminer(wordBefore(i)) && !words_[i - 1].grave &&
                (language_ == Language::English || wordBefore(i) != u"a"))
                return Strength::None;
            // "nach sylt", "around puglia", "à etretat": a place after a word of going or being there.
            if ((f & L::Place) && !(f & wordHere) && !isFunctionWord(key(i)) && towardsAPlace(i))
                return Strength::Strong;
            // Elsewhere only a name that is no word of any language counts, and only where the text
            // would not have written a name capitalised (English, or a text in lower case); our lists of
            // other languages' words are too small to tell their towns from their words ("dura").
            if (language_ != Language::English && (!allLower_ || (f & L::Place)))
                return Strength::None;
            const bool place = f & (L::Country | L::City);
            // ("two lattes a day": a town's name that is also a word of the larger lists)
            const bool anyWord = f & (place && !(f & L::RareEn) || !single ? L::AnyCommon : L::AnyWord);
            return ((f & L::Frequent) || place) && !anyWord && (m.last > i || w.bareLength >= 3)
                       ? Strength::Strong
                       : Strength::None;
        }
        // "KwaZulu-Natal", "DeKalb": a place of the lists spelt with a capital inside.
        if (w.shape == Shape::Other && single && (f & L::Place) && !(f & L::Acronym) && looksMixedCase(w))
            return Strength::Strong;
        if (w.shape != Shape::Capitalised)
            return Strength::None; // initials, numbers, product spellings
        // German writes nouns capitalised: one after an article or a number ("in der Kita", "180 Grad")
        // is a noun, unless it names a country or a region.
        // Also after an article and an adjective ("das günstige Gerät"), and a region that is also a
        // German noun ("Der Zug hatte Verspätung").
        const bool germanArticleBefore =
            i > 0 && (isGermanArticle(key(i - 1)) ||
                      (i > 1 && words_[i - 1].shape == Shape::Lower && words_[i - 1].joined &&
                       !words_[i - 1].opensSentence && isGermanArticle(key(i - 2))));
        if (language_ == Language::German && single &&
            (!(f & (L::Country | L::Region)) || ((f & L::NounDe) && !(f & L::Country))) && i > 0 &&
            !words_[i].opensSentence && (germanArticleBefore || text_.at(words_[i - 1].start).isDigit()))
            return Strength::None;
        // "Klasse 6", "Kapitel 3": a German noun before its number.
        if (language_ == Language::German && single && !(f & (L::Country | L::Region)) &&
            i + 1 < static_cast<qsizetype>(words_.size()) && words_[i + 1].joined &&
            text_.at(words_[i + 1].start).isDigit())
            return Strength::None;
        // A month that is also a given name ("June needs ... her new hires").
        if (single && (f & L::Calendar)) {
            const bool person = addressedBefore(i) == Address::Strong ||
                                ((f & L::Given) && mentionsSomeone() && !isDeterminer(wordBefore(i)) &&
                                 doesSomething(m.last, false));
            return person ? Strength::Strong : Strength::Weak;
        }
        // "my Arduino", "a Pavlova", "the Mercedes Sprinter": after "a" or "my" a given name, and after
        // "a" a surname, is a thing's; after "the" only before a model's name ("the Shannon" is a river).
        // Not before a surname ("a John Smith") or where it is a family's ("a Jones family reunion").
        static const WordSet articles{u"a",     u"an",   u"un",    u"une",    u"una",   u"ein", u"eine",
                                      u"einen", u"my",   u"your",  u"our",    u"their", u"mon", u"ma",
                                      u"mi",    u"mein", u"meine", u"meinen", u"the"};
        if (single && !(f & (L::Place | L::Title)) && !w.possessive() && !w.opensSentence &&
            (articles.contains(wordBefore(i)) || isOfAThing(wordBefore(i))) &&
            addressedBefore(i) == Address::None && !(language_ == Language::German && (f & L::AnyCommon))) {
            std::u16string_view before = wordBefore(i);
            if (isOfAThing(before))
                before = wordBefore(i, 2);
            const auto n = static_cast<qsizetype>(words_.size());
            const bool capitalisedNext = i + 1 < n && words_[i + 1].joined && !words_[i + 1].opensSentence &&
                                         words_[i + 1].shape != Shape::Lower;
            const bool named =
                capitalisedNext && (words_[i + 1].flags & L::Person) && !(words_[i + 1].flags & L::NotName);
            const bool article =
                isOneOf(before, {u"a", u"an", u"un", u"une", u"una", u"ein", u"eine", u"einen"}) ||
                ((f & L::Given) && (isOneOf(before, {u"my", u"your", u"our", u"their", u"mon", u"ma", u"mi",
                                                     u"mein", u"meine", u"meinen"}) ||
                                    (before == u"the" && capitalisedNext)));
            if (article && !named &&
                !isOneOf(wordAfter(i), {u"family", u"family's", u"families", u"household", u"twins", u"kids",
                                        u"wedding", u"house"}))
                return Strength::None;
        }
        // "bei Otto bestellt": a shop where one orders or buys.
        if (single && language_ == Language::German && wordBefore(i) == u"bei") {
            for (qsizetype ahead = 1; ahead <= 5; ++ahead)
                if (isOneOf(wordAfter(m.last, ahead), {u"bestellt", u"bestellen", u"bestelle", u"gekauft",
                                                       u"kaufen", u"kaufe", u"einkaufen", u"bestellte"}))
                    return Strength::None;
        }
        // "ensalada César", "crêpes Suzette", "pizza Margherita": a dish named after someone.
        static const WordSet dishes{u"ensalada", u"salade",   u"pizza",  u"crepes", u"eggs",      u"beef",
                                    u"poulet",   u"pollo",    u"tarte",  u"pasta",  u"spaghetti", u"peach",
                                    u"peche",    u"cocktail", u"coctel", u"sauce",  u"salsa"};
        if (single && dishes.contains(wordBefore(i)) && addressedBefore(i) == Address::None)
            return Strength::None;
        // "Cody vs Copilot", "Mollie or Stripe": a given name weighed against a product is one too.
        if (single && !(f & L::Place) && weighedAgainstAProduct(i) && addressedBefore(i) == Address::None)
            return Strength::None;
        // "Problema, Solución, Mercado, Métricas": an everyday word among a list of everyday words.
        if (single && (f & (L::CommonEn | commonHere())) && (!(f & L::Place) || (f & L::NounDe)) &&
            !w.opensSentence &&
            (plainListWord(i - 1, w.commaBefore) ||
             plainListWord(i + 1,
                           i + 1 < static_cast<qsizetype>(words_.size()) && words_[i + 1].commaBefore)))
            return Strength::None;
        if (product) {
            // "ask Hugo", "my neighbour Luigi", "Siri from HR", "Hugo's flight ... pick him up".
            const Address address = addressedBefore(i);
            const bool person = address == Address::Strong || address == Address::Kin ||
                                addressesTheReader(i, m) || ofATeam(m.last) ||
                                (w.possessive() && mentionsSomeone()) || twoDoSomething(m.last, true) ||
                                joinsAPerson(i) || pronounFollows(m.last) || isOfAnAge(m.last) ||
                                (!isDeterminer(wordBefore(i)) &&
                                 (doesSomething(m.last, !mentionsSomeone()) || wishesLikeAPerson(m.last)));
            return person ? Strength::Strong : Strength::Weak;
        }
        if (f & L::Place) {
            if ((f & L::Given) && w.opensSentence && personContext(i, m, false))
                return Strength::Strong;
            // "Mach mir ...", "Hol mich ab": a verb telling someone to do something.
            if (single && w.opensSentence && !(f & (L::Country | L::Region)) &&
                isOneOf(wordAfter(i), {u"mir",   u"mich",  u"uns", u"dir",    u"euch",  u"moi",  u"nous",
                                       u"aus",   u"das",   u"den", u"die",    u"es",    u"ein",  u"eine",
                                       u"einen", u"bitte", u"mal", u"daraus", u"draus", u"davon"}))
                return Strength::None;
            if (w.opensSentence && !(f & L::Country) && (f & commonHere()))
                return Strength::Weak;
            return Strength::Strong;
        }
        // A person's name that is also an everyday word, or a rare given name, is one only where the
        // words around it speak of a person. So is a single surname in a German text (German writes
        // every noun capitalised), and a German noun only by a verb of speech.
        const bool german = language_ == Language::German;
        const bool germanNoun = german && (f & (L::CommonDe | L::NounDe));
        // An opener before an article is a verb: "Crea el sitio", "Mark the tasks".
        const bool verbFirst = w.opensSentence && isDeterminer(wordAfter(m.last));
        const bool rare = single && !(f & (L::Frequent | L::Surname));
        const bool germanSurname = german && single && !(f & L::Given);
        const bool everyday = germanNoun || verbFirst || rare || germanSurname ||
                              (w.opensSentence && (f & commonHere())) ||
                              (single && (f & (L::CommonEn | commonHere())));
        if (!everyday)
            return Strength::Strong;
        // French and Spanish write no noun capitalised: a given name mid-sentence there is one ("para que
        // Itziar revise").
        if (rare && !w.opensSentence && !isDeterminer(wordBefore(i)) &&
            (language_ == Language::French || language_ == Language::Spanish ||
             language_ == Language::Italian) &&
            !(f & (commonHere() | L::CommonEn)))
            return Strength::Strong;
        // A rare name after "mit" or "with" alone is as likely a thing ("mit Login und Formularen").
        if (rare && addressedBefore(i) == Address::Weak && !sendsSomething(i) && !mentionsSomeone() &&
            !doesSomething(m.last, false) && !ofATeam(m.last) && !joinsAPerson(i) && !w.possessive() &&
            !kinFollows(m.last))
            return Strength::Weak;
        // A German noun after "mit" or "für" alone is a thing ("mit Hang").
        if (germanNoun && addressedBefore(i) == Address::Weak && !sendsSomething(i) && !mentionsSomeone())
            return Strength::Weak;
        return personContext(i, m, germanNoun && !w.opensSentence) ? Strength::Strong : Strength::Weak;
    }

    // Grows a name from its first match over the name words that follow it, and adds it to `tokens`
    // when it is a name. Returns the index of the first word after it.
    qsizetype emitRun(qsizetype first, Match m, Strength strength, bool titled,
                      std::vector<NameTagger::Token>& tokens) {
        const auto n = static_cast<qsizetype>(words_.size());
        const bool lower = words_[first].shape == Shape::Lower;
        bool strong = strength == Strength::Strong;
        int nameWords = (m.flags & (L::Person | L::Place)) ? 1 : 0;
        bool person = titled || (m.flags & L::Person);
        bool placeOnly = !titled && !(m.flags & L::Person);
        bool country = m.flags & (L::Country | L::City);
        bool surname = false; // a surname (listed or not) follows a given name: "Will Smith", "Dawn Ashworth"
        bool unlistedOnly = true; // every surname that followed is one the lists lack
        bool unknownOnly = true;  // ... and no everyday word either ("Cliff Mbeki", not "Rose Quartz")
        // A product's name goes on with its model ("Nike Pegasus"), not with a name.
        const bool productFirst = (m.flags & L::NotName) && !titled;
        qsizetype last = m.last;
        qsizetype k = last + 1;
        while (k < n && words_[k].joined && !words_[k].opensSentence) {
            const Word& w = words_[k];
            if (lower) {
                const Match next = longestMatch(k);
                if (classify(k, next) != Strength::Strong || (next.flags & L::NotName))
                    break;
                last = next.last;
                k = next.last + 1;
                ++nameWords;
                person = person || (next.flags & L::Person);
                placeOnly = placeOnly && !(next.flags & L::Person);
                continue;
            }
            // "Ludwig van Beethoven", "Ada K. Lovelace": particles and initials inside a person's name.
            if (person && k + 1 < n && words_[k + 1].joined && words_[k + 1].shape == Shape::Capitalised &&
                ((w.shape == Shape::Lower && isParticle(key(w))) || w.shape == Shape::Other)) {
                ++k;
                continue;
            }
            if (w.shape != Shape::Capitalised)
                break;
            const Match next = longestMatch(k);
            const std::uint32_t nextFlags = namedBy(k, next);
            if ((nextFlags & L::NotName) && !(nextFlags & L::Given))
                break;
            if (nextFlags & (L::Person | L::Place)) {
                ++nameWords;
                const bool weak = (nextFlags & L::Calendar && next.last == k) ||
                                  (language_ == Language::German && (nextFlags & (L::CommonDe | L::NounDe)) &&
                                   !(nextFlags & L::Place)) ||
                                  (nextFlags & L::NotName) ||
                                  (next.last == k && (nextFlags & (L::CommonEn | commonHere())));
                strong = strong || (!weak && !productFirst);
                if ((m.flags & L::Given) && (nextFlags & L::Surname)) {
                    surname = true;
                    unlistedOnly = false;
                }
                person = person || (nextFlags & L::Person);
                placeOnly = placeOnly && !(nextFlags & L::Person);
                last = next.last;
                k = next.last + 1;
                continue;
            }
            // A surname the lists do not hold, after a given name or a title: "Priya Raghunathan".
            if ((titled || (m.flags & L::Given)) && !(next.flags & L::Entry) && looksLikeAName(w)) {
                surname = surname || (m.flags & L::Given);
                unknownOnly = unknownOnly && isUnknown(w);
                ++nameWords;
                last = k++;
                continue;
            }
            break;
        }
        // Everyday words in a row ("Bay Bridge", "Mark Down") are a name when one of them is no
        // everyday word, or when a given name is followed by a surname: one of the lists, or one they
        // lack where the words around speak of a person ("Dawn Ashworth asked").
        const bool unknownSurname = unknownOnly && (!productFirst || (m.flags & L::Given)) &&
                                    last == first + 1 && language_ != Language::German;
        const bool surnameCounts =
            surname && (!unlistedOnly || unknownSurname || addressedBefore(first) != Address::None ||
                        doesSomething(last, false));
        const bool isName = titled || strong || (nameWords >= 2 && person && surnameCounts);
        if (!isName)
            return m.last + 1;
        const Word& end = words_[last];
        const qsizetype stop = end.end - static_cast<qsizetype>(end.keyLength - end.bareLength);
        NameTagger::Tag tag = NameTagger::Tag::PersonalName;
        const bool addressedPerson = (m.flags & L::Given) && addressedBefore(first) == Address::Strong;
        if (placeOnly || (last == m.last && first == m.last && country && !titled && !addressedPerson))
            tag = NameTagger::Tag::PlaceName;
        if (titled)
            tag = NameTagger::Tag::PersonalName;
        tokens.push_back({words_[first].start, stop - words_[first].start, tag});
        if (tag == NameTagger::Tag::PersonalName)
            lastPerson_ = last;
        return last + 1;
    }

    const NameLexicon& lex_;
    const QString& text_;
    const std::uint8_t* kinds_ = NameLexicon::charKinds();
    std::vector<Word> words_;
    std::u16string folded_;
    std::u16string phrase_;
    Language language_ = Language::English;
    bool anyLower_ = false; // a small letter anywhere: a word in capitals is no shouting
    bool allLower_ = true;  // no word written with a capital
    // Read the first time they are asked (few texts need them).
    mutable std::optional<bool> mentionsSomeone_; // "she", "he", "her", "his": the text speaks of a person
    mutable std::optional<bool> travels_;         // a word of a trip, a stay or a home
    qsizetype lastPerson_ = -2;
};

bool onGuiThread() {
    return QCoreApplication::instance() && isMainThread();
}

} // namespace

LexiconNameTagger::LexiconNameTagger() : LexiconNameTagger(Loader(&NameLexicon::loadBuiltIn)) {}

LexiconNameTagger::LexiconNameTagger(Loader load) {
    std::promise<Load> promise;
    loaded_ = promise.get_future().share();
    loader_ = std::thread([promise = std::move(promise), load = std::move(load)]() mutable {
        try {
            std::shared_ptr<const NameLexicon> lexicon = load();
            std::string failure = lexicon ? std::string() : std::string("no name data was given");
            promise.set_value({std::move(lexicon), std::move(failure)});
        } catch (const std::exception& e) {
            promise.set_value({nullptr, e.what()});
        }
    });
}

LexiconNameTagger::LexiconNameTagger(std::shared_ptr<const NameLexicon> lexicon) {
    std::promise<Load> promise;
    std::string failure = lexicon ? std::string() : std::string("no name data was given");
    promise.set_value({std::move(lexicon), std::move(failure)});
    loaded_ = promise.get_future().share();
}

LexiconNameTagger::~LexiconNameTagger() {
    if (loader_.joinable())
        loader_.join();
}

std::shared_ptr<const NameLexicon> LexiconNameTagger::lexicon() const {
    return loaded_.get().lexicon;
}

std::string LexiconNameTagger::loadFailure() const {
    return loaded_.get().failure;
}

std::vector<NameTagger::Token> LexiconNameTagger::nameTags(const QString& text) const {
    const bool ready = loaded_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    const NameLexicon* lexicon = ready || !onGuiThread() ? loaded_.get().lexicon.get() : nullptr;
    if (!lexicon) {
        // Without its data the tagger cannot tell a name from a word: it holds the whole text back.
        if (text.isEmpty())
            return {};
        return {Token{0, text.size(), Tag::PersonalName}};
    }
    return tag(*lexicon, text);
}

std::vector<NameTagger::Token> LexiconNameTagger::tag(const NameLexicon& lexicon, const QString& text) {
    return Tagging(lexicon, text).run();
}
