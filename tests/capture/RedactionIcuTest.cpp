// The redaction rules were written for ICU's regular expressions. These tests run the same fourteen
// rules, in ICU's own syntax and on ICU itself, beside Redaction::redact and require the same output
// on texts that put digits of other scripts, superscripts, fractions, marks, joiners, format
// characters, white space and case-folding oddities against every rule's edges. Where ICU lets a value
// through because an invisible character stands next to it, or because a match took the word "Bearer"
// of a header glued to it, the rules they are held to carry the mend (below); any text on which a mend
// changes ICU's output must hold such a character or such a match.
#include "core/Redaction.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/uset.h>

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rules exactly as written for ICU, compiled with no flags.
const char16_t* const icuRuleSources[][2] = {
    {uR"((?i)(?<![\w-])["']?(?:password|passwd|pwd|api[_-]?key|access[_-]?token|refresh[_-]?token|client[_-]?secret|secret[_-]?key|token|secret)["']?[ \t]*[:=][ \t]*(?![=\s]|["']?\[REDACTED)(?:"(?:\\.|[^"\\\r\n])+"|'(?:\\.|[^'\\\r\n])+'|Bearer[ \t]+[^\s,;\}"']+|[^\s,;\}"']+))",
     u"[REDACTED_SECRET]"},
    {uR"(AKIA[0-9A-Z]{16})", u"[REDACTED_AWS_KEY]"},
    {uR"(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)", u"[REDACTED_JWT]"},
    {uR"(gh[pousr]_[A-Za-z0-9]{36,})", u"[REDACTED_GH_TOKEN]"},
    {uR"(sk_(?:live|test)_[A-Za-z0-9]{24,})", u"[REDACTED_STRIPE_KEY]"},
    {uR"(sk-ant-[A-Za-z0-9_-]{20,})", u"[REDACTED_ANTHROPIC_KEY]"},
    {uR"(sk-[A-Za-z0-9_-]{20,})", u"[REDACTED_OPENAI_KEY]"},
    {uR"(AIza[0-9A-Za-z_-]{35})", u"[REDACTED_GOOGLE_KEY]"},
    {uR"(xox[baprs]-[A-Za-z0-9-]+)", u"[REDACTED_SLACK_TOKEN]"},
    {uR"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})", u"[REDACTED_EMAIL]"},
    {uR"(\b\d{3}-\d{2}-\d{4}\b)", u"[REDACTED_SSN]"},
    {uR"((?:(?:\+?\d{1,3}[\s.-]?)?(?:\(?\d{3}\)?[\s.-]?)?\d{3}[\s.-]?\d{4}))", u"[REDACTED_PHONE]"},
    {uR"((?i)Bearer\s+[A-Za-z0-9._-]+)", u"Bearer [REDACTED]"},
    {uR"([A-Za-z0-9+/]{60,}={0,2})", u"[REDACTED_BLOB]"},
};

