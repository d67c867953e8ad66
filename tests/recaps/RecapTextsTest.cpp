// The recap texts, the lens name tables and the milestone pill, in en_US.
#include "RecapFixtures.h"
#include "recaps/MilestonePillCopy.h"
#include "recaps/RecapDataSource.h"
#include "recaps/RecapInsights.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <gtest/gtest.h>

using RecapInsights::LensRole;
using Kind = PatternLabelCatalog::PatternCode::Kind;
using PatternLabelCatalog::PatternCode;
using namespace RecapFixtures;

namespace {

// Qt reads the system locale once, before the first test: the whole program runs in en_US.
const bool englishLocale = [] {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    return true;
}();

QDateTime localTime(const QString& text) {
    return QDateTime::fromString(StoreFixtures::localTs(text), Qt::ISODateWithMs);
}

class RecapTextsTest : public ::testing::Test {
protected:
    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
};

} // namespace

TEST(RecapInsightsTest, NameTablesAndRoles) {
    struct Row {
        QString key, display, shortName;
    };
    const Row rows[] = {
        {info, "Information management", "information"},
        {task, "Task management", "tasks"},
        {breadth, "Breadth of approach", "breadth"},
        {quant, "Strategic quantitative reasoning", "quantitative reasoning"},
        {"Quantitative", "Quantitative", "Quantitative"},
        {" quantitative", " quantitative", " quantitative"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RecapInsights::displayName(row.key), row.display) << row.key.toStdString();
        EXPECT_EQ(RecapInsights::shortName(row.key), row.shortName) << row.key.toStdString();
    }
    EXPECT_EQ(RecapInsights::lensRoleFromString("growingEdge"), LensRole::growingEdge);
    EXPECT_EQ(RecapInsights::lensRoleFromString("strongest"), LensRole::strongest);
    for (const char* bad : {"GrowingEdge", "growingedge", "growing_edge", "Strongest", ""})
        EXPECT_EQ(RecapInsights::lensRoleFromString(bad), std::nullopt) << bad;
}

