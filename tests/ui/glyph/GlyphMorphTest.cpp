// The score moment's clock and tables, and which measures the user has met.
#include "ui/glyph/GlyphIntroState.h"
#include "ui/glyph/GlyphMarkData.h"
#include "ui/glyph/GlyphMorph.h"

#include "Platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using GlyphMorph::Frame;

TEST(GlyphMorphTables, DepthsAndLinksFromNodeNine) {
    EXPECT_EQ(GlyphMorph::depths(), (std::vector<int>{2, 3, 3, 2, 4, 1, 3, 2, 3, 0, 2, 3, 2,
                                                      1, 2, 3, 1, 2, 3, 2, 2, 2, 3, 3, 4, 5}));
    EXPECT_EQ(GlyphMorph::maxDepth(), 5);
    const std::vector<std::array<int, 3>> expected{
        {0, 1, 2},   {0, 2, 2},   {5, 0, 1},   {1, 4, 3},   {7, 1, 2},   {3, 2, 2},   {5, 3, 1},
        {3, 6, 2},   {3, 10, 2},  {8, 4, 3},   {5, 7, 1},   {9, 5, 0},   {5, 16, 1},  {10, 6, 2},
        {6, 11, 3},  {7, 8, 2},   {7, 12, 2},  {8, 15, 3},  {9, 13, 0},  {9, 16, 0},  {13, 10, 1},
        {14, 11, 2}, {12, 15, 2}, {16, 12, 1}, {12, 18, 2}, {13, 14, 1}, {13, 17, 1}, {13, 19, 1},
        {16, 20, 1}, {16, 21, 1}, {17, 19, 2}, {17, 22, 2}, {21, 18, 2}, {19, 20, 2}, {19, 23, 2},
        {20, 21, 2}, {20, 23, 2}, {22, 23, 3}, {23, 24, 3}, {24, 25, 4}};
    const auto& links = GlyphMorph::links();
    ASSERT_EQ(links.size(), expected.size());
    for (std::size_t i = 0; i < links.size(); ++i)
        EXPECT_EQ(links[i], (GlyphMorph::Link{expected[i][0], expected[i][1], expected[i][2]}))
            << "link " << i;
    EXPECT_EQ(GlyphMorph::timeline().total(), 3250);
}

TEST(GlyphMorphFrame, TheMomentAtItsTelltaleInstants) {
    const Frame start = GlyphMorph::frame(0, 12, false);
    EXPECT_EQ(start.brainDraw, 1);
    EXPECT_EQ(start.swoop, std::make_pair(0.0, 0.0));
    EXPECT_TRUE(start.swoopIsLens);
    EXPECT_EQ(start.icon, std::vector<double>(12, 0.0));
    EXPECT_EQ(start.brainOpacity, 1);
    EXPECT_EQ(start.iconOpacity, 1);
    EXPECT_FALSE(start.brainLensColor);

    const Frame forwardEnd = GlyphMorph::frame(1200, 12, false);
    EXPECT_EQ(forwardEnd.brainDraw, 0);
    ASSERT_TRUE(forwardEnd.swoop);
    EXPECT_DOUBLE_EQ(forwardEnd.swoop->first, 1.15);
    EXPECT_DOUBLE_EQ(forwardEnd.swoop->second, 1.15);
    EXPECT_EQ(forwardEnd.icon[0], 1);

    const Frame hold = GlyphMorph::frame(1500, 12, false);
    EXPECT_EQ(hold, (Frame{0, std::nullopt, true, std::vector<double>(12, 1.0), 1, 1, false}));

    const Frame end = GlyphMorph::frame(3250, 12, false);
    EXPECT_EQ(end.brainDraw, 1);
    EXPECT_EQ(end.icon, std::vector<double>(12, 0.0));
    EXPECT_EQ(end.swoop, std::make_pair(1.15, 1.15));
    EXPECT_FALSE(end.swoopIsLens);

    // Midway through the forward arc the head leads the tail.
    const Frame sweeping = GlyphMorph::frame(410, 12, false);
    ASSERT_TRUE(sweeping.swoop);
    EXPECT_GT(sweeping.swoop->second, sweeping.swoop->first);
    EXPECT_NEAR(sweeping.brainDraw, 0, 1e-12) << "the mark is gone by 300 ms";

    // 31 strokes: the last is about 71 % drawn when the forward phase ends.
    EXPECT_NEAR(GlyphMorph::frame(1200, 31, false).icon.back(), 0.71, 0.01);
}

