#include "NameLexicon.h"

#include <algorithm>

#include <QFile>
#include <QLocale>

#include <array>
#include <stdexcept>

namespace {

// Per UTF-16 unit: its folded form (0: dropped, a combining mark) and whether it is a word character,
// an upper-case or a lower-case letter. Built once; the tagger reads it for every character.
struct CharTables {
    enum : std::uint8_t { Word = 1, Upper = 2, Lower = 4 };
    std::array<char16_t, 0x10000> folded{};
    std::array<std::uint8_t, 0x10000> kind{};

    CharTables() {
        for (char32_t u = 0; u < 0x10000; ++u) {
            const auto c = static_cast<char16_t>(u);
            if (QChar::isSurrogate(u)) {
                folded[u] = c;
                continue;
            }
            const QChar ch(c);
            std::uint8_t k = 0;
            if (ch.isLetterOrNumber() || ch.isMark())
                k |= Word;
            if (ch.isUpper() || ch.isTitleCase())
                k |= Upper;
            if (ch.isLower())
                k |= Lower;
            kind[u] = k;
            if (ch.isMark()) {
                folded[u] = 0;
                continue;
            }
            // The base letter of a canonical decomposition ("é" -> "e"), then case folding.
            char16_t base = c;
            for (int depth = 0; depth < 4 && QChar(base).decompositionTag() == QChar::Canonical; ++depth)
                base = QChar(base).decomposition().at(0).unicode();
            folded[u] = QChar(base).toCaseFolded().unicode();
        }
        // Letters without a decomposition that writers often leave off.
        const std::pair<char16_t, char16_t> plain[] = {
            {u'ø', u'o'}, {u'Ø', u'o'},       {u'ł', u'l'},      {u'Ł', u'l'},
            {u'đ', u'd'}, {u'Đ', u'd'},       {u'ı', u'i'},      {u'ħ', u'h'},
            {u'Ħ', u'h'}, {u'\u2019', u'\''}, {u'\u2010', u'-'}, {u'\u2011', u'-'},
        };
        for (const auto& [from, to] : plain)
            folded[from] = to;
    }
};

const CharTables& tables() {
    static const CharTables t;
    return t;
}

std::uint32_t hashKey(std::u16string_view key) {
    std::uint32_t h = 2166136261u;
    for (char16_t c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::uint32_t flagOf(char letter) {
    switch (letter) {
    case 'G':
        return NameLexicon::Given;
    case 'S':
        return NameLexicon::Surname;
    case 'C':
        return NameLexicon::Country;
    case 'R':
        return NameLexicon::Region;
    case 'T':
        return NameLexicon::City;
    case 'P':
        return NameLexicon::Title;
    case 'X':
        return NameLexicon::NotName;
    case 'A':
        return NameLexicon::Acronym;
    case 'F':
        return NameLexicon::Frequent;
    case 'w':
        return NameLexicon::RareEn;
    case 'e':
        return NameLexicon::CommonEn;
    case 'd':
        return NameLexicon::CommonDe;
    case 'n':
        return NameLexicon::NounDe;
    case 'f':
        return NameLexicon::CommonFr;
    case 's':
        return NameLexicon::CommonEs;
    case 'i':
        return NameLexicon::CommonIt;
    default:
        return 0;
    }
}

// Frequent short words of each language, which tell what language a prompt is written in. Words two
// languages share ("in", "a", "was", "die") are left out of all but the one they mostly belong to.
struct LanguageWords {
    NameLexicon::Flag flag;
    const char16_t* words;
};
const LanguageWords languageWords[] = {
    {NameLexicon::WordEn, u"the and is are of to for with on that this it you my what how why please can be "
                          u"from about write explain should would could does which their there"},
    {NameLexicon::WordDe,
     u"der die das und ist nicht ein eine einen einem einer mit für auf dem den des zu von "
     u"ich wir sie es im bitte wie warum kannst können mir mich dass oder aber auch noch "
     u"nur wird werden sind haben bei nach aus über zum zur diese dieser dieses sehr schreib "
     u"schreibe erkläre gib schick schicke frag sag hallo danke kannst mach mich uns heute wegen "
     u"zusammen soll muss"},
    {NameLexicon::WordFr,
     u"le la les et est une des du pour avec dans qui que ce cette je tu nous vous il elle "
     u"pas sur au aux mon ma mes écris explique peux comment pourquoi envoie merci bonjour fais "
     u"donne moi mais très sans chez quand parce où aussi peut faut veux voudrais fait c'est j'ai "
     u"quelle quelles quel quels lequel laquelle"},
    {NameLexicon::WordEs,
     u"el los las y es una del para con por que en como este esta yo tú nosotros usted "
     u"mi mis su sus escribe explica puedes cómo por qué pero más envía envia manda dile hola "
     u"me gracias hazme dame quiero necesito puedo tengo muy cuando donde porque sin al ya hay qué "
     u"ayúdame ayudame cuánto cuanto puede hace también algo nuestro nuestra"},
    {NameLexicon::WordIt,
     u"il lo gli e è una di della del per con che non sono questo questa io tu noi voi mio "
     u"mia scrivi spiega puoi come perché ma più"},
};

} // namespace

const std::uint8_t* NameLexicon::charKinds() {
    static_assert(CharTables::Word == WordKind && CharTables::Upper == UpperKind &&
                  CharTables::Lower == LowerKind);
    return tables().kind.data();
}

void NameLexicon::fold(QStringView word, std::u16string& out) {
    const CharTables& t = tables();
    for (QChar qc : word) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'ß':
        case u'ẞ':
            out += u"ss";
            continue;
        case u'æ':
        case u'Æ':
            out += u"ae";
            continue;
        case u'œ':
        case u'Œ':
            out += u"oe";
            continue;
        default:
            break;
        }
        if (const char16_t f = t.folded[c])
            out += f;
    }
}