TEST_F(RecapTextsTest, EveryTextFunction) {
    using namespace RecapDataSource;
    // Observations and next moves.
    EXPECT_EQ(lensObservation(quant, LensRole::strongest, true, 7),
              "Quantitative Reasoning led today \u2014 7 prompts moved through this lens.");
    EXPECT_EQ(lensObservation(task, LensRole::strongest, true, 1),
              "Tasks led today \u2014 1 prompts moved through this lens.");
    EXPECT_EQ(lensObservation(breadth, LensRole::strongest, false, 3),
              "Breadth was the through-line this week \u2014 appearing on most active days.");
    EXPECT_EQ(lensObservation(info, LensRole::present, true, 2),
              "Information showed up steadily \u2014 present alongside the dominant lens, not the headline.");
    EXPECT_EQ(lensObservation(info, LensRole::present, false, 2),
              lensObservation(info, LensRole::present, true, 9));
    EXPECT_EQ(lensObservation(task, LensRole::growingEdge, false, 0),
              "Tasks was the quietest lens this week. A high-leverage lens that's currently rare.");
    EXPECT_EQ(lensObservation(quant, LensRole::growingEdge, true, 0),
              "Quantitative Reasoning was the quietest lens today. The prompts that did lead here grounded "
              "the rest.");
    EXPECT_EQ(lensObservation("deep_focus", LensRole::present, true, 0),
              "Deep_focus showed up steadily \u2014 present alongside the dominant lens, not the headline.");

    EXPECT_EQ(lensNextMove(info, LensRole::strongest, true),
              "Bring this lens into your first complex prompt tomorrow \u2014 it set today's pattern.");
    EXPECT_EQ(lensNextMove(info, LensRole::strongest, false),
              "Keep what worked \u2014 start next week with a prompt that leads from this lens.");
    EXPECT_EQ(lensNextMove(info, LensRole::present, true), std::nullopt);
    EXPECT_EQ(
        lensNextMove(breadth, LensRole::growingEdge, false),
        "Before your next decision prompt, ask \"what else could this be?\" \u2014 list three angles before "
        "narrowing.");
    EXPECT_EQ(
        lensNextMove(info, LensRole::growingEdge, true),
        "Anchor your next strategic prompt to two sources before drafting \u2014 synthesis sharpens the "
        "question.");
    EXPECT_EQ(
        lensNextMove(task, LensRole::growingEdge, true),
        "On your next planning prompt, name the next-after-this \u2014 sequencing forces real commitments.");
    EXPECT_EQ(
        lensNextMove(quant, LensRole::growingEdge, false),
        "Before your next vague prompt, ask \"what's the order of magnitude here?\" \u2014 even a rough "
        "estimate sharpens the rest.");
    EXPECT_EQ(lensNextMove("deep_focus", LensRole::growingEdge, true), std::nullopt);

    // Standout subtitles and carry-forwards.
    EXPECT_EQ(standoutSubtitle(breadth), "A breadth move that opened the question instead of narrowing it.");
    EXPECT_EQ(standoutSubtitle(info), "A synthesis move that pulled context from more than one source.");
    EXPECT_EQ(standoutSubtitle(task), "A task move that sequenced what came after.");
    EXPECT_EQ(standoutSubtitle(quant), "A quantitative move that grounded a vague claim in a number.");
    EXPECT_EQ(standoutSubtitle("other"), "A standout prompt from today.");

    const auto daily = dailyCarryForward(quant);
    EXPECT_EQ(daily.label, "TAKE INTO TOMORROW");
    EXPECT_EQ(daily.accentDimension, quant);
    EXPECT_EQ(daily.body,
              "Anchor in magnitude. You did this best today with Quantitative Reasoning \u2014 bring a "
              "rough number into tomorrow's first vague prompt.");
    EXPECT_EQ(
        dailyCarryForward(breadth).body,
        "Open the question first. You did this best today with Breadth \u2014 bring it to your first prompt "
        "tomorrow.");
    EXPECT_EQ(
        dailyCarryForward(info).body,
        "Synthesize before drafting. You did this best today with Information \u2014 pull two sources before "
        "tomorrow's first strategic prompt.");
    EXPECT_EQ(dailyCarryForward(task).body,
              "Sequence what comes next. You did this best today with Tasks \u2014 "
              "start tomorrow by naming the next-after-this.");
    EXPECT_EQ(
        dailyCarryForward("other").body,
        "Carry forward whichever lens earned today's standout \u2014 it's the move that set the pattern.");
    EXPECT_EQ(dailyCarryForward("other").accentDimension, "other");

    RecapInsights::LensSummary strongest, present, edge;
    strongest.dimension = breadth;
    strongest.role = LensRole::strongest;
    present.dimension = task;
    present.role = LensRole::present;
    edge.dimension = quant;
    edge.role = LensRole::growingEdge;
    const auto weekly = weeklyCarryForward({present, strongest, edge});
    EXPECT_EQ(weekly.label, "CARRY INTO NEXT WEEK");
    EXPECT_EQ(weekly.body,
              "The breadth habit set the tone for the strongest days. Keep it. Layer in one quantitative "
              "reasoning move on your biggest prompts next week.");
    EXPECT_EQ(weekly.accentDimension, breadth);
    EXPECT_EQ(weeklyCarryForward({}).body,
              "Carry forward whichever lens led this week. Layer in one move from your quietest lens.");
    EXPECT_EQ(weeklyCarryForward({strongest}).accentDimension, breadth);

    // Header lines, range labels, the rewrite line.
    EXPECT_EQ(dailyHeaderMeta("2025-03-14", 1), "Friday, Mar 14 \u00B7 1 prompt");
    EXPECT_EQ(dailyHeaderMeta("2025-03-14", 0), "Friday, Mar 14 \u00B7 0 prompts");
    EXPECT_EQ(dailyHeaderMeta("not a day", 3), ",  \u00B7 3 prompts");
    EXPECT_EQ(weeklyHeaderMeta(1, 1), "1 prompts \u00B7 1 of 7 days");
    EXPECT_EQ(weeklyRangeLabel(sevenISODates("2025-03-09")), "Mar 3 \u2014 9");
    EXPECT_EQ(weeklyRangeLabel(sevenISODates("2025-04-03")), "Mar 28 \u2014 Apr 3");
    EXPECT_EQ(weeklyRangeLabel({}), "");
    EXPECT_EQ(rewriteOpportunityLine(0, "Ctrl+Shift+M"), std::nullopt);
    EXPECT_EQ(rewriteOpportunityLine(1, "Ctrl+Shift+M"),
              "1 of this week's lightest prompts went out without a Ctrl+Shift+M rewrite.");
    EXPECT_EQ(rewriteOpportunityLine(3, "Meta+Alt+K"),
              "3 of this week's lightest prompts went out without a Meta+Alt+K rewrite.");

    // Dates.
    EXPECT_EQ(formatISO("2025-03-10", "EEEE"), "Monday");
    EXPECT_EQ(formatISO("2025-03-10", "EEE"), "Mon");
    EXPECT_EQ(formatISO("2025-03-09", "d"), "9");
    EXPECT_EQ(formatISO("2025-13-01", "d"), "");
    EXPECT_EQ(parseISO("2025-03-09"),
              QDateTime(QDate(2025, 3, 9), QTime(0, 0), QTimeZone("America/New_York")));
    EXPECT_EQ(parseISO("2025-3-9"), std::nullopt);
}

