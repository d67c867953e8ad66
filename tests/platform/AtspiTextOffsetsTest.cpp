#include "Platform/accessibility/AtspiTextOffsets.h"

#include <gtest/gtest.h>

namespace {

using Unit = AtspiTextOffsets::Unit;

// "a💻🇫🇷b": 8 UTF-16 units, 5 code points (the flag is two regional indicators).
const QString emoji = QString::fromUtf8("a💻🇫🇷b");
const QChar object(0xFFFC);

TEST(AtspiTextOffsets, TheReportedCountTellsTheApplicationsUnit) {
    struct Case {
        QString text;
        int count;
        Unit unit;
    };
    const Case cases[] = {
        {emoji, 5, Unit::codePoints},
        {emoji, 8, Unit::utf16},
        {emoji, 6, Unit::codePoints}, // the text changed between the reads: AT-SPI's own unit
        {QStringLiteral("plain"), 5, Unit::codePoints},
        {QString(), 0, Unit::codePoints},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtspiTextOffsets::unitFor(c.text, c.count), c.unit)
            << c.text.toStdString() << " " << c.count;
}

// A value range (location, length) and the application's (start, end) it stands for, both ways.
struct RangeCase {
    const char* what;
    qint64 location;
    qint64 length;
    qint64 start;
    qint64 end;
};

void expectRanges(const AtspiTextOffsets& offsets, std::initializer_list<RangeCase> cases) {
    for (const RangeCase& c : cases) {
        EXPECT_EQ(offsets.startToApplication(c.location), c.start) << c.what;
        EXPECT_EQ(offsets.endToApplication(c.location + c.length), c.end) << c.what;
        EXPECT_EQ(offsets.startToValue(c.start), c.location) << c.what;
        EXPECT_EQ(offsets.endToValue(c.end), c.location + c.length) << c.what;
    }
}

TEST(AtspiTextOffsets, CodePointsMapToUtf16UnitsBothWays) {
    const AtspiTextOffsets offsets(emoji, 5);
    EXPECT_EQ(offsets.unit(), Unit::codePoints);
    EXPECT_EQ(offsets.value(), emoji);
    expectRanges(offsets, {
                              {"the whole draft", 0, 8, 0, 5},
                              {"the laptop", 1, 2, 1, 2},
                              {"the flag", 3, 4, 2, 4},
                              {"the last letter", 7, 1, 4, 5},
                              {"a caret after the flag", 7, 0, 4, 4},
                          });
}

TEST(AtspiTextOffsets, Utf16ApplicationsKeepTheOffsetsAsTheyAre) {
    const AtspiTextOffsets offsets(emoji, 8);
    EXPECT_EQ(offsets.unit(), Unit::utf16);
    expectRanges(offsets, {
                              {"the whole draft", 0, 8, 0, 8},
                              {"the flag", 3, 4, 3, 7},
                              {"half a flag", 3, 2, 3, 5},
                          });
}

TEST(AtspiTextOffsets, OffsetsInsideACharacterRoundOutwardAndOutsideTheTextStayOutside) {
    const AtspiTextOffsets offsets(emoji, 5);
    // Between the two halves of the laptop: a start takes it, an end takes it too.
    EXPECT_EQ(offsets.startToApplication(2), 1);
    EXPECT_EQ(offsets.endToApplication(2), 2);
    // Past the end by as much as asked, so the application refuses it as it would have.
    EXPECT_EQ(offsets.startToApplication(10), 7);
    EXPECT_EQ(offsets.endToApplication(9), 6);
    EXPECT_EQ(offsets.startToValue(7), 10);
    EXPECT_EQ(offsets.endToValue(6), 9);
    // No caret (-1) stays none.
    EXPECT_EQ(offsets.startToValue(-1), -1);
    EXPECT_EQ(offsets.startToApplication(-1), -1);
}

TEST(AtspiTextOffsets, EmbeddedObjectsStandForTheirOwnValues) {
    // A content-editable composer of two paragraphs reads as one embedded object per paragraph.
    const QString twoParagraphs = QString(2, object);
    const AtspiTextOffsets paragraphs(
        twoParagraphs, 2, std::vector<QString>{QStringLiteral("first line"), QString::fromUtf8("💻 second")});
    EXPECT_EQ(paragraphs.value(), QString::fromUtf8("first line\n💻 second"));
    expectRanges(paragraphs, {
                                 {"both paragraphs", 0, 20, 0, 2},
                                 {"the first", 0, 10, 0, 1},
                                 {"the second", 11, 9, 1, 2},
                             });
    // Part of a paragraph takes the whole paragraph.
    EXPECT_EQ(paragraphs.startToApplication(3), 0);
    EXPECT_EQ(paragraphs.endToApplication(14), 2);

    // Text around an object, and an object whose value could not be read.
    const QString mixed = QStringLiteral("hi ") + object + QLatin1Char('!') + object;
    const AtspiTextOffsets around(mixed, 6, std::vector<QString>{QString::fromUtf8("🇫🇷")});
    EXPECT_EQ(around.value(), QString::fromUtf8("hi 🇫🇷!"));
    expectRanges(around, {
                             {"everything", 0, 8, 0, 6},
                             {"the flag", 3, 4, 3, 4},
                             {"the mark, and the empty object after it", 7, 1, 4, 6},
                         });

    // Without the objects' values U+FFFC is a character of its own.
    const AtspiTextOffsets kept(mixed, 6);
    EXPECT_EQ(kept.value(), mixed);
    expectRanges(kept, {{"everything", 0, 6, 0, 6}});
}

} // namespace
