#include "core/NextDraftNudge.h"

#include <gtest/gtest.h>

namespace {

using Scores = QMap<QString, int>;

// 10:00 on some day, in seconds since 1970.
constexpr double tenOClock = 1'741'946'400;

TEST(NextDraftNudge, WeakLensIsTheLowestMeasureWhenTheBestIsOneOrTwo) {
    struct Case {
        const char* name;
        Scores scores;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"tie on the lowest: the earlier measure",
         {{"information_management", 2},
          {"task_management", 1},
          {"breadth_of_approach", 2},
          {"quantitative", 1}},
         "task_management"},
        {"best 3 is above the threshold",
         {{"information_management", 3},
          {"task_management", 1},
          {"breadth_of_approach", 1},
          {"quantitative", 1}},
         std::nullopt},
        {"all zero", {{"information_management", 0}, {"task_management", 0}}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"a missing measure counts as 0",
         {{"information_management", 1}, {"task_management", 2}, {"quantitative", 1}},
         "breadth_of_approach"},
        {"an unknown key is ignored",
         {{"novelty", 1},
          {"information_management", 2},
          {"task_management", 2},
          {"breadth_of_approach", 2},
          {"quantitative", 2}},
         "information_management"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextDraftNudge::weakLens(c.scores, 2), c.expected);
    }
}

TEST(NextDraftNudge, RecordingAWeakPromptLeavesItPendingAndAStrongOneClearsIt) {
    UserDefaults defaults;
    NextDraftNudge::recordScore({{"information_management", 1},
                                 {"task_management", 2},
                                 {"breadth_of_approach", 2},
                                 {"quantitative", 2}},
                                tenOClock, defaults);
    EXPECT_EQ(defaults.object("nextDraftNudge.pendingLens").toString(), "information_management");
    EXPECT_EQ(defaults.object("nextDraftNudge.pendingAt").toDouble(), tenOClock);
    NextDraftNudge::recordScore({{"information_management", 3}, {"task_management", 1}}, tenOClock + 5,
                                defaults);
    EXPECT_FALSE(defaults.contains("nextDraftNudge.pendingLens"));
    EXPECT_FALSE(defaults.contains("nextDraftNudge.pendingAt"));
}

