#include "core/Redaction.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Case {
    const char* input;
    const char* expected;
};

void expectRedactions(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(Redaction::redact(input).toStdString(), std::string(c.expected)) << "input: " << c.input;
    }
}

QString repeated(const char* piece, qsizetype times) {
    return QString::fromUtf8(piece).repeated(times);
}

} // namespace

TEST(RedactionRules, FourteenRulesInTheirOrder) {
    QStringList names;
    for (const auto& rule : Redaction::patterns()) {
        names << rule.name;
        EXPECT_TRUE(rule.regex.isValid()) << rule.name.toStdString();
    }
    EXPECT_EQ(names, QStringList({"credential_assignment", "aws_access_key", "jwt", "github_token",
                                  "stripe_key", "anthropic_key", "openai_key", "google_api_key",
                                  "slack_token", "email", "ssn", "phone", "bearer", "long_base64"}));
}

TEST(RedactionRules, CredentialAssignment) {
    expectRedactions({
        {"password: hunter2", "[REDACTED_SECRET]"},
        {R"({"password": "hunter2", "user": "ann"})", R"({[REDACTED_SECRET], "user": "ann"})"},
        {R"({'api_key':'abc def'})", R"({[REDACTED_SECRET]})"},
        {"TOKEN=abc", "[REDACTED_SECRET]"},
        {"Client-Secret = s3cr3t; next", "[REDACTED_SECRET]; next"},
        {"access_token:\tabc", "[REDACTED_SECRET]"},
        {"pwd=abc,def", "[REDACTED_SECRET],def"},
        {"secret=a}b", "[REDACTED_SECRET]}b"},
        {R"(password="it\"s here" ok)", "[REDACTED_SECRET] ok"},
        {R"(password='it\'s here' ok)", "[REDACTED_SECRET] ok"},
        {"token: Bearer abc.def", "[REDACTED_SECRET]"},
        {"config.token=abc123", "config.[REDACTED_SECRET]"},
        // Near misses: the key word ends a longer identifier, or there is no value on the same line.
        {"my_token=abc", "my_token=abc"},
        {"x-token=abc", "x-token=abc"},
        {"tok3ntoken=abc", "tok3ntoken=abc"},
        {"if token == expected", "if token == expected"},
        {"token==expected", "token==expected"},
        {"password:\nhunter2", "password:\nhunter2"},
        {"password: [REDACTED_SECRET]", "password: [REDACTED_SECRET]"},
        {"password: '[redacted_x]'", "password: '[redacted_x]'"},
        {R"(secret="")", R"(secret="")"},
        {"api key: x", "api key: x"},
        {"passwords: many", "passwords: many"},
        // A letter of any script counts as part of the identifier.
        {"мойtoken=abc", "мойtoken=abc"},
        {"naïve token=abc", "naïve [REDACTED_SECRET]"},
    });
}