std::shared_ptr<const NameLexicon> NameLexicon::loadBuiltIn() {
    QFile file(QStringLiteral(":/tagging/names.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the name data is not compiled in");
    return fromText(file.readAll());
}

std::shared_ptr<const NameLexicon> NameLexicon::fromText(const QByteArray& utf8) {
    auto lexicon = std::make_shared<NameLexicon>();
    // Sized for every line at once, so the table is never rebuilt while it fills.
    lexicon->rehash(capacityFor(static_cast<std::size_t>(utf8.count('\n')) * 11 / 10));
    lexicon->arena_.reserve(static_cast<std::size_t>(utf8.size()) * 2 / 3);
    std::u16string key;
    std::vector<std::size_t> wordEnds;
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype end = utf8.indexOf('\n', at);
        if (end < 0)
            end = utf8.size();
        const QByteArrayView line(utf8.constData() + at, end - at);
        at = end + 1;
        const qsizetype tab = line.indexOf('\t');
        if (line.isEmpty() || line.front() == '#' || tab <= 0)
            continue;
        const QString name = QString::fromUtf8(line.sliced(tab + 1));
        // "K": an everyday word of a dictionary, no name: only whether the tagger has met it is kept.
        if (line.first(tab) == "K") {
            key.clear();
            fold(name, key);
            lexicon->everyday_.push_back(hashKey(key));
            continue;
        }
        std::uint32_t flags = 0;
        for (char letter : line.first(tab))
            flags |= flagOf(letter);
        key.clear();
        wordEnds.clear();
        forEachWord(name, [&](qsizetype start, qsizetype stop) {
            if (!key.empty())
                key += u' ';
            fold(QStringView(name).sliced(start, stop - start), key);
            wordEnds.push_back(key.size());
        });
        if (key.empty() || flags == 0)
            continue;
        lexicon->insert(key, flags | Entry);
        for (std::size_t w = 0; w + 1 < wordEnds.size(); ++w)
            lexicon->insert(std::u16string_view(key).substr(0, wordEnds[w]), Prefix);
    }
    if (lexicon->count_ == 0)
        throw std::runtime_error("the name data holds no names");

    // Months and weekdays, in the languages whose prompts the tagger reads, as the locale names them.
    for (QLocale::Language language :
         {QLocale::English, QLocale::German, QLocale::French, QLocale::Spanish, QLocale::Italian}) {
        const QLocale locale(language);
        QStringList names;
        for (int i = 1; i <= 12; ++i)
            names << locale.monthName(i, QLocale::LongFormat) << locale.standaloneMonthName(i);
        for (int i = 1; i <= 7; ++i) {
            names << locale.dayName(i, QLocale::LongFormat);
            if (language == QLocale::English)
                names << locale.dayName(i, QLocale::LongFormat) + u's'; // "on Tuesdays"
        }
        for (const QString& name : names) {
            key.clear();
            fold(name, key);
            if (const std::size_t slot = lexicon->find(key); lexicon->slots_[slot].where)
                lexicon->slots_[slot].flags |= Calendar;
            else
                lexicon->everyday_.push_back(hashKey(key)); // "Monday" is no unknown word
        }
    }
    for (const LanguageWords& language : languageWords)
        for (const QString& word : QString::fromUtf16(language.words).split(u' ', Qt::SkipEmptyParts)) {
            key.clear();
            fold(word, key);
            lexicon->insert(key, language.flag);
        }

    // Shrink to fit: the table as full as lookups stay fast, the arena exactly its length.
    lexicon->rehash(capacityFor(lexicon->count_));
    lexicon->arena_.shrink_to_fit();
    std::sort(lexicon->everyday_.begin(), lexicon->everyday_.end());
    lexicon->everyday_.erase(std::unique(lexicon->everyday_.begin(), lexicon->everyday_.end()),
                             lexicon->everyday_.end());
    lexicon->everyday_.shrink_to_fit();
    return lexicon;
}