TEST(NextDraftNudge, APendingMeasureIsOfferedForTwoHoursOncePerDayOutsideADismissal) {
    struct Case {
        const char* name;
        double now;
        bool glyphHidden = false;
        std::function<void(UserDefaults&)> arrange;
        bool offered;
    };
    const std::vector<Case> cases{
        {"at the weak prompt", tenOClock, false, {}, true},
        {"11:59:59", tenOClock + 7199, false, {}, true},
        {"12:00:00", tenOClock + 7200, false, {}, true},
        {"12:00:01", tenOClock + 7201, false, {}, false},
        {"a clock set before the prompt", tenOClock - 1, false, {}, false},
        {"the glyph hidden", tenOClock + 10, true, {}, false},
        {"switched off", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.enabled", false); }, false},
        {"switched on explicitly", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.enabled", true); }, true},
        {"already shown today", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.shownDay", "2025-03-14"); }, false},
        {"shown on another day", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.shownDay", "2025-03-13"); }, true},
        {"dismissed until later", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.dismissedUntil", tenOClock + 11); }, false},
        {"a dismissal that just ended", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.dismissedUntil", tenOClock + 10); }, true},
        {"a pending time stored as text", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.pendingAt", QString::number(tenOClock, 'f', 0)); },
         false},
        {"a pending measure stored as a number", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.pendingLens", 3); }, false},
        {"a dismissal stored as text", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.dismissedUntil", "tomorrow"); }, true},
        {"the switch stored as text", tenOClock + 10, false,
         [](UserDefaults& d) { d.set("nextDraftNudge.enabled", "no"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults;
        NextDraftNudge::recordScore({{"quantitative", 2}}, tenOClock, defaults);
        if (c.arrange)
            c.arrange(defaults);
        EXPECT_EQ(NextDraftNudge::lensToShow(c.glyphHidden, c.now, "2025-03-14", defaults),
                  c.offered ? std::optional<QString>("information_management") : std::nullopt);
    }
}

TEST(NextDraftNudge, AfterANudgeWasShownTheNextOneWaitsForMidnightAndItsOwnTwoHours) {
    UserDefaults defaults;
    NextDraftNudge::recordScore({{"quantitative", 1}}, tenOClock, defaults);
    NextDraftNudge::markShown("information_management", tenOClock + 60, "2025-03-14", defaults);
    EXPECT_FALSE(defaults.contains("nextDraftNudge.pendingLens"));

    // 15:00 the same day: pending, never offered (past its two hours by midnight).
    NextDraftNudge::recordScore({{"task_management", 1}}, tenOClock + 5 * 3600, defaults);
    EXPECT_EQ(NextDraftNudge::lensToShow(false, tenOClock + 5 * 3600, "2025-03-14", defaults), std::nullopt);
    EXPECT_EQ(NextDraftNudge::lensToShow(false, tenOClock + 14 * 3600 + 60, "2025-03-15", defaults),
              std::nullopt);

    // 23:30: offered after midnight until 01:30.
    NextDraftNudge::recordScore({{"task_management", 1}}, tenOClock + 13.5 * 3600, defaults);
    EXPECT_EQ(NextDraftNudge::lensToShow(false, tenOClock + 13.9 * 3600, "2025-03-14", defaults),
              std::nullopt);
    EXPECT_EQ(NextDraftNudge::lensToShow(false, tenOClock + 15 * 3600, "2025-03-15", defaults),
              std::optional<QString>("information_management"));
    EXPECT_EQ(NextDraftNudge::lensToShow(false, tenOClock + 15.5 * 3600 + 1, "2025-03-15", defaults),
              std::nullopt);
}

TEST(NextDraftNudge, TheMentorHotKeyWithinAMinuteOfTheNudgeCountsOnce) {
    struct Case {
        const char* name;
        double pressAfter;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"at once", 0, "breadth_of_approach"},
        {"60 s after", 60, "breadth_of_approach"},
        {"61 s after", 61, std::nullopt},
        {"before the nudge", -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults;
        EXPECT_EQ(NextDraftNudge::markEngagedIfRecent(tenOClock, defaults), std::nullopt)
            << "nothing shown yet";
        NextDraftNudge::markShown("breadth_of_approach", tenOClock, "2025-03-14", defaults);
        EXPECT_EQ(NextDraftNudge::markEngagedIfRecent(tenOClock + c.pressAfter, defaults), c.expected);
        EXPECT_EQ(NextDraftNudge::markEngagedIfRecent(tenOClock + c.pressAfter, defaults), std::nullopt)
            << "a second press";
    }
    EXPECT_FALSE(NextDraftNudge::isEngagement(std::nullopt, std::nullopt, tenOClock));
    EXPECT_FALSE(NextDraftNudge::isEngagement(tenOClock, tenOClock, tenOClock + 1));
    EXPECT_TRUE(NextDraftNudge::isEngagement(tenOClock, tenOClock - 100, tenOClock + 1));

    // A new shown nudge can be engaged again.
    UserDefaults defaults;
    NextDraftNudge::markShown("quantitative", tenOClock, "2025-03-14", defaults);
    NextDraftNudge::markEngagedIfRecent(tenOClock + 1, defaults);
    NextDraftNudge::markShown("task_management", tenOClock + 86400, "2025-03-15", defaults);
    EXPECT_EQ(NextDraftNudge::markEngagedIfRecent(tenOClock + 86401, defaults),
              std::optional<QString>("task_management"));
}

TEST(NextDraftNudge, ClearAllKeepsTheUsersSwitch) {
    UserDefaults defaults;
    defaults.set("nextDraftNudge.enabled", false);
    defaults.set("nextDraftNudge.dismissedUntil", tenOClock);
    NextDraftNudge::recordScore({{"quantitative", 1}}, tenOClock, defaults);
    NextDraftNudge::markShown("quantitative", tenOClock, "2025-03-14", defaults);
    NextDraftNudge::markEngagedIfRecent(tenOClock, defaults);
    NextDraftNudge::recordScore({{"quantitative", 1}}, tenOClock, defaults);
    NextDraftNudge::clearAll(defaults);
    EXPECT_EQ(defaults.dictionaryRepresentation().keys(), QStringList{"nextDraftNudge.enabled"});
    EXPECT_FALSE(NextDraftNudge::isEnabled(defaults));
}

} // namespace
