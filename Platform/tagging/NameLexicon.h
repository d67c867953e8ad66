#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The words the name tagger knows: given names, surnames, titles, countries, regions and cities,
// with what else each word is (an everyday word of a language, a German noun, a month), held as
// folded keys (lower case, no diacritics; the words of a multi-word name joined by one space) in one
// open-addressing hash table over one character arena.
class NameLexicon {
public:
    enum Flag : std::uint32_t {
        Given = 1u << 0,
        Surname = 1u << 1,
        Country = 1u << 2,
        Region = 1u << 3,
        City = 1u << 4,
        Title = 1u << 5,
        NotName = 1u << 6,  // a product, company or everyday word the name lists happen to hold; with
                            // Given, a product that is also a given name
        CommonEn = 1u << 7, // every word of it is an everyday lower-case word of that language
        CommonDe = 1u << 8,
        NounDe = 1u << 9, // a German noun: German writes it capitalised anywhere in a sentence
        CommonFr = 1u << 10,
        CommonEs = 1u << 11,
        CommonIt = 1u << 12,
        Calendar = 1u << 13, // a month or a weekday
        Entry = 1u << 14,    // a name of the data (not only the start of a longer one)
        Prefix = 1u << 15,   // the first words of a longer name
        // Short words that say which language a text is written in.
        WordEn = 1u << 16,
        WordDe = 1u << 17,
        WordFr = 1u << 18,
        WordEs = 1u << 19,
        WordIt = 1u << 20,
        Acronym = 1u << 21,  // a place written in capitals ("UK", "USA")
        RareEn = 1u << 22,   // a word of the larger English lists: in lower case, no name
        Frequent = 1u << 23, // a given name many people have, which stands for a person on its own
    };
    static constexpr std::uint32_t Person = Given | Surname;
    static constexpr std::uint32_t Place = Country | Region | City;
    static constexpr std::uint32_t AnyCommon = CommonEn | CommonDe | NounDe | CommonFr | CommonEs | CommonIt;
    static constexpr std::uint32_t AnyWord = AnyCommon | RareEn;
    static constexpr std::uint32_t AnyLanguageWord = WordEn | WordDe | WordFr | WordEs | WordIt;

    // The data compiled into the program. Throws std::runtime_error when it is missing or empty.
    static std::shared_ptr<const NameLexicon> loadBuiltIn();
    // Data in the compiled-in format: "# comment" lines, else flag letters, a tab and a name; "K", a tab
    // and a word for an everyday word that is no name.
    static std::shared_ptr<const NameLexicon> fromText(const QByteArray& utf8);

    // Flags of a folded key; 0 when the lexicon does not hold it.
    std::uint32_t flags(std::u16string_view foldedKey) const;
    // Whether a folded word is an everyday word of the dictionaries the data carries ("quartz", "sleep"),
    // which a capitalised word the name lists lack may still be.
    bool isEverydayWord(std::u16string_view foldedKey) const;
    std::size_t size() const { return count_; }
    // Bytes the loaded lexicon holds (its arena, its table and the folding tables), counted exactly.
    std::size_t memoryBytes() const;

    // Word characters and folding, shared with the tagger so both fold alike.
    // One byte per UTF-16 unit, built once: read in a loop, fetch it once and test with these.
    static const std::uint8_t* charKinds();
    static constexpr std::uint8_t WordKind = 1, UpperKind = 2, LowerKind = 4;
    static bool isWordChar(char16_t c) { return charKinds()[c] & WordKind; }
    static bool isUpper(char16_t c) { return charKinds()[c] & UpperKind; }
    static bool isLower(char16_t c) { return charKinds()[c] & LowerKind; }
    // Appends the folded form of `word` to `out`.
    static void fold(QStringView word, std::u16string& out);
    // Splits `text` into words: runs of letters, digits and marks, joined by an inner apostrophe or
    // hyphen. Calls `visit(start, end)` for each, in order (UTF-16 offsets).
    template <typename Visit> static void forEachWord(QStringView text, Visit&& visit);

private:
    // Eight bytes a slot, so more of the table stays in the cache: where the key lies in the arena,
    // and its flags with a tag of its hash, which spares most comparisons with keys that merely
    // share a slot.
    struct Slot {
        std::uint32_t where = 0; // offset in the arena << 8 | length (1 to 255); 0: an empty slot
        std::uint32_t flags = 0; // flags in the low 24 bits, the top 8 bits of the key's hash above
        std::uint32_t offset() const { return where >> 8; }
        std::uint32_t length() const { return where & 0xffu; }
    };
    static constexpr std::uint32_t flagBits = 0xffffffu;
    void insert(std::u16string_view key, std::uint32_t flags);
    void rehash(std::size_t capacity);
    static std::size_t capacityFor(std::size_t keys);
    std::size_t find(std::u16string_view key) const; // slot index, empty slot when absent

    std::vector<char16_t> arena_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> everyday_; // sorted hashes of the "K" words
};

template <typename Visit> void NameLexicon::forEachWord(QStringView text, Visit&& visit) {
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const std::uint8_t* kinds = charKinds();
    const auto isWordChar = [kinds](char16_t c) { return (kinds[c] & WordKind) != 0; };
    qsizetype i = 0;
    while (i < n) {
        if (!isWordChar(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n) {
            if (isWordChar(s[i])) {
                ++i;
                continue;
            }
            const char16_t c = s[i];
            const bool joiner = c == u'\'' || c == u'\u2019' || c == u'-' || c == u'\u2010' || c == u'\u2011';
            if (joiner && i + 1 < n && isWordChar(s[i + 1])) {
                i += 2;
                continue;
            }
            break;
        }
        visit(start, i);
    }
}