TEST(RedactionRules, ProviderKeysAndTokens) {
    const QString gh36 = QString(36, 'a');
    const QString ghCases[][2] = {
        {"ghp_" + gh36, "[REDACTED_GH_TOKEN]"},
        {"gho_" + gh36 + "Z_rest", "[REDACTED_GH_TOKEN]_rest"},
        {"ghp_" + QString(35, 'a'), "ghp_" + QString(35, 'a')},
        {"gha_" + gh36, "gha_" + gh36},
    };
    for (const auto& c : ghCases)
        EXPECT_EQ(Redaction::redact(c[0]), c[1]) << c[0].toStdString();

    expectRedactions({
        // AWS: prefix and exactly 16 more; the rest of a longer run stays.
        {"AKIAIOSFODNN7EXAMPLE", "[REDACTED_AWS_KEY]"},
        {"AKIAIOSFODNN7EXAMPLEXYZ", "[REDACTED_AWS_KEY]XYZ"},
        {"xAKIAIOSFODNN7EXAMPLE", "x[REDACTED_AWS_KEY]"},
        {"AKIAIOSFODNN7EXAMPL", "AKIAIOSFODNN7EXAMPL"},
        {"akiaiosfodnn7example", "akiaiosfodnn7example"},
        // JSON Web Tokens need three segments.
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.ab_-c", "jwt [REDACTED_JWT]"},
        {"eyJhbGc.abc", "eyJhbGc.abc"},
        {"eyjhbGc.abc.def", "eyjhbGc.abc.def"},
        // Stripe, live and test mode.
        {"sk_live_abcdefghijklmnopqrstuvwx", "[REDACTED_STRIPE_KEY]"},
        {"sk_test_abcdefghijklmnopqrstuvwxyzAB", "[REDACTED_STRIPE_KEY]"},
        {"sk_live_abcdefghijklmnopqrstuvw", "sk_live_abcdefghijklmnopqrstuvw"},
        {"sk_prod_abcdefghijklmnopqrstuvwx", "sk_prod_abcdefghijklmnopqrstuvwx"},
        // Anthropic before OpenAI: the longer prefix names the key.
        {"key sk-ant-api03-abcdefghijklmnopqrst", "key [REDACTED_ANTHROPIC_KEY]"},
        {"sk-ant-abcdefghijklmnopqrst", "[REDACTED_ANTHROPIC_KEY]"},
        // Too short for Anthropic, long enough for OpenAI once "ant-" counts as key characters.
        {"sk-ant-abcdefghijklmnopqrs", "[REDACTED_OPENAI_KEY]"},
        {"sk-proj-abcdefghijklmnopqrst", "[REDACTED_OPENAI_KEY]"},
        {"sk-abcdefghijklmnopqrs", "sk-abcdefghijklmnopqrs"},
        // No word boundaries: a key may start inside a word.
        {"task-tracking-dashboard-final", "ta[REDACTED_OPENAI_KEY]"},
        // Google: prefix and exactly 35 more.
        {"AIzaSyB_abcdefghijklmnopqrstuvwxyz-ABCD", "[REDACTED_GOOGLE_KEY]"},
        {"AIzaSyB_abcdefghijklmnopqrstuvwxyz-ABCDE", "[REDACTED_GOOGLE_KEY]E"},
        {"AIzaSyB_abcdefghijklmnopqrstuvwxyz-ABC", "AIzaSyB_abcdefghijklmnopqrstuvwxyz-ABC"},
        // Slack.
        {"xoxb-1234567890-abcDEF", "[REDACTED_SLACK_TOKEN]"},
        {"xoxp-a x", "[REDACTED_SLACK_TOKEN] x"},
        {"xoxz-abc", "xoxz-abc"},
        {"xoxb- x", "xoxb- x"},
    });
}

TEST(RedactionRules, EmailSsnAndPhone) {
    expectRedactions({
        {"mail me at a@b.co, please", "mail me at [REDACTED_EMAIL], please"},
        {"first.last+tag@sub.example.org", "[REDACTED_EMAIL]"},
        {"john@example.com123", "[REDACTED_EMAIL]123"},
        {"a@b.c", "a@b.c"},
        {"user@localhost", "user@localhost"},
        {"@handle and @@", "@handle and @@"},
        // The address goes whole; its digits do not become a separate phone token.
        {"text 4155550123@txt.att.net now", "text [REDACTED_EMAIL] now"},

        {"SSN: 123-45-6789.", "SSN: [REDACTED_SSN]."},
        {"0123-45-67890", "0123-45-67890"},
        {"ref 123-45-67890", "ref 123-45-67890"},

        {"call 555-123-4567", "call [REDACTED_PHONE]"},
        {"call (555) 123-4567 today", "call [REDACTED_PHONE] today"},
        {"+1 555 123 4567", "[REDACTED_PHONE]"},
        {"555.123.4567", "[REDACTED_PHONE]"},
        {"5551234567", "[REDACTED_PHONE]"},
        {"1234567", "[REDACTED_PHONE]"},
        {"the years 2019-2020", "the years [REDACTED_PHONE]"},
        {"order 12345678901234567", "order [REDACTED_PHONE]4567"},
        {"123456", "123456"},
        {"555 - 123 - 4567", "555 - 123 - 4567"},
        {"v1.2.3 and 12:30", "v1.2.3 and 12:30"},
    });
}

