#include "LexiconNameTagger.h"

#include "Platform/foundation/MainThread.h"

#include <QCoreApplication>

#include <array>
#include <exception>

namespace {

using L = NameLexicon;

enum class Shape : std::uint8_t { Capitalised, Lower, Capitals, Other };
enum class Language : std::uint8_t { English, German, French, Spanish, Italian };

struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
    std::uint32_t keyStart = 0;  // in the folded buffer
    std::uint32_t keyLength = 0;
    std::uint32_t bareLength = 0; // without a possessive "'s" or "'"
    std::uint32_t flags = 0;      // of the word alone
    Shape shape = Shape::Other;
    bool joined = false;        // only spaces, or a full stop and spaces, since the previous word
    bool opensSentence = false;
};

struct Match {
    qsizetype last = 0; // index of its last word
    std::uint32_t flags = 0;
};

enum class Strength { None, Weak, Strong };

bool isParticle(std::u16string_view w) {
    static constexpr std::u16string_view particles[] = {u"van", u"von", u"de", u"da", u"di", u"du", u"del",
                                                        u"della", u"der", u"den", u"le", u"la", u"bin", u"ibn",
                                                        u"al", u"el", u"ter", u"ten", u"dos", u"das", u"do"};
    for (std::u16string_view p : particles)
        if (w == p)
            return true;
    return false;
}

class Tagging {
public:
    Tagging(const NameLexicon& lexicon, const QString& text) : lex_(lexicon), text_(text) {}

    std::vector<NameTagger::Token> run() {
        splitWords();
        language_ = detectLanguage();
        std::vector<NameTagger::Token> tokens;
        const auto n = static_cast<qsizetype>(words_.size());
        for (qsizetype i = 0; i < n;) {
            const Match m = longestMatch(i);
            if (m.flags & L::NotName) {
                i = m.last + 1;
                continue;
            }
            if (const qsizetype named = nameAfterTitle(i, m); named >= 0) {
                i = emitRun(named, Match{named, words_[named].flags}, Strength::Strong, true, tokens);
                continue;
            }
            const Strength strength = classify(i, m);
            if (strength == Strength::None) {
                i = m.last + 1;
                continue;
            }
            i = emitRun(i, m, strength, false, tokens);
        }
        return tokens;
    }

private:
    std::u16string_view key(const Word& w) const { return std::u16string_view(folded_).substr(w.keyStart, w.keyLength); }
    std::u16string_view bareKey(const Word& w) const {
        return std::u16string_view(folded_).substr(w.keyStart, w.bareLength);
    }

