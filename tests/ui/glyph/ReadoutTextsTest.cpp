// The texts the widget reads a scored prompt back with.
#include "ui/glyph/PromptWidgetController.h"

#include <gtest/gtest.h>

namespace {

using W = PromptWidgetController;

TEST(ReadoutTexts, HeadlineListsHaveTheirLengthsAndTheirOwnCharacters) {
    EXPECT_EQ(W::firstEverHeadlines().size(), 10);
    EXPECT_EQ(W::fallbackHeadlines().size(), 4);
    ASSERT_EQ(W::winHeadlines().size(), 4);
    for (auto it = W::winHeadlines().cbegin(); it != W::winHeadlines().cend(); ++it) {
        EXPECT_EQ(it.value().size(), 18) << it.key().toStdString();
        EXPECT_EQ(QSet<QString>(it.value().cbegin(), it.value().cend()).size(), 18) << "no duplicates";
    }
    // The map: U+1F5FA and the emoji presentation selector U+FE0F.
    const QString mapped = W::winHeadlines().value("breadth_of_approach").at(15);
    EXPECT_EQ(mapped,
              QStringLiteral("You mapped the possibilities. ") + QString::fromUcs4(U"\U0001F5FA\uFE0F"));
    EXPECT_TRUE(
        W::winHeadlines().value("task_management").at(4).endsWith(QString::fromUcs4(U"\U0001F5FA\uFE0F")));
    EXPECT_EQ(W::firstEverHeadlines().front(), QString::fromUtf8("A first for you in this lens. \u2728"));
    EXPECT_EQ(W::winHeadlines().value("quantitative").front(),
              QStringLiteral("You reasoned in numbers there."));
    EXPECT_EQ(W::winHeadlines().value("information_management").back(),
              QStringLiteral("Well-informed thinking, nicely done."));
}

TEST(ReadoutTexts, AVariedPickNeverRepeatsForAKeyAndOneElementListsLeaveNoTrace) {
    QRandomGenerator random(20240601);
    const QStringList& list = W::winHeadlines().value("quantitative");
    QString previous;
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString pick = W::pickVaried(list, QStringLiteral("test.quantitative"), random);
        ASSERT_NE(pick, previous) << "pick " << i;
        ASSERT_TRUE(list.contains(pick));
        previous = pick;
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), 18) << "every headline comes up";

    // Two elements: strictly alternating, whatever the source says.
    QString last;
    for (int i = 0; i < 50; ++i) {
        const QString pick = W::pickVaried({"a", "b"}, QStringLiteral("test.pair"), random);
        EXPECT_NE(pick, last);
        last = pick;
    }

    EXPECT_EQ(W::pickVaried({}, QStringLiteral("test.empty"), random), QStringLiteral("Nice move."));
    EXPECT_EQ(W::pickVaried({"only"}, QStringLiteral("test.one"), random), QStringLiteral("only"));
    EXPECT_FALSE(W::lastHeadlineIndex().contains("test.one"));
    EXPECT_FALSE(W::lastHeadlineIndex().contains("test.empty"));
    EXPECT_TRUE(W::lastHeadlineIndex().contains("test.pair"));
}

TEST(ReadoutTexts, WinHeadlinesComeFromTheirList) {
    QRandomGenerator random(7);
    const QStringList& tasks = *W::winHeadlines().constFind("task_management");
    const struct {
        const char* measure;
        std::optional<QString> reason;
        const QStringList* list;
    } cases[] = {
        {"task_management", std::nullopt, &tasks},
        {"task_management", QStringLiteral("stretch"), &tasks},
        {"quantitative", QStringLiteral("first_ever"), &W::firstEverHeadlines()},
        {"charisma", std::nullopt, &W::fallbackHeadlines()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measure);
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(c.list->contains(W::winHeadline(QString::fromLatin1(c.measure), c.reason, random)));
    }
    // Two wins in a row on one measure never read the same.
    const QString a = W::winHeadline("breadth_of_approach", std::nullopt, random);
    EXPECT_NE(W::winHeadline("breadth_of_approach", std::nullopt, random), a);
}

TEST(ReadoutTexts, TitlesDetailsAndTheSpokenLabel) {
    const struct {
        const char* measure;
        const char* title;
    } titles[] = {{"breadth_of_approach", "Breadth of approach"},
                  {"quantitative", "Strategic quant reasoning"},
                  {"task_management", "Task management"},
                  {"information_management", "Information management"},
                  {"", "Strong prompt"},
                  {"Quantitative", "Strong prompt"}};
    for (const auto& t : titles)
        EXPECT_EQ(W::winTitle(QString::fromLatin1(t.measure)), QString::fromLatin1(t.title));

    QRandomGenerator random(3);
    // White space of every kind the other platform trims (spaces, tabs, line breaks, no-break space,
    // line and paragraph separators) counts as no rationale.
    const QString blank =
        QStringLiteral(" \t\n\r") + QChar(0x00A0) + QChar(0x2028) + QChar(0x2029) + QChar(0x3000);
    EXPECT_EQ(W::readoutDetail({"quantitative", blank, std::nullopt, false}, random), std::nullopt);
    const auto fallback = W::readoutDetail({"quantitative", blank, std::nullopt, true}, random);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(W::winHeadlines()["quantitative"].contains(*fallback));
    EXPECT_EQ(
        W::readoutDetail({"quantitative", QStringLiteral("  kept as is \n"), std::nullopt, true}, random),
        QStringLiteral("  kept as is \n"));
    EXPECT_EQ(W::readoutDetail({"quantitative", std::nullopt, std::nullopt, false}, random), std::nullopt);

    EXPECT_EQ(W::readoutAccessibilityLabel("task_management", std::nullopt),
              QStringLiteral("Your last prompt led with Task management. See more on the wall."));
    EXPECT_EQ(W::readoutAccessibilityLabel("task_management", blank),
              QStringLiteral("Your last prompt led with Task management. See more on the wall."));
    EXPECT_EQ(
        W::readoutAccessibilityLabel("quantitative", QStringLiteral("\n You sized it. \n")),
        QStringLiteral(
            "Your last prompt led with Strategic quant reasoning. You sized it. See more on the wall."));
}

} // namespace
