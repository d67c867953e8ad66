#include "Redaction.h"

#include <algorithm>
#include <optional>

namespace {

struct RuleSource {
    const char* name;
    const char* category;
    const char* replacement;
    QString expression;
};

// The rules were written for an engine (ICU) whose classes mean something other than PCRE2's, so every
// class a rule needs is spelled out with ICU's meaning. PCRE2 would take superscripts, fractions and
// circled numbers as word characters, leave out marks and joiners, count U+180E as white space and let
// "." run over vertical tab, form feed, carriage return and the Unicode line separators.
//
// The expressions below keep their hand layout.
// clang-format off
// \w: alphabetic, marks, decimal digits, connector punctuation, zero-width non-joiner and joiner.
#define WORD R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D})"
// \s: the White_Space property.
#define SPACE R"(\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})"
// What \b steps over when it looks for the characters on either side of a position: marks that extend
// the character before them and format characters (zero-width space and joiners, soft hyphen, word
// joiner, byte-order mark). Text copied from web pages carries them unseen, so next to a value they
// must neither hide it nor make a rule take more than the value.
#define BOUNDARY_TRANSPARENT R"(\p{Grapheme_Extend}\p{Cf})"
// .: any character but a line terminator.
#define NOT_LINE_END R"([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}])"
// \d
#define DIGIT R"(\p{Nd})"

// Rule 1. Case-insensitive matching there compares full case foldings, so the "ss" of a key word also
// matches one sharp s (either case). Its quoted values are written as "a run of plain characters, then
// escape + run, ..." with possessive repeats instead of the shorter (?:\\.|[^"\\\r\n])+ . Both match
// exactly the same texts (only one branch can take any given character, and only the position where
// the loop stops can be followed by the closing quote), but the short form needs one backtracking
// frame per character and on a long quoted value overruns the matcher's stack, which reports "no
// match" and would let the value through.
// Invisible characters at the edges: marks and joiners are word characters, so right before a key
// word they would make it look like the end of a longer identifier; they are stepped over (and kept
// out of the match) when what stands before them may stand before a key. (Before an opening quote
// they hide nothing: the match starts at the key word after it.) All of them lie above U+02FF, and
// testing that first with a plain class keeps the matcher's quick scan for where a match can start,
// which a property class would turn off. Right before a quoted or "Bearer" value they would be taken
// alone as a bare value, leaving the value itself in the clear; they go with the value instead
// (unless it already is a token).
const QString credentialAssignment = QStringLiteral(
    R"((?i)(?<![)" WORD R"(-])(?:["']?|(?-i:(?:[^\x{0}-\x{2FF}](?<=[)" WORD R"(])(?<=[)" BOUNDARY_TRANSPARENT R"(]))++)\K))"
    R"((?:pa(?:ss|ß)word|pa(?:ss|ß)wd|pwd|api[_-]?key|acce(?:ss|ß)[_-]?token|refresh[_-]?token|client[_-]?secret|secret[_-]?key|token|secret)["']?[ \t]*[:=][ \t]*(?![=)" SPACE R"(]|["']?\[REDACTED))"
    R"((?:(?-i:[)" BOUNDARY_TRANSPARENT R"(]*+)(?!["']\[REDACTED))"
    R"((?:"(?!")[^"\\\r\n]*+(?:\\)" NOT_LINE_END R"([^"\\\r\n]*+)*+"|'(?!')[^'\\\r\n]*+(?:\\)" NOT_LINE_END R"([^'\\\r\n]*+)*+'|Bearer[ \t]+[^)" SPACE R"(,;\}"']+)|[^)" SPACE R"(,;\}"']+))");

// Rule 11. \b holds where a word character meets a non-word character, marks and format characters
// skipped on both sides. The engine has no look-behind of varying length, so the match starts after
// the nearest character that is neither transparent nor a word character (or at the text's start),
// steps over transparent characters and restarts the reported match (\K) at the first digit. ICU's \b
// never holds right before a transparent character, which would let a number followed by one through;
// after the last digit the transparent characters are stepped over the same way.
const QString ssnExpression = QStringLiteral(
    R"((?<![)" WORD BOUNDARY_TRANSPARENT R"(])[)" BOUNDARY_TRANSPARENT R"(]*+\K)"
    DIGIT R"({3}-)" DIGIT R"({2}-)" DIGIT R"({4}(?![)" BOUNDARY_TRANSPARENT R"(]*+[)" WORD R"(]))");

const QString phoneExpression = QStringLiteral(
    R"((?:(?:\+?)" DIGIT R"({1,3}[)" SPACE R"(.-]?)?(?:\(?)" DIGIT R"({3}\)?[)" SPACE R"(.-]?)?)"
    DIGIT R"({3}[)" SPACE R"(.-]?)" DIGIT R"({4}))");