std::size_t NameLexicon::find(std::u16string_view key) const {
    const std::uint32_t hash = hashKey(key);
    const std::uint32_t tag = hash & ~flagBits;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.where == 0)
            return i;
        if ((slot.flags & ~flagBits) == tag && slot.length() == key.size() &&
            std::u16string_view(arena_.data() + slot.offset(), slot.length()) == key)
            return i;
    }
}

std::uint32_t NameLexicon::flags(std::u16string_view key) const {
    if (key.empty() || key.size() > 0xff)
        return 0;
    return slots_[find(key)].flags & flagBits;
}

void NameLexicon::insert(std::u16string_view key, std::uint32_t flags) {
    if (key.empty() || key.size() > 0xff)
        return; // no name is that long
    if (capacityFor(count_ + 1) > slots_.size())
        rehash(slots_.size() * 2);
    Slot& slot = slots_[find(key)];
    if (slot.where == 0) {
        if (arena_.size() >= (1u << 24))
            throw std::runtime_error("the name data is too large");
        slot.where = static_cast<std::uint32_t>(arena_.size()) << 8 | static_cast<std::uint32_t>(key.size());
        slot.flags = hashKey(key) & ~flagBits;
        arena_.insert(arena_.end(), key.begin(), key.end());
        ++count_;
    }
    slot.flags |= flags & flagBits;
    // A word that is not a name wins over every list that holds it, except that a product that is
    // also a given name stays one: the tagger decides by the words around it.
    if (slot.flags & NotName)
        slot.flags &= ~(Surname | Place | Title);
}

std::size_t NameLexicon::capacityFor(std::size_t keys) {
    // At most 60 % full: a word the table does not hold (most words of a prompt) ends its probe
    // within three slots on average.
    std::size_t capacity = 1024;
    while (capacity * 3 < keys * 5)
        capacity *= 2;
    return capacity;
}

void NameLexicon::rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.where == 0)
            continue;
        const std::u16string_view key(arena_.data() + slot.offset(), slot.length());
        std::size_t i = hashKey(key) & mask;
        while (slots_[i].where != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::size_t NameLexicon::memoryBytes() const {
    return sizeof(*this) + arena_.capacity() * sizeof(char16_t) + slots_.capacity() * sizeof(Slot) +
           everyday_.capacity() * sizeof(std::uint32_t) + sizeof(CharTables);
}

bool NameLexicon::isEverydayWord(std::u16string_view foldedKey) const {
    // Hashes alone: two words share one 32-bit hash about once in forty thousand dictionaries.
    return std::binary_search(everyday_.begin(), everyday_.end(), hashKey(foldedKey));
}