    void splitWords() {
        const char16_t* s = reinterpret_cast<const char16_t*>(text_.utf16());
        words_.reserve(static_cast<std::size_t>(text_.size() / 5 + 1));
        folded_.reserve(static_cast<std::size_t>(text_.size()));
        qsizetype previousEnd = 0;
        NameLexicon::forEachWord(text_, [&](qsizetype start, qsizetype end) {
            Word w;
            w.start = start;
            w.end = end;
            w.keyStart = static_cast<std::uint32_t>(folded_.size());
            NameLexicon::fold(QStringView(text_).sliced(start, end - start), folded_);
            w.keyLength = static_cast<std::uint32_t>(folded_.size()) - w.keyStart;
            w.bareLength = w.keyLength;
            const std::u16string_view k = key(w);
            if (k.size() > 3 && k.substr(k.size() - 2) == u"'s")
                w.bareLength -= 2;

            bool lower = false;
            int letters = 0;
            for (qsizetype c = start; c < end; ++c) {
                lower = lower || NameLexicon::isLower(s[c]);
                letters += NameLexicon::isUpper(s[c]) || NameLexicon::isLower(s[c]);
            }
            if (NameLexicon::isUpper(s[start]))
                w.shape = lower ? Shape::Capitalised : letters >= 2 ? Shape::Capitals : Shape::Other;
            else if (NameLexicon::isLower(s[start]))
                w.shape = Shape::Lower;

            w.flags = lex_.flags(k);
            if (!(w.flags & L::Entry) && w.bareLength < w.keyLength)
                w.flags = lex_.flags(bareKey(w));
            if (!(w.flags & L::Entry))
                w.flags |= hyphenatedName(k);

            // The gap before the word: does it end a sentence, does it keep a name going?
            bool ends = words_.empty(), newline = false, other = false;
            int dots = 0;
            for (qsizetype c = previousEnd; c < start; ++c) {
                const char16_t g = s[c];
                if (g == u' ' || g == u'\t' || g == u'\u00a0')
                    continue;
                if (g == u'\n' || g == u'\r' || g == u'\u2029' || g == u'\u2028')
                    newline = true;
                else if (g == u'.')
                    ++dots;
                else
                    other = true;
                if (g == u'.' || g == u'!' || g == u'?' || g == u':' || g == u';' || g == u'\u2022' ||
                    g == u'\u2026')
                    ends = true;
            }
            w.joined = !words_.empty() && !newline && !other && dots <= 1;
            // "Dr. Patel", "J. Smith": a full stop after a title or an initial ends no sentence.
            const bool abbreviation = !words_.empty() && dots == 1 && !other && !newline &&
                                      (words_.back().shape == Shape::Other || (words_.back().flags & L::Title));
            w.opensSentence = newline || (ends && !abbreviation);
            previousEnd = end;
            words_.push_back(w);
        });
    }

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
        return parts >= 2 && person ? (person | L::Entry) : 0;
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
        case Language::German: return L::CommonDe | L::NounDe;
        case Language::French: return L::CommonFr;
        case Language::Spanish: return L::CommonEs;
        case Language::Italian: return L::CommonIt;
        case Language::English: break;
        }
        return L::CommonEn;
    }

    // The longest name of the lexicon that starts at word i.
    Match longestMatch(qsizetype i) {
        Match best{i, words_[i].flags & L::Entry ? words_[i].flags : 0};
        if (!(lex_.flags(key(words_[i])) & L::Prefix))
            return best;
        phrase_.assign(key(words_[i]));
        const auto n = static_cast<qsizetype>(words_.size());
        for (qsizetype k = i + 1; k < n && k < i + 8 && words_[k].joined; ++k) {
            phrase_ += u' ';
            const std::size_t before = phrase_.size();
            phrase_ += key(words_[k]);
            const std::uint32_t f = lex_.flags(phrase_);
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

    // After a title ("Dr.", "Ms", "Frau"), the index of the capitalised word it names; -1 if none.
    qsizetype nameAfterTitle(qsizetype i, const Match& m) const {
        if (m.last != i || !(m.flags & L::Title) || words_[i].shape != Shape::Capitalised)
            return -1;
        const auto n = static_cast<qsizetype>(words_.size());
        qsizetype k = i + 1;
        while (k < n && words_[k].joined && (words_[k].flags & L::Title) && words_[k].shape == Shape::Capitalised)
            ++k; // "Prof. Dr. Weber"
        if (k >= n || !words_[k].joined || words_[k].shape != Shape::Capitalised || (words_[k].flags & L::NotName))
            return -1;
        return k;
    }

    Strength classify(qsizetype i, const Match& m) const {
        const std::uint32_t f = m.flags;
        if (!(f & (L::Person | L::Place)))
            return Strength::None;
        const Word& w = words_[i];
        if (w.shape == Shape::Lower) {
            // Lower case says little: only a name that is no everyday word of any language counts.
            for (qsizetype k = i; k <= m.last; ++k)
                if (words_[k].shape != Shape::Lower)
                    return Strength::None;
            const bool person = f & (L::Person | L::Country | L::City);
            return person && !(f & L::AnyCommon) && (m.last > i || w.bareLength >= 3) ? Strength::Strong
                                                                                       : Strength::None;
        }
        if (w.shape != Shape::Capitalised)
            return Strength::None; // acronyms, initials, numbers
        const bool single = m.last == i;
        if (single && (f & L::Calendar))
            return Strength::Weak;
        if (language_ == Language::German && (f & (L::CommonDe | L::NounDe)) && !(f & L::Place))
            return Strength::Weak;
        if (w.opensSentence && !(f & L::Country) && (f & commonHere()))
            return Strength::Weak;
        return Strength::Strong;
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
            if (next.flags & L::NotName)
                break;
            if (next.flags & (L::Person | L::Place)) {
                ++nameWords;
                const bool weak = (next.flags & L::Calendar && next.last == k) ||
                                  (language_ == Language::German && (next.flags & (L::CommonDe | L::NounDe)) &&
                                   !(next.flags & L::Place));
                strong = strong || !weak;
                person = person || (next.flags & L::Person);
                placeOnly = placeOnly && !(next.flags & L::Person);
                last = next.last;
                k = next.last + 1;
                continue;
            }
            // A surname the lists do not hold, after a given name or a title: "Priya Raghunathan".
            if ((titled || (m.flags & L::Given)) && !(next.flags & L::Entry)) {
                last = k++;
                continue;
            }
            break;
        }
        const bool isName = titled || strong || (nameWords >= 2 && person);
        if (!isName)
            return m.last + 1;
        const Word& end = words_[last];
        const qsizetype stop = end.end - static_cast<qsizetype>(end.keyLength - end.bareLength);
        NameTagger::Tag tag = NameTagger::Tag::PersonalName;
        if (placeOnly || (last == m.last && first == m.last && country && !titled))
            tag = NameTagger::Tag::PlaceName;
        if (titled)
            tag = NameTagger::Tag::PersonalName;
        tokens.push_back({words_[first].start, stop - words_[first].start, tag});
        return last + 1;
    }

    const NameLexicon& lex_;
    const QString& text_;
    std::vector<Word> words_;
    std::u16string folded_;
    std::u16string phrase_;
    Language language_ = Language::English;
};

bool onGuiThread() { return QCoreApplication::instance() && isMainThread(); }

} // namespace

LexiconNameTagger::LexiconNameTagger() {
    std::promise<Load> promise;
    loaded_ = promise.get_future().share();
    loader_ = std::thread([promise = std::move(promise)]() mutable {
        try {
            promise.set_value({NameLexicon::loadBuiltIn(), {}});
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

std::shared_ptr<const NameLexicon> LexiconNameTagger::lexicon() const { return loaded_.get().lexicon; }

std::string LexiconNameTagger::loadFailure() const { return loaded_.get().failure; }

std::vector<NameTagger::Token> LexiconNameTagger::nameTags(const QString& text) const {
    const bool ready = loaded_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!ready && onGuiThread())
        return fallback_.nameTags(text);
    const std::shared_ptr<const NameLexicon>& lexicon = loaded_.get().lexicon;
    if (!lexicon)
        return fallback_.nameTags(text);
    return tag(*lexicon, text);
}

std::vector<NameTagger::Token> LexiconNameTagger::tag(const NameLexicon& lexicon, const QString& text) {
    return Tagging(lexicon, text).run();
}