TEST(RedactionRules, UnicodeDigitsSpacesAndWordBoundaries) {
    expectRedactions({
        // Digits of any script are digits.
        {"رقم ٥٥٥١٢٣٤", "رقم [REDACTED_PHONE]"},
        {"١٢٣-٤٥-٦٧٨٩", "[REDACTED_SSN]"},
        {"ＩＤ １２３-４５-６７８９", "ＩＤ [REDACTED_SSN]"},
        {"तार ९८७६५४३२१०", "तार [REDACTED_PHONE]"},
        // A letter of any script is a word character, so no boundary stands before the digits.
        {"é123-45-6789", "é123-45-6789"},
        {"_123-45-6789", "_123-45-6789"},
        {"e 123-45-6789", "e [REDACTED_SSN]"},
        {"№123-45-6789", "№[REDACTED_SSN]"},
        // White space of any kind separates "Bearer" from its token.
        {"Bearer\u00A0abc", "Bearer [REDACTED]"},
        {"Bearer\u2003abc", "Bearer [REDACTED]"},
        // The credential rule allows only spaces and tabs around its separator.
        {"password:\u2003abc", "password:\u2003abc"},
        // Other numbers (superscripts, fractions, circled) are no word characters; marks and joiners are,
        // but they join a key word to a longer identifier only when a word character stands before them.
        {"SSN 123-45-6789¹ (see note ¹)", "SSN [REDACTED_SSN]¹ (see note ¹)"},
        {"²password=hunter2 ½token: x", "²[REDACTED_SECRET] ½[REDACTED_SECRET]"},
        {"e\u0301token=abc \u200Dtoken=abc", "e\u0301token=abc \u200D[REDACTED_SECRET]"},
        // Marks and format characters next to the digits are stepped over: what stands beyond them decides.
        {"123-45-6789\u0301 and 123-45-6789\u200B", "[REDACTED_SSN]\u0301 and [REDACTED_SSN]\u200B"},
        {"\u200B123-45-6789.", "\u200B[REDACTED_SSN]."},
        {"x\u200B123-45-6789 123-45-6789\u0301x", "x\u200B123-45-6789 123-45-6789\u0301x"},
        // U+180E is a format character, not white space: the value runs on through it.
        {"password=abc\u180Edef", "[REDACTED_SECRET]"},
        // Case-insensitive key words compare full case foldings: one sharp s stands for "ss".
        {"paßword: x, ACCEẞ_TOKEN=y", "[REDACTED_SECRET], [REDACTED_SECRET]"},
    });
    EXPECT_TRUE(Redaction::containsPhoneNumber(QString::fromUtf8("٥٥٥١٢٣٤")));
}

// A mark or format character right before or right after a value (text copied from web pages carries
// zero-width spaces) neither hides the value nor makes a rule take more: the redaction with the
// character, with the character taken out, is the redaction of the text without it.
TEST(RedactionRules, InvisibleCharacterNextToAValueChangesNothing) {
    const char16_t invisible[] = {0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF, 0x00AD,
                                  0x180E, 0x0301, 0x0327, 0x20E3, 0x20DD, 0x0488};
    struct Case {
        const char* text;  // each | is one place for the character
        const char* value; // what must not survive; none for a text that stays as it is
    };
    const Case cases[] = {
        {"note: |password: |hunter2| ok", "hunter2"},
        {R"({"api_key": |"k 1"|, "n": 2})", "k 1"},
        {R"(token=|'it\'s'| x)", R"(it\'s)"},
        {"secret: |Bearer abc| x", "abc"},
        {"key |AKIAIOSFODNN7EXAMPLE|.", "IOSFODNN7"},
        {"|eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig| x", "eyJzdWIiOiIxIn0"},
        {"|ghp_0123456789abcdefghijklmnopqrstuvwxyz|", "0123456789abcdef"},
        {"|sk_live_abcdefghijklmnopqrstuvwx|", "abcdefghijklmnop"},
        {"|sk-ant-api03-abcdefghijklmnopqrst| and |sk-proj-abcdefghijklmnopqrst|", "abcdefghijklmnop"},
        {"|AIzaSyB_abcdefghijklmnopqrstuvwxyz-ABCD|", "abcdefghijklmnop"},
        {"|xoxb-1234567890-abcDEF|", "1234567890"},
        {"mail |ann.lee@example.org|, thanks", "ann.lee"},
        {"SSN |123-45-6789| x (|123-45-6789|)|", "6789"},
        {"call |555-123-4567| now", "4567"},
        {"Authorization: Bearer |abc.def| x", "abc.def"},
        {"sha |e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855|", "e3b0c44298fc"},
        // Glued to a letter or a digit, the number stays, with or without the character between.
        {"x|123-45-6789 123-45-6789|x 123-45-6789|0", nullptr},
    };
    for (const Case& c : cases) {
        const QStringList pieces = QString::fromUtf8(c.text).split('|');
        const QString plain = pieces.join(QString());
        const QString expected = Redaction::redact(plain);
        if (c.value) {
            ASSERT_FALSE(expected.contains(QString::fromUtf8(c.value))) << plain.toStdString();
        }
        for (qsizetype slot = 1; slot < pieces.size(); ++slot) {
            for (const char16_t code : invisible) {
                const QChar neighbour(code);
                const QString text =
                    pieces.mid(0, slot).join(QString()) + neighbour + pieces.mid(slot).join(QString());
                QString redacted = Redaction::redact(text);
                if (c.value) {
                    EXPECT_FALSE(redacted.contains(QString::fromUtf8(c.value)))
                        << "U+" << std::hex << unsigned(code) << " in " << text.toStdString();
                }
                EXPECT_EQ(redacted.remove(neighbour).toStdString(), expected.toStdString())
                    << "U+" << std::hex << unsigned(code) << " in " << text.toStdString();
            }
        }
    }
}