// The intended differences: marks and format characters (what ICU's \b steps over) next to a value.
// Each mend is the rule as ICU runs it with the difference written in, and replaces the rule above.
struct Mend {
    size_t rule; // index into icuRuleSources
    const char16_t* pattern;
    const char16_t* replacement;
};
const Mend invisibleNeighbourMends[] = {
    // The credential rule: a mark or joiner (word characters to ICU) right before the key word, and any
    // invisible character right before a quoted or "Bearer" value (which ICU takes alone as a bare
    // value). The characters before the key word stay in the text ($1).
    {0,
     uR"((?i)(?<![\w-])(?:((?-i:[[\p{Grapheme_Extend}\p{Cf}]&&[\w]]++))|["']?)(?:password|passwd|pwd|api[_-]?key|access[_-]?token|refresh[_-]?token|client[_-]?secret|secret[_-]?key|token|secret)["']?[ \t]*[:=][ \t]*(?![=\s]|["']?\[REDACTED)(?:(?-i:[\p{Grapheme_Extend}\p{Cf}]*+)(?!["']\[REDACTED)(?:"(?:\\.|[^"\\\r\n])+"|'(?:\\.|[^'\\\r\n])+'|Bearer[ \t]+[^\s,;\}"']+)|[^\s,;\}"']+))",
     u"$1[REDACTED_SECRET]"},
    // The identity number: a mark or format character right after the last digit, where \b never holds.
    {10, uR"(\b\d{3}-\d{2}-\d{4}(?=[\p{Grapheme_Extend}\p{Cf}]*+(?!\w)))", u"[REDACTED_SSN]"},
    // Bearer: a mark or format character between the white space and the token.
    {12, uR"((?i)Bearer\s+(?-i:[\p{Grapheme_Extend}\p{Cf}]*+)[A-Za-z0-9._-]+)", u"Bearer [REDACTED]"},
};

// The other intended difference: a match that runs on through the word "Bearer" at which the bearer
// rule finds a header (a credential value, a key, an address or a bearer token glued to "Bearer abc")
// hides that header from the bearer rule, and ICU leaves its token in the clear. The place right after
// such a match's replacement is kept, and after the last rule whatever of the header's token is still in
// the clear there (below: what the bearer rule, as mended, takes after its word) becomes the bearer rule's
// replacement; a header the bearer rule redacted that is glued to the token stays. Waiting for the last
// rule keeps every redaction ICU makes, such as a telephone number or a Base64 run that takes the token
// together with more.
constexpr size_t bearerRule = 12;
const char16_t* const swallowedHeaderToken = uR"(\s+(?-i:[\p{Grapheme_Extend}\p{Cf}]*+)[A-Za-z0-9._-]+)";

struct RegexCloser {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};
using IcuRegex = std::unique_ptr<URegularExpression, RegexCloser>;

const UChar* icuText(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

IcuRegex compileIcu(const char16_t* pattern, const char* what) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    IcuRegex regex(uregex_open(pattern, -1, 0, &where, &status));
    if (U_FAILURE(status))
        ADD_FAILURE() << "ICU does not compile " << what << ": " << u_errorName(status) << " at "
                      << where.offset;
    return regex;
}

// Whether `regex` matches `text` from `index` on, anchored there.
bool matchesAt(URegularExpression* regex, const QString& text, int32_t index, UErrorCode& status) {
    uregex_setText(regex, icuText(text), static_cast<int32_t>(text.size()), &status);
    return U_SUCCESS(status) && uregex_lookingAt(regex, index, &status);
}

// The matched text's part from `from` to `to`.
QString slice(const QString& text, int32_t from, int32_t to) {
    return text.mid(from, to - from);
}

enum class Rules { AsWritten, Mended };

class IcuRedaction {
public:
    struct Outcome {
        QString text;
        int swallowedHeaders = 0; // matches that took the word of a header
    };

    explicit IcuRedaction(Rules which) : which_(which) {
        for (size_t i = 0; i < std::size(icuRuleSources); ++i) {
            const char16_t* pattern = icuRuleSources[i][0];
            const char16_t* replacement = icuRuleSources[i][1];
            for (const Mend& mend : invisibleNeighbourMends)
                if (which == Rules::Mended && mend.rule == i) {
                    pattern = mend.pattern;
                    replacement = mend.replacement;
                }
            if (i == bearerRule) {
                header_ = compileIcu(pattern, "the bearer rule");
                // The token the mend takes is the one the bearer rule takes after its word.
                EXPECT_TRUE(which == Rules::AsWritten ||
                            std::u16string_view(pattern).ends_with(swallowedHeaderToken));
            }
            rules_.push_back({compileIcu(pattern, "a rule"), replacement});
        }
        token_ = compileIcu(swallowedHeaderToken, "the token of a header");
    }

    // The text with every rule applied in order; nothing when ICU gives up (its backtracking stack).
    std::optional<QString> redact(const QString& text, UErrorCode* failure = nullptr) const {
        std::optional<Outcome> outcome = run(text, failure);
        if (!outcome)
            return std::nullopt;
        return outcome->text;
    }

    std::optional<Outcome> run(const QString& text, UErrorCode* failure = nullptr) const {
        UErrorCode status = U_ZERO_ERROR;
        Outcome outcome{text};
        std::vector<int32_t> places;
        for (size_t i = 0; i < rules_.size() && U_SUCCESS(status); ++i)
            outcome.text = replaceAll(rules_[i], outcome.text, i <= bearerRule, places, status);
        outcome.swallowedHeaders = static_cast<int>(places.size());
        if (which_ == Rules::Mended)
            for (auto place = places.rbegin(); place != places.rend() && U_SUCCESS(status); ++place)
                redactSwallowedToken(outcome.text, *place, status);
        if (U_FAILURE(status)) {
            if (failure)
                *failure = status;
            return std::nullopt;
        }
        return outcome;
    }

    // Whether the telephone rule finds a number anywhere in the text.
    bool findsPhoneNumber(const QString& text) const {
        URegularExpression* phone = rules_.at(phoneRule).regex.get();
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(phone, icuText(text), static_cast<int32_t>(text.size()), &status);
        const bool found = uregex_find(phone, 0, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        return found;
    }

private:
    static constexpr size_t phoneRule = 11;
    struct Rule {
        IcuRegex regex;
        const char16_t* replacement;
    };

    // The replacement with "$n" written as the match's group n.
    static QString expand(const Rule& rule, const QString& text, UErrorCode& status) {
        QString out;
        for (const char16_t* c = rule.replacement; *c; ++c) {
            if (*c == u'$' && c[1] >= u'0' && c[1] <= u'9') {
                const int32_t group = *++c - u'0';
                const int32_t start = uregex_start(rule.regex.get(), group, &status);
                if (start >= 0)
                    out += slice(text, start, uregex_end(rule.regex.get(), group, &status));
            } else {
                out += QChar(*c);
            }
        }
        return out;
    }

    // Every match of the rule replaced, left to right; `places` (positions after a match that took a
    // header's word) moves with the text and takes this rule's.
    QString replaceAll(const Rule& rule, const QString& text, bool headersCount, std::vector<int32_t>& places,
                       UErrorCode& status) const {
        URegularExpression* regex = rule.regex.get();
        uregex_setText(regex, icuText(text), static_cast<int32_t>(text.size()), &status);
        QString out;
        int32_t copied = 0;
        int32_t shift = 0;
        size_t moved = 0;
        std::vector<int32_t> found;
        while (U_SUCCESS(status) && uregex_findNext(regex, &status)) {
            const int32_t start = uregex_start(regex, 0, &status);
            const int32_t end = uregex_end(regex, 0, &status);
            for (; moved < places.size() && places[moved] <= start; ++moved)
                places[moved] += shift;
            out += slice(text, copied, start);
            out += expand(rule, text, status);
            const int32_t word = end - 6;
            if (headersCount && word > start && matchesAt(header_.get(), text, word, status))
                found.push_back(static_cast<int32_t>(out.size()));
            shift = static_cast<int32_t>(out.size()) - end;
            copied = end;
        }
        out += slice(text, copied, static_cast<int32_t>(text.size()));
        for (; moved < places.size(); ++moved)
            places[moved] += shift;
        places.insert(places.end(), found.begin(), found.end());
        std::sort(places.begin(), places.end());
        return out;
    }

    void redactSwallowedToken(QString& text, int32_t place, UErrorCode& status) const {
        if (!matchesAt(token_.get(), text, place, status))
            return;
        int32_t end = uregex_end(token_.get(), 0, &status);
        const QString redactedHeader = QString::fromUtf16(icuRuleSources[bearerRule][1]);
        if (end - 6 > place && text.mid(end - 6).startsWith(redactedHeader))
            end -= 6;
        static const QString tokenCharacters = QStringLiteral("._-");
        const QChar last = text.at(end - 1);
        if (!(last.unicode() < 0x80 && (last.isLetterOrNumber() || tokenCharacters.contains(last))))
            return;
        text.replace(place, end - place, redactedHeader);
    }

    Rules which_;
    std::vector<Rule> rules_;
    IcuRegex header_; // the bearer rule, to find a header at a match's end
    IcuRegex token_;  // what follows the word of a header
};

// The rules redact() is held to.
const IcuRedaction& reference() {
    static const IcuRedaction redaction(Rules::Mended);
    return redaction;
}

// The rules exactly as ICU runs them.
const IcuRedaction& asWritten() {
    static const IcuRedaction redaction(Rules::AsWritten);
    return redaction;
}

// Whether the text holds a character that ICU's \b steps over (a mark or format character).
bool holdsInvisibleCharacter(const QString& text) {
    static const USet* invisible = [] {
        UErrorCode status = U_ZERO_ERROR;
        USet* set = uset_openPattern(u"[\\p{Grapheme_Extend}\\p{Cf}]", -1, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        return set;
    }();
    for (char32_t c : text.toUcs4())
        if (uset_contains(invisible, static_cast<UChar32>(c)))
            return true;
    return false;
}

// Printable ASCII as it is, everything else as <U+XXXX>.
std::string visible(const QString& text) {
    std::string out;
    for (char32_t c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

// Characters assigned after the matcher's own Unicode tables were made are unknown to one engine and
// known to the other, which says nothing about the rules: they are left out.
bool knownToBoth(UChar32 c) {
    static const auto limit = [] {
        char16_t text[32] = {};
        pcre2_config(PCRE2_CONFIG_UNICODE_VERSION, text);
        std::string ascii;
        for (const char16_t* p = text; *p; ++p)
            ascii += static_cast<char>(*p);
        std::array<uint8_t, U_MAX_VERSION_LENGTH> parsed{};
        u_versionFromString(parsed.data(), ascii.c_str());
        return parsed;
    }();
    UVersionInfo age;
    u_charAge(c, age);
    if (age[0] == 0 && age[1] == 0) // unassigned
        return false;
    return !std::lexicographical_compare(limit.begin(), limit.end(), age, age + U_MAX_VERSION_LENGTH);
}

// Every character of an ICU set that both engines know, at most `limit` of them spread evenly.
std::vector<UChar32> charactersOf(const char16_t* setPattern, size_t limit = SIZE_MAX) {
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openPattern(setPattern, -1, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status) << " " << visible(QString::fromUtf16(setPattern));
    std::vector<UChar32> all;
    if (U_SUCCESS(status)) {
        const int32_t size = uset_size(set);
        for (int32_t i = 0; i < size; ++i) {
            const UChar32 c = uset_charAt(set, i);
            if (knownToBoth(c))
                all.push_back(c);
        }
    }
    uset_close(set);
    if (all.size() <= limit)
        return all;
    std::vector<UChar32> spread;
    for (size_t i = 0; i < limit; ++i)
        spread.push_back(all[i * all.size() / limit]);
    return spread;
}

// The characters on which the two engines' ideas of \w, \s, \d, \b, "." and case folding part.
const std::vector<UChar32>& edgeCharacters() {
    static const std::vector<UChar32> characters = [] {
        std::vector<UChar32> list;
        const auto add = [&](std::vector<UChar32> more) {
            list.insert(list.end(), more.begin(), more.end());
        };
        add(charactersOf(u"[\\p{Nd}]"));     // digits of every script
        add(charactersOf(u"[\\p{No}]"));     // superscripts, fractions, circled numbers
        add(charactersOf(u"[\\p{Nl}]"));     // Roman numerals and other letter numbers
        add(charactersOf(u"[\\p{M}]", 600)); // combining and enclosing marks
        add(charactersOf(u"[\\p{Cf}]"));     // joiners and other format characters
        add(charactersOf(u"[\\p{Pc}]"));     // connector punctuation
        add(charactersOf(u"[\\p{White_Space}\\p{Z}\\u001C-\\u001F\\u180E\\u200B\\uFEFF]"));
        add(charactersOf(u"[[\\p{Alphabetic}]-[\\p{L}\\p{Nl}\\p{M}]]")); // circled and squared letters
        add(charactersOf(u"[[\\p{Grapheme_Extend}]-[\\p{M}]]"));
        add(charactersOf(u"[\\p{L}]", 300));
        add(charactersOf(u"[\\p{S}\\p{P}]", 200));
        // Letters with unusual case foldings, line terminators and the characters the rules name.
        add({0xDF, 0x1E9E, 0x17F,  0x212A, 0x130, 0x131, 0x212B, 0xFB05, 0xFB06, 0xFB00, 0x3C2, 0x0B, 0x0C,
             0x0D, 0x85,   0x2028, 0x2029, '_',   '-',   '"',    '\'',   '\\',   '=',    ':',   ',',  ';',
             '}',  '.',    '@',    '+',    '/',   '(',   ')',    '[',    'K',    'k',    'S',   's'});
        return list;
    }();
    return characters;
}

QString character(UChar32 c) {
    const char32_t code = static_cast<char32_t>(c);
    QString text;
    if (QChar::requiresSurrogates(code)) {
        text.append(QChar(QChar::highSurrogate(code)));
        text.append(QChar(QChar::lowSurrogate(code)));
    } else {
        text.append(QChar(static_cast<char16_t>(code)));
    }
    return text;
}

// Collects the texts on which the engines disagree; reports the first few.
class Comparison {
public:
    void check(const QString& text) {
        ++checked_;
        const std::optional<QString> expected = reference().redact(text);
        if (!expected) {
            ADD_FAILURE() << "ICU gave up on " << visible(text);
            return;
        }
        const QString actual = Redaction::redact(text);
        if (actual != *expected && ++failures_ <= 25)
            ADD_FAILURE() << "text:     " << visible(text) << "\nICU:      " << visible(*expected)
                          << "\nredact(): " << visible(actual);
        // The mends reach only texts with an invisible character or a match that took a header's word.
        const std::optional<IcuRedaction::Outcome> written = asWritten().run(text);
        const bool swallows = written && written->swallowedHeaders > 0;
        swallowing_ += swallows;
        if (!holdsInvisibleCharacter(text) && !swallows) {
            const std::optional<QString> writtenText =
                written ? std::optional<QString>(written->text) : std::nullopt;
            if (writtenText != expected && ++failures_ <= 25)
                ADD_FAILURE() << "text: " << visible(text)
                              << "\nICU as written: " << visible(writtenText.value_or("(gave up)"))
                              << "\nmended: " << visible(*expected);
        }
        const bool phone = reference().findsPhoneNumber(text);
        if (Redaction::containsPhoneNumber(text) != phone && ++failures_ <= 25)
            ADD_FAILURE() << "text: " << visible(text) << "\nICU finds a telephone number: " << phone;
    }
    ~Comparison() {
        EXPECT_EQ(failures_, 0) << "of " << checked_ << " texts";
        EXPECT_GT(checked_, 0);
    }

    // How many of the texts held a match that took a header's word.
    int swallowing() const { return swallowing_; }

private:
    int checked_ = 0;
    int failures_ = 0;
    int swallowing_ = 0;
};

} // namespace

TEST(RedactionMatchesIcu, TheIssueExamples) {
    Comparison comparison;
    for (const char16_t* text : {
             u"SSN 123-45-6789\u00B9 (see note \u00B9)",
             u"SSN 123-45-6789\u00B9 and \u00B2password=hunter2",
             u"password=abc\u180Edef",
             u"\u2460token=abc \u00BDsecret: x \u2167pwd=y",
             u"pa\u00DFword=x PA\u1E9EWD: y acce\u00DF_token=z",
         })
        comparison.check(QString::fromUtf16(text));
    EXPECT_EQ(
        visible(Redaction::redact(QString::fromUtf16(u"SSN 123-45-6789\u00B9 and \u00B2password=hunter2"))),
        "SSN [REDACTED_SSN]<U+00B9> and <U+00B2>[REDACTED_SECRET]");
}

// Each template puts one character against an edge of a rule: before or after a key word, inside,
// right before or right after a value, around the digits of an identity or telephone number, after
// "Bearer".
TEST(RedactionMatchesIcu, EveryEdgeCharacterAtEveryRuleEdge) {
    const QStringList templates{
        "%1password=hunter2",
        "x %1token: abc",
        "api%1key=abc",
        "password=abc%1def z",
        "password=%1abc",
        "secret=%1[REDACTED] x",
        "secret=%1'[REDACTED]' x",
        "password: %1\"a b\" z",
        "token: %1Bearer abc z",
        "x %1\"token\": 'v'",
        "password=\"a\\%1b\" z",
        "token='a%1b\\%1' z",
        "token: Bearer%1abc z",
        "SSN %1123-45-6789 x",
        "SSN 123-45-6789%1 x",
        "x%1%1123-45-678%1",
        "a%1123-45-6789",
        "12%13-45-6789",
        "555%1123%14567",
        "+1%1(555)%1123-4567",
        "%11234567%1",
        "Bearer%1abc%1def",
        "bearer %1x",
        "%1@b.co a%1@b.co",
        "pa%1ss%1word: x",
        "%1\u00DFword=x",
        "\u00DF%1=x",
        "Bearer\t%1token",
        "password=abc%1Bearer xyz",
        "token: x%1Bearer%1xyz",
        "xoxb-1%1Bearer\t%1x",
    };
    // Thousands of them, unless the matcher's Unicode version was misread and left most of them out.
    ASSERT_GT(edgeCharacters().size(), 3000u);
    Comparison comparison;
    for (const UChar32 c : edgeCharacters()) {
        const QString piece = character(c);
        for (const QString& pattern : templates) {
            QString text = pattern;
            comparison.check(text.replace(QStringLiteral("%1"), piece));
        }
    }
}

// Random texts made of the rules' own pieces and edge characters, so rules meet each other too.
TEST(RedactionMatchesIcu, GeneratedTexts) {
    const QStringList pieces{"password",
                             "PASSWD",
                             "pwd",
                             "api_key",
                             "Access-Token",
                             "refresh_token",
                             "client-secret",
                             "secretkey",
                             "token",
                             "secret",
                             "pa\u00DF",
                             "word",
                             "=",
                             ":",
                             " ",
                             "\t",
                             "\"",
                             "'",
                             "\\",
                             "\\\"",
                             "[REDACTED",
                             "[redacted",
                             "Bearer",
                             "bearer ",
                             "==",
                             ",",
                             ";",
                             "}",
                             "\n",
                             "\r",
                             "-",
                             "_",
                             "123",
                             "45",
                             "6789",
                             "555",
                             "4567",
                             "(555) ",
                             "+1 ",
                             ".",
                             "a@b.co",
                             "x@",
                             "AKIA",
                             "eyJ",
                             "abc",
                             "sk-ant-",
                             "ghp_",
                             "xoxb-",
                             "AIza",
                             "0123456789ABCDEF",
                             "\u00E9",
                             "\u0661\u0662\u0663",
                             "\u00B2",
                             "\u0301",
                             "\u200D",
                             "\u200B",
                             "\u180E",
                             "\u00A0",
                             "\u2028",
                             "\u212A",
                             "\u017F"};
    const std::vector<UChar32>& edges = edgeCharacters();
    QRandomGenerator random(20261226);
    Comparison comparison;
    for (int round = 0; round < 20'000; ++round) {
        QString text;
        const int count = 1 + random.bounded(16);
        for (int i = 0; i < count; ++i) {
            if (random.bounded(4) == 0)
                text += character(edges.at(random.bounded(static_cast<int>(edges.size()))));
            else
                text += pieces.at(random.bounded(pieces.size()));
        }
        comparison.check(text);
    }
    // The pieces meet as a value glued to "Bearer abc" often enough to try that mend too.
    EXPECT_GT(comparison.swallowing(), 20);
}

// An intended difference: the credential rule's quoted values are matched without backtracking, so a
// quoted value too long for ICU's backtracking stack is still redacted where ICU gives up.
TEST(RedactionMatchesIcu, PossessiveQuotedValueRedactsWhereIcuRunsOutOfStack) {
    const QString text = "password=\"" + QString(400'000, 'a') + "\" end";
    UErrorCode failure = U_ZERO_ERROR;
    EXPECT_FALSE(asWritten().redact(text, &failure).has_value());
    EXPECT_EQ(failure, U_REGEX_STACK_OVERFLOW) << u_errorName(failure);
    EXPECT_EQ(Redaction::redact(text), QStringLiteral("[REDACTED_SECRET] end"));

    // Shorter values, which ICU can still take, come out the same.
    Comparison comparison;
    for (qsizetype length : {1, 2, 1'000, 50'000}) {
        comparison.check("password=\"" + QString(length, 'a') + "\" end");
        comparison.check("token='" + QString(length / 2, 'b').replace("b", "\\b") + "' end");
    }
}

// The intended differences for invisible neighbours: on each text ICU as written leaves the value in
// the clear for the characters named, and redact() removes it for every invisible character, as the
// mended rules do.
TEST(RedactionMatchesIcu, InvisibleNeighbourNoLongerHidesAValue) {
    const char16_t invisible[] = {0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF, 0x00AD, 0x0301, 0x20E3};
    const QString all = QString::fromUtf16(invisible, std::size(invisible));
    // Marks and joiners are word characters to ICU; the other format characters are not.
    const QString wordLike = QString::fromUtf16(u"\u200C\u200D\u0301\u20E3");
    struct Case {
        const char* text; // %1 is where the invisible character goes
        const char* value;
        QString icuLeaksWith;
    };
    const Case cases[] = {
        {"SSN 123-45-6789%1 x", "123-45-6789", all},
        {"SSN 123-45-6789%1", "123-45-6789", all},
        {"note %1password: hunter2", "hunter2", wordLike},
        {"%1token=abc123", "abc123", wordLike},
        // Before an opening quote nothing is hidden: the match starts at the key word.
        {"{'a': 1, %1\"api_key\": \"k1\"}", "k1", QString()},
        {"password: %1\"hunter 2\"", "hunter 2", all},
        {"secret= %1'hunter2'", "hunter2", all},
        {"token: %1Bearer abc123", "abc123", all},
        {"Authorization: Bearer %1abc123", "abc123", all},
    };
    Comparison comparison;
    for (const Case& c : cases) {
        for (const QChar neighbour : all) {
            const QString text = QString::fromUtf8(c.text).arg(neighbour);
            const QString value = QString::fromUtf8(c.value);
            comparison.check(text);
            EXPECT_FALSE(Redaction::redact(text).contains(value)) << visible(text);
            EXPECT_EQ(asWritten().redact(text).value_or(QString()).contains(value),
                      c.icuLeaksWith.contains(neighbour))
                << visible(text);
        }
    }
}

// The intended difference for a header whose word a match took: ICU as written leaves the header's token
// in the clear, redact() removes it, and whatever ICU as written removed stays removed.
TEST(RedactionMatchesIcu, AHeaderGluedToAMatchKeepsItsTokenRedacted) {
    struct Case {
        const char16_t* text;
        const char* token;  // what ICU as written leaves; none where a later rule takes it anyway
        const char* hidden; // what ICU as written takes out
    };
    const Case cases[] = {
        {u"x password=hunter2Bearer abc.def-ghi-jkl", "abc.def-ghi-jkl", "hunter2"},
        {u"token: Bearer abcBearer xyz123 z", "xyz123", "abc"},
        {u"password=Bearer\u00A0xyz123", "xyz123", "password"},
        {u"{\"secret\": hunter2BEARER\txyz123}", "xyz123", "hunter2"},
        {u"password=h2Bearer \u200Bxyz123", "xyz123", "h2"},
        {u"password=xBearer yy7Bearer xyz123", "yy7", "xyz123"},
        {u"a@b.co, password=xBearer xyz123", "xyz123", "b.co"},
        {u"Authorization: Bearer abcBearer xyz123", "xyz123", "abc"},
        {u"xoxb-123-abcBearer xyz123", "xyz123", "123-abc"},
        {u"mail ann@example.comBearer xyz123", "xyz123", "ann@example"},
        {u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sigBearer xyz123", "xyz123", "eyJzdWIiOiIxIn0"},
        {u"sk-ant-api03-abcdefghijklmnopqrstBearer xyz123", "xyz123", "abcdefghijklmnop"},
        // Where a later rule takes the token with more than the bearer rule would, that stays.
        {u"password=xBearer 555 1234 ok", nullptr, "1234"},
        {u"password=xBearer ann@example.com", nullptr, "example.com"},
        {u"password=xBearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig", nullptr, "eyJzdWIiOiIxIn0"},
        {u"password=xBearer abc+abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", nullptr,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    Comparison comparison;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        comparison.check(text);
        const QString redacted = Redaction::redact(text);
        const QString written = asWritten().redact(text).value_or(QString());
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.token ? c.token : ""))) << visible(text);
        EXPECT_FALSE(written.contains(QString::fromUtf8(c.hidden))) << visible(text);
        EXPECT_FALSE(redacted.contains(QString::fromUtf8(c.hidden))) << visible(text);
        if (c.token)
            EXPECT_FALSE(redacted.contains(QString::fromUtf8(c.token))) << visible(text);
        else
            EXPECT_EQ(visible(redacted), visible(written));
    }

    // Two texts a user met. On the first ICU redacts the password and leaves the token; on the second
    // (a joiner before the key word) it leaves the password and redacts the token. Both lose both.
    EXPECT_EQ(visible(Redaction::redact(QString::fromUtf16(u"x password=hunter2Bearer abc.def-ghi-jkl"))),
              "x [REDACTED_SECRET]Bearer [REDACTED]");
    const QString invisibleBeforeKey =
        QString::fromUtf16(u"x \u200Cpassword=hunter2\uFF11Bearer abc.def-ghi-jkl");
    comparison.check(invisibleBeforeKey);
    EXPECT_EQ(visible(asWritten().redact(invisibleBeforeKey).value_or(QString())),
              "x <U+200C>password=hunter2<U+FF11>Bearer [REDACTED]");
    EXPECT_EQ(visible(Redaction::redact(invisibleBeforeKey)), "x <U+200C>[REDACTED_SECRET]Bearer [REDACTED]");
}