// Rule 13. Invisible characters between the white space and the token go with the token.
#define BEARER_TOKEN R"([)" SPACE R"(]+(?-i:[)" BOUNDARY_TRANSPARENT R"(]*+)[A-Za-z0-9._-]+)"
const QString bearerExpression = QStringLiteral(R"((?i)Bearer)" BEARER_TOKEN);
// What follows the word in a bearer header: the token that a match running on through the word leaves.
const QString bearerTokenExpression = QStringLiteral(BEARER_TOKEN);
// clang-format on

#undef WORD
#undef SPACE
#undef BOUNDARY_TRANSPARENT
#undef NOT_LINE_END
#undef DIGIT
#undef BEARER_TOKEN

std::vector<RuleSource> ruleSources() {
    return {
        {"credential_assignment", "secret", "[REDACTED_SECRET]", credentialAssignment},
        {"aws_access_key", "api_key", "[REDACTED_AWS_KEY]", QStringLiteral(R"(AKIA[0-9A-Z]{16})")},
        {"jwt", "token", "[REDACTED_JWT]",
         QStringLiteral(R"(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)")},
        {"github_token", "token", "[REDACTED_GH_TOKEN]", QStringLiteral(R"(gh[pousr]_[A-Za-z0-9]{36,})")},
        {"stripe_key", "api_key", "[REDACTED_STRIPE_KEY]",
         QStringLiteral(R"(sk_(?:live|test)_[A-Za-z0-9]{24,})")},
        {"anthropic_key", "api_key", "[REDACTED_ANTHROPIC_KEY]",
         QStringLiteral(R"(sk-ant-[A-Za-z0-9_-]{20,})")},
        {"openai_key", "api_key", "[REDACTED_OPENAI_KEY]", QStringLiteral(R"(sk-[A-Za-z0-9_-]{20,})")},
        {"google_api_key", "api_key", "[REDACTED_GOOGLE_KEY]", QStringLiteral(R"(AIza[0-9A-Za-z_-]{35})")},
        {"slack_token", "token", "[REDACTED_SLACK_TOKEN]", QStringLiteral(R"(xox[baprs]-[A-Za-z0-9-]+)")},
        {"email", "email", "[REDACTED_EMAIL]",
         QStringLiteral(R"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})")},
        {"ssn", "pii", "[REDACTED_SSN]", ssnExpression},
        {"phone", "phone", "[REDACTED_PHONE]", phoneExpression},
        {"bearer", "token", "Bearer [REDACTED]", bearerExpression},
        {"long_base64", "blob", "[REDACTED_BLOB]", QStringLiteral(R"([A-Za-z0-9+/]{60,}={0,2})")},
    };
}

std::optional<QRegularExpression> compiled(const QString& expression) {
    QRegularExpression regex(expression, Redaction::compileOptions());
    if (!regex.isValid())
        return std::nullopt;
    // Compile (and JIT) now, so concurrent first matches find nothing left to build.
    regex.optimize();
    return regex;
}

const std::optional<QRegularExpression>& phoneRegex() {
    static const std::optional<QRegularExpression> regex = compiled(phoneExpression);
    return regex;
}

// The matcher is told to skip its own UTF-16 check on every call (a full pass over the text per match),
// so the text must be valid: unpaired surrogates, which no real text holds, become U+FFFD.
QString validUtf16(const QString& text) {
    if (QStringView(text).isValidUtf16())
        return text;
    QString repaired;
    repaired.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            repaired.append(c);
            repaired.append(text.at(++i));
        } else if (c.isSurrogate()) {
            repaired.append(QChar::ReplacementCharacter);
        } else {
            repaired.append(c);
        }
    }
    return repaired;
}

constexpr auto matchOptions = QRegularExpression::DontCheckSubjectStringMatchOption;

// A rule's match may run on through the word "Bearer" of a bearer header glued to it ("password=hunter2Bearer
// abc"): the bearer rule then never meets the word and the header's token would stay in the clear. Such a
// match is replaced as it stands, and the place right after its replacement is kept; once every rule has run,
// whatever of the header's token is still in the clear there goes as the bearer rule takes a token. Waiting
// for the last rule keeps every redaction the rules make on their own: a later rule may take the token
// together with more than the bearer rule would (a telephone number across a space, a long Base64 run).
struct SwallowedHeaders {
    // The bearer rule, while the rules up to and including it run; none after it.
    const QRegularExpression* bearer = nullptr;
    // Positions in the current text, ascending. No rule's match can hold one (each follows a token's
    // closing bracket and comes before white space), so each moves only with what is replaced before it.
    std::vector<qsizetype> places;
};

constexpr qsizetype bearerWordLength = 6;