TEST(RedactionRules, BearerAndLongBlobs) {
    const QString run60 = QString(58, 'a') + "+/";
    const QString blobCases[][2] = {
        {run60, "[REDACTED_BLOB]"},
        {run60 + "==", "[REDACTED_BLOB]"},
        {run60 + "===", "[REDACTED_BLOB]="},
        {QString(59, 'a'), QString(59, 'a')},
        {QString(59, 'a') + "-" + QString(59, 'b'), QString(59, 'a') + "-" + QString(59, 'b')},
        {"sha256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 ok",
         "sha256 [REDACTED_BLOB] ok"},
        {"/" + QString(30, 'x') + "/" + QString(30, 'y'), "[REDACTED_BLOB]"},
        // Tokens written by earlier rules break a run.
        {QString(40, 'a') + "AKIAIOSFODNN7EXAMPLE" + QString(40, 'b'),
         QString(40, 'a') + "[REDACTED_AWS_KEY]" + QString(40, 'b')},
    };
    for (const auto& c : blobCases)
        EXPECT_EQ(Redaction::redact(c[0]), c[1]) << c[0].toStdString();

    expectRedactions({
        {"Authorization: bearer abc123._-x", "Authorization: Bearer [REDACTED]"},
        {"BEARER\tx", "Bearer [REDACTED]"},
        {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig",
         "Authorization: Bearer [REDACTED_JWT]"},
        {"Bearer !", "Bearer !"},
        {"Bearers abc", "Bearers abc"},
    });
}

TEST(RedactionRules, RuleOrderDecidesOverlaps) {
    expectRedactions({
        // The assignment takes a recognisable key whole.
        {"api_key=sk-ant-api03-abcdefghijklmnopqrst", "[REDACTED_SECRET]"},
        {"password=AKIAIOSFODNN7EXAMPLE", "[REDACTED_SECRET]"},
        {R"("token": "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig")", "[REDACTED_SECRET]"},
        {"secret: Bearer abc", "[REDACTED_SECRET]"},
        // A match that takes the word of a bearer header glued to it leaves the header's token to be
        // redacted after the last rule, unless a later rule takes it (with more) first.
        {"x password=hunter2Bearer abc.def-ghi-jkl", "x [REDACTED_SECRET]Bearer [REDACTED]"},
        {"token: Bearer abcBEARER\n\txyz, next", "[REDACTED_SECRET]Bearer [REDACTED], next"},
        {"a@b.co, password=xBearer xyz", "[REDACTED_EMAIL], [REDACTED_SECRET]Bearer [REDACTED]"},
        {"xoxb-123-abcBearer xyz ok", "[REDACTED_SLACK_TOKEN]Bearer [REDACTED] ok"},
        {"Authorization: Bearer abcBearer xyz", "Authorization: Bearer [REDACTED]Bearer [REDACTED]"},
        {"password=xBearer yyBearer xyz", "[REDACTED_SECRET]Bearer [REDACTED]Bearer [REDACTED]"},
        {"password=xBearer 555 1234 ok", "[REDACTED_SECRET] [REDACTED_PHONE] ok"},
        {"password=xBearer Bearer xyz", "[REDACTED_SECRET] Bearer [REDACTED]"},
        {"password=hunter2Bearer", "[REDACTED_SECRET]"},
        {"password=hunter2Bearer !", "[REDACTED_SECRET] !"},
        // SSN before phone.
        {"123-45-6789 and 555-123-4567", "[REDACTED_SSN] and [REDACTED_PHONE]"},
        // Several kinds in one text.
        {"mail a@b.co, key sk-ant-api03-abcdefghijklmnopqrst, call 555-123-4567, password: x",
         "mail [REDACTED_EMAIL], key [REDACTED_ANTHROPIC_KEY], call [REDACTED_PHONE], [REDACTED_SECRET]"},
    });
}

