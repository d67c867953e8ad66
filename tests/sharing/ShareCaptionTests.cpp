#include "core/Config.h"
#include "sharing/ShareCaption.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

using Code = PatternLabelCatalog::PatternCode;
using Kind = Code::Kind;

class ShareCaptionTest : public ::testing::Test {
protected:
    static void showName(std::optional<QString> name) { Config::shared().setShareDisplayName(name); }
    static WeeklyRecap recap(Code pattern, WeeklyShiftAnnotation shift) {
        WeeklyRecap week;
        week.weekStartISO = "2025-03-10";
        week.weekEndISO = "2025-03-16";
        week.weeklyPattern = pattern;
        week.shift = shift;
        return week;
    }
    TempRoot root;
};

TEST_F(ShareCaptionTest, ADayNeedsALabelAndAGloss) {
    const QString dash = QStringLiteral(" \u2014 ");
    const QUrl link("https://pondrel.example/s/0123456789abcd-20250314");
    struct Case {
        const char* name;
        Code pattern;
        std::optional<QString> displayName;
        std::optional<QUrl> link;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"no label", Code::of(Kind::stillResolving), std::nullopt, link, std::nullopt},
        {"a label without a gloss", Code::of(Kind::lowVolume), "Ada", link, std::nullopt},
        {"a quiet day has no gloss", Code::of(Kind::quietDay), std::nullopt, std::nullopt, std::nullopt},
        {"no name, no link", Code::of(Kind::balanced), std::nullopt, std::nullopt,
         "Today's thinking: ACROSS THE BOARD" + dash + "balanced across all four lenses."},
        {"a name of spaces and tabs is blank", Code::of(Kind::taskDominant), " \t  ", std::nullopt,
         "Today's thinking: ORDER FROM CHAOS" + dash + "heavy on tasks."},
        {"a line break counts as a name", Code::of(Kind::taskDominant), "\n", std::nullopt,
         "Today I was all ORDER FROM CHAOS" + dash + "heavy on tasks."},
        {"a name and a link", Code::singleExtreme("quantitative"), "Ada Lovelace", link,
         "Today I was all DEEP IN QUANT" + dash + "heavy on quantitative reasoning. " + link.toString()},
        {"a link keeps its encoding", Code::of(Kind::infoTaskCodom), std::nullopt,
         QUrl("https://pondrel.example/s/a%20b%2Fc?x=%26"),
         "Today's thinking: KNOWLEDGE IN MOTION" + dash +
             "heavy on information and tasks. https://pondrel.example/s/a%20b%2Fc?x=%26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showName(c.displayName);
        const std::optional<QString> caption = ShareCaption::dailyCaption(c.pattern, c.link);
        EXPECT_EQ(caption, c.expected);
        if (caption && c.displayName && !c.displayName->trimmed().isEmpty()) {
            EXPECT_FALSE(caption->contains(c.displayName->trimmed())) << "the name itself is never written";
        }
    }
}

TEST_F(ShareCaptionTest, AWeekAlwaysHasACaption) {
    const QUrl link("https://pondrel.example/w/0123456789abcd-202511");
    struct Case {
        const char* name;
        WeeklyRecap recap;
        std::optional<QString> displayName;
        std::optional<QUrl> link;
        QString expected;
    };
    const std::vector<Case> cases{
        {"the first-week fallback", recap(Code::of(Kind::stillResolving), WeeklyShiftAnnotation::firstWeek()),
         std::nullopt, std::nullopt,
         "This week: BUILDING YOUR WEEK \u2014 balanced across all four lenses. First week."},
        {"a rise",
         recap(Code::of(Kind::breadthDominant), WeeklyShiftAnnotation::increase("task_management", 7)),
         std::nullopt, std::nullopt,
         "This week: FOREST-OVER-TREES \u2014 heavy on breadth. +7% tasks vs last week."},
        {"steady, a name and a link", recap(Code::of(Kind::balanced), WeeklyShiftAnnotation::steady()), "Ada",
         link,
         "My week was ACROSS THE BOARD \u2014 balanced across all four lenses. Steady \u2014 same as last "
         "week. " +
             link.toString()},
        {"a label without a gloss falls back on its own",
         recap(Code::of(Kind::lowVolume), WeeklyShiftAnnotation::increase("quantitative", 12)), "  ",
         std::nullopt,
         "This week: BUILDING YOUR PATTERN \u2014 balanced across all four lenses. +12% quantitative "
         "reasoning vs last week."},
        {"an unknown measure keeps its key",
         recap(Code::of(Kind::quietDay), WeeklyShiftAnnotation::increase("speed", 0)), "\tBo\t", std::nullopt,
         "My week was QUIET DAY \u2014 balanced across all four lenses. +0% speed vs last week."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showName(c.displayName);
        EXPECT_EQ(ShareCaption::weeklyCaption(c.recap, c.link), c.expected);
    }
}

} // namespace
