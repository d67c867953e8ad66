#include "Platform/foundation/Text.h"
#include "capture/CompositePrivacyScanner.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QStringList split(const QString& text, qint64 size) {
    return CompositePrivacyScanner::splitIntoChunks(text, size);
}

} // namespace

TEST(PrivacyScanChunking, CutsAfterLineBreakElseWhiteSpaceElseAtTheLimit) {
    struct Case {
        const char* name;
        QString text;
        qint64 size;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"empty text", QString(), 10, {}},
        {"exactly the limit", "abcdefghij", 10, {"abcdefghij"}},
        {"one over the limit", "abcdefghijk", 10, {"abcdefghij", "k"}},
        {"size zero", "abcdefghijklmnop", 0, {"abcdefghijklmnop"}},
        {"negative size", "abcdefghijklmnop", -3, {"abcdefghijklmnop"}},
        // 25 characters whose only line break is the 7th.
        {"line break", "abcdef\nghijklmnopqrstuvwxy", 10, {"abcdef\n", "ghijklmnop", "qrstuvwxy"}},
        // White space before the 6th character is outside the window.
        {"nothing in the window", "abc defghijklmnopqrstuvwxy", 10, {"abc defghi", "jklmnopqrs", "tuvwxy"}},
        {"right-most white space", "abcdef g hijklmnop", 10, {"abcdef g ", "hijklmnop"}},
        {"line break beats nearer white space", "abcde\nfg hij klmnop", 10, {"abcde\n", "fg hij ", "klmnop"}},
        // The line break is just below the window; the white space at its floor counts.
        {"window floor is included", "abcd\n efghijklmnop", 10, {"abcd\n ", "efghijklmn", "op"}},
        {"crlf is one line break", "abcdef\r\nghijklmnop", 10, {"abcdef\r\n", "ghijklmnop"}},
        {"unicode line separator",
         QString::fromUtf8("abcdef\u2028ghijk"),
         10,
         {QString::fromUtf8("abcdef\u2028"), "ghijk"}},
        {"unicode white space",
         QString::fromUtf8("abcdef\u3000ghijk"),
         10,
         {QString::fromUtf8("abcdef\u3000"), "ghijk"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.text, c.size), c.expected) << c.name;
}

TEST(PrivacyScanChunking, CountsCharactersAndNeverSplitsOne) {
    const QString accented = QString::fromUtf8("e\u0301");
    const QStringList chunks = split(accented.repeated(25), 10);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0], accented.repeated(10));
    EXPECT_EQ(chunks[1], accented.repeated(10));
    EXPECT_EQ(chunks[2], accented.repeated(5));

    const QString family = QString::fromUtf8("👨‍👩‍👧");
    EXPECT_EQ(split(family.repeated(4), 4), QStringList{family.repeated(4)});
    EXPECT_EQ(split(family.repeated(5), 4), QStringList({family.repeated(4), family}));
}

TEST(PrivacyScanChunking, ChunksJoinBackAndAllButTheLastAreMoreThanHalfFull) {
    const QStringList alphabet{"a",
                               "b",
                               " ",
                               "\n",
                               "\t",
                               QString::fromUtf8("é"),
                               QString::fromUtf8("e\u0301"),
                               QString::fromUtf8("👩‍💻"),
                               "\r\n",
                               QString::fromUtf8("\u00A0")};
    QRandomGenerator random(7);
    for (int round = 0; round < 500; ++round) {
        QString text;
        const int length = random.bounded(200);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(alphabet.size()));
        const qint64 size = 1 + random.bounded(40);
        const QStringList chunks = split(text, size);
        ASSERT_EQ(chunks.join(QString()), text);
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            const qsizetype count = Text::graphemeCount(chunks[i]);
            ASSERT_LE(count, size);
            ASSERT_GT(count, 0);
            if (i + 1 < chunks.size()) {
                ASSERT_GT(count, size / 2) << "chunk " << i << " of " << text.toStdString();
            }
        }
    }
}