TEST(RedactionRules, TextsWithoutMatchesComeBackUnchanged) {
    EXPECT_EQ(Redaction::redact(QString()), QString());
    const QString prose = QString::fromUtf8(
        "Ask for follow-up changes — naïve café, 日本語, emoji 👩‍💻 and\r\nlines.");
    EXPECT_EQ(Redaction::redact(prose), prose);
    // An unpaired surrogate does not stop the rules.
    const QString broken = QString(QChar(0xD800)) + " a@b.co";
    EXPECT_EQ(Redaction::redact(broken), QString(QChar::ReplacementCharacter) + " [REDACTED_EMAIL]");
}

TEST(RedactionRules, PhoneNumberTest) {
    const std::pair<const char*, bool> cases[] = {
        {"call 555-123-4567", true}, {"abc1234567xyz", true}, {"+44 20 7946 0958", true},
        {"ext 123456", false},       {"v1.2.3", false},       {"", false},
        {"a@b.co", false},           {"2019-2020", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Redaction::containsPhoneNumber(QString::fromUtf8(text)), expected) << text;
}

TEST(RedactionRules, FiftyThousandCharacterPrompt) {
    QString text;
    const QString sentence =
        QStringLiteral("We reviewed the quarterly plan and agreed to follow up next week. ");
    text += "password: hunter2 ";
    while (text.size() < 25'000)
        text += sentence;
    text += " reach me at ann.lee@example.org or 555-123-4567 ";
    while (text.size() < 49'950)
        text += sentence;
    text += "sk-ant-api03-abcdefghijklmnopqrst";
    text = text.left(50'000);

    const QString redacted = Redaction::redact(text);
    EXPECT_TRUE(redacted.startsWith("[REDACTED_SECRET] We reviewed"));
    EXPECT_TRUE(redacted.contains("reach me at [REDACTED_EMAIL] or [REDACTED_PHONE] "));
    EXPECT_FALSE(redacted.contains("hunter2"));
    EXPECT_FALSE(redacted.contains("ann.lee"));
    EXPECT_FALSE(redacted.contains("sk-ant-"));
    EXPECT_EQ(redacted.count(sentence), text.count(sentence));
}

// Each rule against input built to make a backtracking matcher slow, or to overrun its stack (which
// makes it report "no match" and lets the secret through).
TEST(RedactionRules, AdversarialInputsFinishQuicklyAndStillRedact) {
    const QString longQuoted = QString(50'000, 'a');
    const std::pair<QString, QString> cases[] = {
        {"password=\"" + longQuoted + "\" end", "[REDACTED_SECRET] end"},
        {"password='" + repeated("\\a", 25'000) + "' end", "[REDACTED_SECRET] end"},
        {"token=\"" + longQuoted, "token=\"[REDACTED_BLOB]"},
        {repeated("token=\"", 7'000), repeated("[REDACTED_SECRET]", 3'500)},
        {"secret: Bearer " + longQuoted, "[REDACTED_SECRET]"},
        {repeated("AKIAAAAAAAAAAAAAAAA.", 2'500), repeated("AKIAAAAAAAAAAAAAAAA.", 2'500)},
        {repeated("eyJ", 16'666) + ".", "[REDACTED_BLOB]."},
        {repeated("eyJ", 8'000) + "." + QString(25'000, 'a') + ".", "[REDACTED_BLOB].[REDACTED_BLOB]."},
        {repeated("eyJ-", 12'500) + ".", repeated("eyJ-", 12'500) + "."},
        {repeated("ghp_", 12'000), repeated("ghp_", 12'000)},
        {repeated("sk_live_aaaaaaaaaaaaaaaaaaaaaaa.", 1'500),
         repeated("sk_live_aaaaaaaaaaaaaaaaaaaaaaa.", 1'500)},
        {repeated("sk-aaaaaaaaaaaaaaaaaaa.", 2'200), repeated("sk-aaaaaaaaaaaaaaaaaaa.", 2'200)},
        {repeated("AIzaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.", 1'300),
         repeated("AIzaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.", 1'300)},
        {repeated("xoxb-", 10'000), "[REDACTED_SLACK_TOKEN]"},
        {QString(25'000, 'a') + "@" + QString(24'997, 'b') + ".c", "[REDACTED_BLOB]@[REDACTED_BLOB].c"},
        {repeated("a-", 12'500) + "@" + repeated("b-", 12'497) + ".c",
         repeated("a-", 12'500) + "@" + repeated("b-", 12'497) + ".c"},
        {repeated("a.", 24'990) + "@b.c x@y.co", repeated("a.", 24'990) + "@b.c [REDACTED_EMAIL]"},
        {QString(49'990, 'a') + "@b.com", "[REDACTED_EMAIL]"},
        {repeated("a@", 25'000), repeated("a@", 25'000)},
        {repeated("123-45-", 7'000), repeated("123-45-", 7'000)},
        {repeated("12 34 ", 8'000), repeated("12 34 ", 8'000)},
        {QString(50'000, '7'), repeated("[REDACTED_PHONE]", 3'846) + "77"},
        {repeated("Bearer    !", 4'500), repeated("Bearer    !", 4'500)},
        {repeated("pwd=xBearer a ", 3'500), repeated("[REDACTED_SECRET]Bearer [REDACTED] ", 3'500)},
        {"password=xBearer " + repeated("a.", 25'000), "[REDACTED_SECRET]Bearer [REDACTED]"},
        {(QString(59, 'a') + "-").repeated(833), (QString(59, 'a') + "-").repeated(833)},
        {QString(50'000, 'a'), "[REDACTED_BLOB]"},
    };
    for (const auto& [input, expected] : cases) {
        QElapsedTimer timer;
        timer.start();
        const QString redacted = Redaction::redact(input);
        const qint64 elapsed = timer.elapsed();
        EXPECT_LT(elapsed, 500) << input.left(40).toStdString();
        EXPECT_EQ(redacted.size(), expected.size()) << input.left(40).toStdString();
        EXPECT_TRUE(redacted == expected) << input.left(40).toStdString();
    }
}

// The quoted values of the credential rule are written in a stack-friendly form; on short texts,
// where the plain form cannot run out of stack, both must find exactly the same matches.
TEST(RedactionRules, CredentialRuleMatchesItsPlainForm) {
    const QRegularExpression& rewritten = Redaction::patterns().front().regex;
    // The same rule with each quoted value written plainly, as (?:\\.|[^"\\\r\n])+ between the quotes
    // ("." being any character but a line end).
    const QString escaped = QStringLiteral(R"(\\[^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}])");
    const std::pair<QString, QString> quotedForms[] = {
        {R"("(?!")[^"\\\r\n]*+(?:)" + escaped + R"([^"\\\r\n]*+)*+")",
         R"("(?:)" + escaped + R"(|[^"\\\r\n])+")"},
        {R"('(?!')[^'\\\r\n]*+(?:)" + escaped + R"([^'\\\r\n]*+)*+')",
         R"('(?:)" + escaped + R"(|[^'\\\r\n])+')"},
    };
    QString plainSource = rewritten.pattern();
    for (const auto& [possessive, backtracking] : quotedForms) {
        ASSERT_TRUE(plainSource.contains(possessive)) << possessive.toStdString();
        plainSource.replace(possessive, backtracking);
    }
    const QRegularExpression plain(plainSource, Redaction::compileOptions());
    ASSERT_TRUE(plain.isValid());

    const QStringList pieces{"password", "token", "api-key", "=", ":",  " ",  "\t", "\"",
                             "'",        "\\",    "\\\"",    "x", "ab", "\n", "\r", "[REDACTED",
                             "Bearer",   " ",     ",",       ";", "}",  "-",  "é"};
    QRandomGenerator random(20240611);
    for (int round = 0; round < 20'000; ++round) {
        QString text;
        const int count = 1 + random.bounded(12);
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(pieces.size()));
        QString expected = text;
        expected.replace(plain, QStringLiteral("[REDACTED_SECRET]"));
        QString actual = text;
        actual.replace(rewritten, QStringLiteral("[REDACTED_SECRET]"));
        ASSERT_EQ(actual, expected) << "text: " << text.toStdString();
    }
}

TEST(RedactionRules, ConcurrentCallsAgree) {
    const QString text =
        QStringLiteral("password: x, a@b.co, 555-123-4567, sk-ant-api03-abcdefghijklmnopqrst ") +
        QString(70, 'z');
    const QString expected = Redaction::redact(text);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (Redaction::redact(text) != expected)
                    ++mismatches;
                if (!Redaction::containsPhoneNumber(text))
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