TEST(GlyphMorphFrame, ReverseErasesTheLeadStrokeLastAndDetailsInTurn) {
    // n = 1: only the lead stroke; at u = 385 (midway through 220..550) it is half erased.
    const Frame one = GlyphMorph::frame(2000 + 385, 1, false);
    ASSERT_EQ(one.icon.size(), 1u);
    EXPECT_NEAR(one.icon[0], 0.5, 1e-9);
    // n = 2: the single detail stroke uses s = 0 (erased over 0..320).
    const Frame two = GlyphMorph::frame(2000 + 160, 2, false);
    ASSERT_EQ(two.icon.size(), 2u);
    EXPECT_NEAR(two.icon[1], 0.5, 1e-9);
    EXPECT_EQ(two.icon[0], 1);
    // n = 3: the second detail starts 100 ms after the first (starts spread over 0..200 ms).
    const Frame three = GlyphMorph::frame(2000 + 260, 3, false);
    EXPECT_NEAR(three.icon[2], 0.5, 1e-9);
    EXPECT_NEAR(three.icon[1], 0.026367, 1e-6);
    EXPECT_NEAR(three.icon[0], 1 - 4 * std::pow(40.0 / 330, 3), 1e-12) << "the lead stroke only begins to go";
}

TEST(GlyphMorphFrame, ReducedMotionAndNoIconCrossFadeWithoutTheArc) {
    const Frame reduced = GlyphMorph::frame(1000, 8, true);
    EXPECT_EQ(reduced.iconOpacity, 1);
    EXPECT_EQ(reduced.brainOpacity, 0);
    EXPECT_EQ(reduced.icon, std::vector<double>(8, 1.0));
    EXPECT_TRUE(reduced.brainLensColor);
    EXPECT_FALSE(reduced.swoop);
    EXPECT_EQ(reduced.brainDraw, 1);

    const struct {
        double t;
        bool lens;
    } lensColour[] = {{200, false}, {201, true}, {2999, true}, {3000, false}};
    for (const auto& c : lensColour)
        EXPECT_EQ(GlyphMorph::frame(c.t, 8, true).brainLensColor, c.lens) << c.t;
    EXPECT_EQ(GlyphMorph::frame(0, 8, true).icon, std::vector<double>(8, 0.0)) << "hidden before 300 ms";

    for (double t : {0.0, 600.0, 1500.0, 3250.0}) {
        const Frame none = GlyphMorph::frame(t, 0, false);
        EXPECT_FALSE(none.swoop) << t;
        EXPECT_EQ(none.brainDraw, 1);
        EXPECT_TRUE(none.icon.empty());
        EXPECT_EQ(none.iconOpacity, 0);
        EXPECT_EQ(none.brainOpacity, 1);
    }
}

TEST(GlyphMorphBurst, SparksSizeAndReachFollowTheClampedStrength) {
    const struct {
        std::optional<double> strength;
        double markPt;
        GlyphMorph::BurstPlan plan;
    } cases[] = {
        {0.0, 17, {0, 0, 19.76, 40}},       {0.5, 17, {0.5, 7, 32.94, 115}},
        {1.0, 17, {1, 14, 46.12, 190}},     {1.7, 17, {1, 14, 46.12, 190}},
        {-0.2, 17, {0, 0, 19.76, 40}},      {std::nullopt, 17, {0.5, 7, 32.94, 115}},
        {0.25, 17, {0.25, 4, 26.35, 77.5}}, {0.5, 0.5, {0.5, 7, 560, 115}},
        {0.5, 40, {0.5, 7, 20, 115}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markPt);
        const auto plan = GlyphMorph::burstPlan(c.strength, c.markPt);
        EXPECT_DOUBLE_EQ(plan.strength, c.plan.strength);
        EXPECT_EQ(plan.sparks, c.plan.sparks);
        EXPECT_NEAR(plan.sparkSize, c.plan.sparkSize, 0.005);
        EXPECT_DOUBLE_EQ(plan.reach, c.plan.reach);
    }
}

