// Answers read ahead of the reads that ask for them: each serves one read, while young, and a text
// event of its application takes its texts back.
#include "Platform/accessibility/AtspiReadAhead.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Clock = AtspiReadAhead::Clock;

namespace {

const QString chat = QStringLiteral(":1.42");
const Clock::time_point t0 = Clock::time_point{} + 1000s;

AXElement element(const QString& path, const QString& bus = chat) {
    return AXElement(bus, QStringLiteral("/org/a11y/atspi/accessible/") + path, 42);
}

AXResult<AXValue> text(const char* value) {
    return {AXError::success, AXValue(QString::fromUtf8(value))};
}

TEST(AtspiReadAhead, AnAnswerServesOneReadOfItsOwnAttributeAndElement) {
    AtspiReadAhead ahead;
    const AXElement node = element("7");
    ahead.keep(node, QStringLiteral("AXValue"), text("hello"), t0);
    ahead.keep(node, QStringLiteral("AXChildren"),
               {AXError::success, AXValue(std::vector<AXElement>{element("8")})}, t0);

    EXPECT_FALSE(ahead.take(node, QStringLiteral("AXTitle"), t0)) << "another attribute";
    EXPECT_FALSE(ahead.take(element("7", QStringLiteral(":1.77")), QStringLiteral("AXValue"), t0))
        << "the same path on another application";
    EXPECT_TRUE(ahead.holds(node, QStringLiteral("AXValue"), t0));
    const auto first = ahead.take(node, QStringLiteral("AXValue"), t0 + 10ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value.text(), QStringLiteral("hello"));
    EXPECT_FALSE(ahead.take(node, QStringLiteral("AXValue"), t0 + 10ms)) << "a second read asks again";
    const auto list = ahead.take(node, QStringLiteral("AXChildren"), t0 + 10ms);
    ASSERT_TRUE(list && list->value.list());
    EXPECT_EQ(list->value.list()->size(), 1u);
}

TEST(AtspiReadAhead, OldAnswersAndTextsAnEventMayHaveChangedAreNotGiven) {
    struct Row {
        const char* name;
        const char* attribute;
        std::chrono::milliseconds later;
        bool textEvent;
        bool given;
    };
    const Row rows[] = {
        {"young", "AXValue", 499ms, false, true},
        {"at its age", "AXValue", 500ms, false, false},
        {"text after a text event", "AXValue", 1ms, true, false},
        {"title after a text event", "AXTitle", 1ms, true, false},
        {"children after a text event", "AXChildren", 1ms, true, true},
        {"children at their age", "AXChildren", 500ms, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AtspiReadAhead ahead;
        const AXElement node = element("3");
        const QString attribute = QString::fromLatin1(row.attribute);
        ahead.keep(node, attribute, text("x"), t0);
        if (row.textEvent)
            ahead.textChanged(chat);
        EXPECT_EQ(ahead.holds(node, attribute, t0 + row.later), row.given);
        EXPECT_EQ(ahead.take(node, attribute, t0 + row.later).has_value(), row.given);
        // What an event or time took back is not given later either.
        EXPECT_FALSE(ahead.take(node, attribute, t0 + row.later));
    }
    // An event of another application changes nothing here; a text kept after the event is given.
    AtspiReadAhead ahead;
    ahead.keep(element("3"), QStringLiteral("AXValue"), text("x"), t0);
    ahead.textChanged(QStringLiteral(":1.77"));
    EXPECT_TRUE(ahead.take(element("3"), QStringLiteral("AXValue"), t0));
    ahead.textChanged(chat);
    ahead.keep(element("3"), QStringLiteral("AXValue"), text("y"), t0);
    EXPECT_EQ(ahead.take(element("3"), QStringLiteral("AXValue"), t0)->value.text(), QStringLiteral("y"));
}

} // namespace