TEST_F(RecapTextsTest, HeadlineObservationsBeforeAndAfterNoon) {
    using RecapDataSource::dailyHeadlineObservation;
    const QDateTime morning = localTime("2025-03-14 11:59");
    const QDateTime noon = localTime("2025-03-14 12:00");
    const QString inMotion =
        "Today is still in motion. Check back after noon \u2014 the pattern sharpens once the day "
        "has had a chance to write itself.";
    EXPECT_EQ(dailyHeadlineObservation(PatternCode::of(Kind::balanced), info, 40, morning), inMotion);
    EXPECT_EQ(dailyHeadlineObservation(PatternCode::of(Kind::balanced), info, 40, noon),
              "All four lenses active. Today was balanced across the practice.");
    EXPECT_EQ(dailyHeadlineObservation(PatternCode::of(Kind::balanced), info, 14, noon),
              "Today is still warming up. The pattern will sharpen as more prompts come through.");

    const std::pair<PatternCode, QString> daily[] = {
        {PatternCode::singleExtreme(task), "Today went deep on tasks."},
        {PatternCode::unhandledCodomFallback(info), "Two lenses led today's thinking."},
        {PatternCode::of(Kind::breadthDominant), "Wide net, fast jumps. Breadth showed up most often today."},
        {PatternCode::of(Kind::infoDominant),
         "Synthesis day \u2014 information work pulled today's thinking together."},
        {PatternCode::of(Kind::taskDominant), "Execution day \u2014 task moves drove the pattern forward."},
        {PatternCode::of(Kind::quantDominant),
         "Numbers-led day \u2014 quantitative reasoning shaped the questions."},
        {PatternCode::of(Kind::breadthInfoCodom),
         "Map-making \u2014 pulling sources together and opening the question."},
        {PatternCode::of(Kind::taskQuantCodom),
         "Building on evidence \u2014 sequencing grounded in real numbers."},
        {PatternCode::of(Kind::breadthQuantCodom), "Open the space, then size it."},
        {PatternCode::of(Kind::infoTaskCodom), "Information into action \u2014 research, then sequence."},
        {PatternCode::of(Kind::lowVolume),
         "Building your pattern. As more prompts come through, the shape will sharpen."},
        {PatternCode::of(Kind::stillResolving), "Today's pattern is still resolving."},
        {PatternCode::of(Kind::quietDay), "A light day on every lens."},
    };
    for (const auto& [code, text] : daily) {
        EXPECT_EQ(dailyHeadlineObservation(code, breadth, 20, noon), text);
        EXPECT_EQ(dailyHeadlineObservation(code, breadth, 20, morning), inMotion);
    }

    using RecapDataSource::weeklyHeadlineObservation;
    const QString lighter =
        "A lighter week. The recap shows what showed up; next week is where the shape lands.";
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::taskDominant), task, 59), lighter);
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::balanced), task, 59), lighter);
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::taskDominant), task, 60),
              "Tasks pulled the week together \u2014 appearing across most active days.");
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::balanced), task, 60),
              "All four lenses showed up across the week. A broad week, evenly weighted.");
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::lowVolume), task, 60),
              "Building your week. As more prompts come through, the shape will sharpen.");
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::stillResolving), task, 60),
              "The week's pattern is still resolving.");
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::of(Kind::quietDay), task, 60),
              "A quiet week across every lens.");
    EXPECT_EQ(weeklyHeadlineObservation(PatternCode::singleExtreme(task), quant, 80),
              "Quantitative Reasoning pulled the week together \u2014 appearing across most active days.");
}

TEST_F(RecapTextsTest, MilestonePill) {
    using MilestonePillCopy::copy;
    using Strings = MilestonePillCopy::Strings;
    const QDateTime firstUse(QDate(2025, 3, 1), QTime(0, 0), QTimeZone("America/New_York"));
    const std::pair<MilestoneKind, Strings> rows[] = {
        {MilestoneKind::totalPrompts(10000),
         {"MILESTONE", "10,000 PROMPTS", "Total prompts thought through on Quorrin"}},
        {MilestoneKind::totalPrompts(250),
         {"MILESTONE", "250 PROMPTS", "Total prompts thought through on Quorrin"}},
        {MilestoneKind::personalBest(1200, 900),
         {"PERSONAL BEST", "1200 PROMPTS", "Most prompts in a single day on Quorrin"}},
        {MilestoneKind::personalBest(1, 0),
         {"PERSONAL BEST", "1 PROMPTS", "Most prompts in a single day on Quorrin"}},
        {MilestoneKind::anniversary(365, firstUse),
         {"ANNIVERSARY", "365 DAYS THINKING", "Started March 1, 2025"}},
        {MilestoneKind::firstPatternHit("ORDER FROM CHAOS"),
         {"FIRST TIME", "ORDER FROM CHAOS", "Your first ORDER FROM CHAOS day on Quorrin"}},
    };
    for (const auto& [kind, strings] : rows) {
        const Strings got = copy(kind);
        EXPECT_EQ(got.kicker, strings.kicker);
        EXPECT_EQ(got.verdict, strings.verdict);
        EXPECT_EQ(got.subtitle, strings.subtitle);
    }
}