TEST(GlyphMorphTexts, StrongLensLineCountsScoresOfThreeOrMore) {
    const struct {
        QMap<QString, int> scores;
        const char* line;
    } cases[] = {
        {{}, "strong on none of the four lenses"},
        {{{"information_management", 3},
          {"task_management", 3},
          {"breadth_of_approach", 3},
          {"quantitative", 2}},
         "strong on three of the four lenses"},
        {{{"information_management", 5},
          {"task_management", 4},
          {"breadth_of_approach", 3},
          {"quantitative", 3}},
         "strong on all four lenses"},
        {{{"quantitative", 3}, {"unknown", 5}}, "strong on one of the four lenses"},
        {{{"task_management", 2}, {"breadth_of_approach", 4}, {"quantitative", 5}},
         "strong on two of the four lenses"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlyphMorph::strongLensLine(c.scores), QString::fromLatin1(c.line));
    EXPECT_EQ(GlyphMorph::intro().size(), 4u);
    EXPECT_EQ(GlyphMorph::intro().at("task_management").icon,
              QStringLiteral("The green gears are its icon."));
    EXPECT_TRUE(GlyphMorph::intro()
                    .at("quantitative")
                    .what.endsWith(QStringLiteral("Numbers keep the thinking grounded.")));
    for (auto c : {GlyphMorph::Celebration::first, GlyphMorph::Celebration::exceptional,
                   GlyphMorph::Celebration::newLens})
        EXPECT_EQ(GlyphMorph::celebrationFromString(GlyphMorph::toString(c)), c);
    EXPECT_EQ(GlyphMorph::toString(GlyphMorph::Celebration::newLens), QStringLiteral("new_lens"));
}

TEST(GlyphIntroStateTest, IntroducedMeasuresAreAppendedOnceAndOnlyWithAnIntroduction) {
    UserDefaults defaults;
    EXPECT_FALSE(GlyphIntroState::introduced("quantitative", defaults));
    EXPECT_TRUE(GlyphIntroState::markIntroduced("quantitative", defaults));
    EXPECT_FALSE(GlyphIntroState::markIntroduced("quantitative", defaults)) << "never twice";
    EXPECT_FALSE(GlyphIntroState::markIntroduced("charisma", defaults)) << "no introduction for it";
    EXPECT_TRUE(GlyphIntroState::markIntroduced("task_management", defaults));
    EXPECT_TRUE(GlyphIntroState::introduced("quantitative", defaults));
    EXPECT_EQ(defaults.arrayForKey(GlyphIntroState::introducedMeasuresKey),
              (QVariantList{"quantitative", "task_management"}));

    // Anything but a list reads as none, and the next mark replaces it.
    for (const QVariant& junk : {QVariant("quantitative"), QVariant(7), QVariant(QVariantMap{{"a", 1}})}) {
        SCOPED_TRACE(junk.typeName());
        defaults.set(GlyphIntroState::introducedMeasuresKey, junk);
        EXPECT_FALSE(GlyphIntroState::introduced("quantitative", defaults));
        EXPECT_TRUE(GlyphIntroState::markIntroduced("quantitative", defaults));
        EXPECT_EQ(defaults.arrayForKey(GlyphIntroState::introducedMeasuresKey), QVariantList{"quantitative"});
    }
}

TEST(GlyphIntroStateTest, AFirstReadingNeedsBothFlagsAndNoStampYet) {
    UserDefaults defaults;
    const struct {
        bool verified, only, stamped, first;
    } cases[] = {{true, true, false, true},
                 {false, true, false, false},
                 {true, false, false, false},
                 {false, false, false, false},
                 {true, true, true, false}};
    for (const auto& c : cases) {
        if (c.stamped)
            defaults.set(GlyphIntroState::firstReadingShownAtKey, 1.8e9);
        else
            defaults.remove(GlyphIntroState::firstReadingShownAtKey);
        EXPECT_EQ(GlyphIntroState::isFirstReading(c.verified, c.only, defaults), c.first)
            << c.verified << c.only << c.stamped;
    }
}

} // namespace