// Whether the match [start, end) ends in the word "Bearer" at which the bearer rule finds a header.
bool endsInHeaderWord(const QRegularExpression& bearer, const QString& text, qsizetype start, qsizetype end) {
    const qsizetype word = end - bearerWordLength;
    if (word <= start || (text.at(word) != u'B' && text.at(word) != u'b'))
        return false;
    return bearer
        .match(text, word, QRegularExpression::NormalMatch,
               matchOptions | QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

QString replaceAll(const QRegularExpression& regex, const QString& replacement, const QString& text,
                   SwallowedHeaders& swallowed) {
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype offset = 0;
    bool replaced = false;
    std::vector<qsizetype>& places = swallowed.places;
    std::vector<qsizetype> found;
    size_t moved = 0;
    qsizetype shift = 0;
    const auto moveUpTo = [&](qsizetype position) {
        for (; moved < places.size() && places[moved] <= position; ++moved)
            places[moved] += shift;
    };
    while (offset <= text.size()) {
        const QRegularExpressionMatch match =
            regex.match(text, offset, QRegularExpression::NormalMatch, matchOptions);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (!replaced) {
            result.reserve(text.size());
            replaced = true;
        }
        moveUpTo(start);
        result.append(QStringView(text).mid(copiedUpTo, start - copiedUpTo));
        result.append(replacement);
        if (swallowed.bearer && endsInHeaderWord(*swallowed.bearer, text, start, end))
            found.push_back(result.size());
        shift += replacement.size() - (end - start);
        copiedUpTo = end;
        if (end > start) {
            offset = end;
        } else {
            // No rule matches empty text; step over one character in case one ever does.
            offset = end + ((end < text.size() && text.at(end).isHighSurrogate()) ? 2 : 1);
        }
    }
    if (!replaced)
        return text;
    result.append(QStringView(text).mid(copiedUpTo));
    moveUpTo(text.size());
    if (!found.empty()) {
        places.insert(places.end(), found.begin(), found.end());
        std::sort(places.begin(), places.end());
    }
    return result;
}

// A character of a bearer token: A-Z, a-z, 0-9, ".", "_" and "-".
bool isTokenCharacter(QChar c) {
    const char16_t code = c.unicode();
    return (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
           (code >= u'0' && code <= u'9') || code == u'.' || code == u'_' || code == u'-';
}

// The tokens of the headers whose word a match took, where they are still in the clear; `replacement` is
// the bearer rule's. Each token ends before the next place (a token's closing bracket stops it).
QString redactSwallowedTokens(const QString& text, const std::vector<qsizetype>& places,
                              const QString& replacement) {
    static const std::optional<QRegularExpression> token = compiled(bearerTokenExpression);
    if (!token)
        return text;
    QString result;
    result.reserve(text.size() + replacement.size() * qsizetype(places.size()));
    qsizetype copiedUpTo = 0;
    for (const qsizetype place : places) {
        const QRegularExpressionMatch match =
            token->match(text, place, QRegularExpression::NormalMatch,
                         matchOptions | QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            continue; // a later rule took the token
        qsizetype end = match.capturedEnd();
        // A header the bearer rule redacted may be glued to the token; it stays as it is.
        if (end - bearerWordLength > place &&
            QStringView(text).sliced(end - bearerWordLength).startsWith(replacement))
            end -= bearerWordLength;
        if (!isTokenCharacter(text.at(end - 1)))
            continue; // nothing of a token is left
        result.append(QStringView(text).mid(copiedUpTo, place - copiedUpTo));
        result.append(replacement);
        copiedUpTo = end;
    }
    result.append(QStringView(text).mid(copiedUpTo));
    return result;
}

} // namespace

namespace Redaction {

QRegularExpression::PatternOptions compileOptions() {
    return QRegularExpression::NoPatternOption;
}

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> list = [] {
        std::vector<Pattern> rules;
        for (const RuleSource& source : ruleSources()) {
            // A rule that does not compile is left out; the others keep their order.
            if (auto regex = compiled(source.expression))
                rules.push_back(Pattern{QString::fromLatin1(source.name), *regex,
                                        QString::fromLatin1(source.replacement),
                                        QString::fromLatin1(source.category)});
        }
        return rules;
    }();
    return list;
}

QString redact(const QString& text) {
    QString current = validUtf16(text);
    const std::vector<Pattern>& rules = patterns();
    static const auto bearer =
        std::find_if(rules.begin(), rules.end(), [](const Pattern& rule) { return rule.name == u"bearer"; });
    SwallowedHeaders swallowed;
    for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
        swallowed.bearer = bearer != rules.end() && rule <= bearer ? &bearer->regex : nullptr;
        current = replaceAll(rule->regex, rule->replacement, current, swallowed);
    }
    if (!swallowed.places.empty())
        current = redactSwallowedTokens(current, swallowed.places, bearer->replacement);
    return current;
}

bool containsPhoneNumber(const QString& text) {
    const auto& regex = phoneRegex();
    if (!regex)
        return false;
    return regex->match(validUtf16(text), 0, QRegularExpression::NormalMatch, matchOptions).hasMatch();
}

} // namespace Redaction
