#include "LabFixtures.h"
#include "lab/ThinkingLabCopy.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace LabFixtures;
namespace Copy = ThinkingLabCopy;

namespace {

// Facts set by hand: the copy reads fields, not prompts.
Facts base40() {
    Facts f;
    f.count = 212;
    f.mixPct = LensMap<double>{{40, 30, 20, 10}};
    f.dominant = Lens::im;
    f.second = Lens::tm;
    f.rarest = Lens::q;
    f.pairs = {Pair{Lens::im, Lens::tm, 90, 42.5}, Pair{Lens::im, Lens::bo, 40, 18.9},
               Pair{Lens::tm, Lens::bo, 30, 14.2}, Pair{Lens::bo, Lens::q, 20, 9.4},
               Pair{Lens::tm, Lens::q, 9, 4.2},    Pair{Lens::im, Lens::q, 5, 2.5}};
    f.rarePair = f.pairs.last();
    return f;
}

Facts tiedPairs() {
    Facts f = base40();
    f.pairs = {Pair{Lens::im, Lens::tm, 90, 42.5}, Pair{Lens::im, Lens::bo, 40, 18.9},
               Pair{Lens::tm, Lens::bo, 30, 14.2}, Pair{Lens::bo, Lens::q, 20, 9.4},
               Pair{Lens::im, Lens::q, 0, 0},      Pair{Lens::tm, Lens::q, 0, 0}};
    f.rarePair = f.pairs.last();
    return f;
}

Answer mix(double im, double tm, double bo, double q) {
    return Answer::makeMix({{Lens::im, im}, {Lens::tm, tm}, {Lens::bo, bo}, {Lens::q, q}});
}

} // namespace

TEST(LabCopy, EveryTextAsWritten) {
    Facts grammar = base40();
    grammar.afterInfo = Lens::tm;
    grammar.transitions[Lens::im][Lens::tm] = 6;
    grammar.rowTotals[Lens::im] = 13;
    grammar.switchPct = 62;
    grammar.breadthBegets = 1.8;
    Facts noFollow = base40();
    noFollow.breadthBegets = 1.3;
    noFollow.switchPct = 0;

    Facts ceiling = base40();
    ceiling.gapLens = Lens::bo;
    ceiling.ceiling[Lens::bo] = Ceiling{5, 2, 3};
    Facts gapQ = base40();
    gapQ.gapLens = Lens::q;
    Facts rarestBo = base40();
    rarestBo.rarest = Lens::bo;

    Facts strength = base40();
    strength.strengthCounts = StrengthCounts{4, 9, 2};
    strength.strengthAnswer = StrengthBand::solid;
    Facts strongOne = strength;
    strongOne.strengthCounts.strong = 1;
    Facts strongNone = strength;
    strongNone.strengthCounts.strong = 0;

    Facts rhythm = base40();
    rhythm.sharpestHour = 10;
    rhythm.partAnswer = DayPart::morning;
    rhythm.busiestHour = 14;
    Facts lineUp = rhythm;
    lineUp.sharpestHour = 9;
    lineUp.busiestHour = 9;

    Facts session = base40();
    session.sessionCounts = SessionCounts{5, 2, 1};
    session.sessionAnswer = SessionShape::climbs;
    for (int i = 0; i < 8; ++i)
        session.sessions.append(Session{});
    Facts fades = session;
    fades.sessionAnswer = SessionShape::fades;
    Facts noSession = base40();

    Facts gap = base40();
    gap.mixPct = LensMap<double>{{40, 25, 25, 10}};

    Facts lean = base40();
    lean.dominant = Lens::tm;
    lean.second = Lens::im;
    lean.mixPct = LensMap<double>{{30.2, 41.4, 21, 7.4}};

    Facts sixTwoFive = base40();
    sixTwoFive.pairs.last().pct = 6.25;
    sixTwoFive.rarePair = sixTwoFive.pairs.last();

    Snapshot since;
    since.mixPct = {{"im", 40}, {"tm", 27.5}, {"bo", 20}, {"q", 10}};
    since.rarest = "q";
    since.sharpestHour = 14;
    Facts sinceNow = base40();
    sinceNow.sharpestHour = 9;

    struct Case {
        QString got;
        QString expected;
    };
    const std::vector<Case> cases{
        {Copy::question(Step::mix, base40()), "What share of your prompts lead with each lens?"},
        {Copy::question(Step::grammar, base40()),
         "After an Information prompt, which lens do you think your next prompt usually leads with?"},
        {Copy::question(Step::ceiling, gapQ),
         "What's the highest score you've ever reached on Quantitative?"},
        {Copy::question(Step::pairs, base40()),
         "Which two lenses do you think you combine least in a single prompt?"},
        {Copy::question(Step::strength, rarestBo),
         "Breadth is the lens you reach for least. When it does show up, how strong is it usually?"},
        {Copy::question(Step::rhythm, base40()), "When do you think you're sharpest?"},
        {Copy::question(Step::session, base40()),
         "Over one conversation, does your prompt quality climb, hold, or fade?"},
        {Copy::metaStep(1), "Step 1 of 7 · guess first, then see your prompts"},
        {Copy::metaAnswered(3), "Step 3 of 7 · as you answered it"},

        {Copy::verdictDetail(Step::mix, base40(), mix(46, 24, 26, 4)), "off by 6 points on average"},
        {Copy::verdictDetail(Step::mix, base40(), mix(42.5, 27.5, 22.5, 7.5)), "off by 3 points on average"},
        {Copy::verdictDetail(Step::mix, base40(), mix(0, 0, 0, 0)), "off by 10 points on average"},
        {Copy::verdictDetail(Step::mix, base40(), Answer::makeLens(Lens::im)), ""},
        {Copy::verdictDetail(Step::grammar, grammar, Answer{}),
         "after Information you most often go to Task (46%)"},
        {Copy::verdictDetail(Step::grammar, base40(), Answer{}),
         "after Information you most often go to Information (0%)"},
        {Copy::verdictDetail(Step::ceiling, ceiling, Answer{}),
         "your best Breadth is 5 (3×) · you usually sit at 2"},
        {Copy::verdictDetail(Step::pairs, base40(), Answer::makePair(Lens::q, Lens::im)),
         "your quietest pairing is Information + Quantitative · 2.5% of prompts"},
        {Copy::verdictDetail(Step::pairs, tiedPairs(), Answer::makeLens(Lens::im)),
         "Task + Quantitative tied for quietest · 0.0% of prompts"},
        {Copy::verdictDetail(Step::pairs, tiedPairs(), Answer::makePair(Lens::q, Lens::im)),
         "Information + Quantitative tied for quietest · 0.0% of prompts"},
        {Copy::verdictDetail(Step::pairs, tiedPairs(), Answer::makePair(Lens::im, Lens::tm)),
         "Task + Quantitative tied for quietest · 0.0% of prompts"},
        {Copy::verdictDetail(Step::pairs, sixTwoFive, Answer{}),
         "your quietest pairing is Information + Quantitative · 6.2% of prompts"},
        {Copy::verdictDetail(Step::strength, strength, Answer{}),
         "Quantitative usually lands solid (3) · 4 modest · 9 solid · 2 strong"},
        {Copy::verdictDetail(Step::rhythm, rhythm, Answer{}), "your sharpest hour is 10:00 · the morning"},
        {Copy::verdictDetail(Step::rhythm, base40(), Answer{}), "your prompts don't cover enough hours yet"},
        {Copy::verdictDetail(Step::session, session, Answer{}),
         "your conversations mostly climb (5 climb · 2 hold · 1 fade of your last 8)"},
        {Copy::verdictDetail(Step::session, noSession, Answer{}),
         "your conversations mostly hold steady (0 climb · 0 hold · 0 fade of your last 0)"},

        {Copy::insight(Step::mix, gap, mix(40, 40, 10, 10)),
         "Biggest gap: Task. You guessed 40%; your prompts say 25%. You feel like you reach for it more than "
         "you do."},
        {Copy::insight(Step::mix, gap, mix(40, 10, 40, 10)),
         "Biggest gap: Task. You guessed 10%; your prompts say 25%. You use it more than you give yourself "
         "credit for."},
        // Right to the point, or off by less than the rounding shows: no lean is claimed.
        {Copy::insight(Step::mix, gap, mix(40, 25, 25, 10)),
         "Biggest gap: Information. You guessed 40%; your prompts say 40%."},
        {Copy::insight(Step::mix, gap, mix(40.4, 24.6, 25, 10)),
         "Biggest gap: Information. You guessed 40%; your prompts say 40%."},
        {Copy::insight(Step::mix, gap, Answer::makeScore(1)), ""},
        {Copy::insight(Step::grammar, grammar, Answer{}),
         "You switch lenses on 62% of back-to-back prompts. And once Breadth starts, you stay with it 1.8× "
         "longer "
         "than usual."},
        {Copy::insight(Step::grammar, noFollow, Answer{}),
         "You switch lenses on 0% of back-to-back prompts."},
        {Copy::insight(Step::ceiling, ceiling, Answer{}),
         "You've done 5 on Breadth before, so you can do it again. Look at the prompts that got there and "
         "borrow "
         "from them."},
        {Copy::insight(Step::pairs, tiedPairs(), Answer::makePair(Lens::im, Lens::q)),
         "You've rarely put Task and Quantitative in the same prompt. Trying it once is an easy way to ask a "
         "kind of "
         "question you haven't asked yet."},
        {Copy::insight(Step::strength, strength, Answer{}),
         "You've landed Quantitative at 4 or 5 on 2 prompts. The strength is already there; you just don't "
         "call on it "
         "often."},
        {Copy::insight(Step::strength, strongOne, Answer{}),
         "You've landed Quantitative at 4 or 5 on 1 prompt. The strength is already there; you just don't "
         "call on it "
         "often."},
        {Copy::insight(Step::strength, strongNone, Answer{}),
         "Quantitative hasn't reached 4 or 5 yet, so your next strong Quantitative prompt will be a first."},
        {Copy::insight(Step::rhythm, rhythm, Answer{}),
         "Your busiest hour is 14:00 but your sharpest is 10:00. Bring the hard problem to 10:00."},
        {Copy::insight(Step::rhythm, lineUp, Answer{}),
         "Your busiest hour and your sharpest hour line up. Keep doing what you're doing."},
        {Copy::insight(Step::rhythm, base40(), Answer{}),
         "Your busiest hour and your sharpest hour line up. Keep doing what you're doing."},
        {Copy::insight(Step::session, session, Answer{}),
         "Your best thinking comes once you're warmed up. Give a hard problem more than one prompt."},
        {Copy::insight(Step::session, fades, Answer{}),
         "Your best thinking comes early in a conversation. Ask the hard question first."},
        {Copy::insight(Step::session, noSession, Answer{}),
         "You hold steady across a conversation. What matters most is the level your first prompt sets."},

        {Copy::lockSubCount(Readiness{false, 12, 30, "prompts", false}),
         "It needs 30 prompts and you're at 12. It unlocks on its own. Nothing to do."},
        {Copy::entryQ(1), "One more prompt and the first question is ready."},
        {Copy::entryQ(2), "2 more prompts and the first question is ready."},
        {Copy::entryProgress(4), "4 of 10 prompts"},
        {Copy::endMeta(212, "2025-01-03", "2025-03-07"), "212 prompts · 2025-01-03 → 2025-03-07"},
        {Copy::endLean(lean).joined(), "Mostly the Planner, with the Researcher close behind"},
        {Copy::endLeanSub(lean), "Task leads 41% of your prompts, Information 30%. A lean, not a label."},
        {Copy::endCount(7, 7, 0), "Every one matched your guess. You read your own thinking clearly."},
        {Copy::endCount(0, 3, 3), "3 of these showed you something new."},
        {Copy::endCount(5, 7, 2), "You knew yourself well on 5 of these. 2 showed you something new."},
        {Copy::endCount(6, 7, 1), "You knew yourself well on 6 of these. One showed you something new."},
        {Copy::endCount(0, 1, 1), "This one showed you something new."},
        {Copy::endCountSub(0),
         "The new ones are worth the most. Each one is a habit you hadn't noticed before."},
        {Copy::endCountSub(1),
         "The new ones are worth the most. Each one is a habit you hadn't noticed before. 1 "
         "question will open as your prompts build up."},
        {Copy::endCountSub(2),
         "The new ones are worth the most. Each one is a habit you hadn't noticed before. 2 "
         "questions will open as your prompts build up."},
        {Copy::endMove(lean),
         "One move for this week: your rarest lens is Quantitative (7%). Next time, add one line: "
         "“what do the numbers say?”"},
        {Copy::sinceBody(14, changesSince(since, sinceNow)),
         "14 new prompts. Task up 3 points · your sharpest hour moved to 9:00 (was 14:00)."},
        {Copy::sinceBody(1, {}),
         "1 new prompt. Nothing has moved yet. It usually takes more prompts than this."},
        {Copy::sinceBody(0, {}),
         "0 new prompts. Nothing has moved yet. It usually takes more prompts than this."},
        {Copy::again(Cadence{Cadence::Kind::building, 12}).label, "Come back after ~25 more prompts"},
        {Copy::again(Cadence{Cadence::Kind::building, 12}).sub,
         "You've added 12 since this round started. The answers move at around 25."},
        {Copy::again(Cadence{Cadence::Kind::building, 24}).sub,
         "You've added 24 since this round started. The answers move at around 25."},
        {Copy::again(Cadence{Cadence::Kind::nextWeek, 0}).label, "Play again next week"},
        {Copy::again(Cadence{Cadence::Kind::nextWeek, 0}).sub,
         "At your pace, a week is enough for the answers to shift."},
        {Copy::again(Cadence{Cadence::Kind::fewWeeks, 0}).label, "Play again in a few weeks"},
        {Copy::again(Cadence{Cadence::Kind::fewWeeks, 0}).sub,
         "At your pace, give it a few weeks so the answers have room to move."},
    };

    QFile out(QStringLiteral(PONDREL_BUILD_DIR "/lab-copy.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
        out.write(c.got.toUtf8() + '\n');
    }
}

TEST(LabCopy, RoundingRules) {
    // Halves away from zero for whole numbers; printf's one decimal, whose binary ties go to even.
    const std::vector<std::pair<double, const char*>> whole{
        {2.5, "3"}, {3.5, "4"}, {-0.4, "0"}, {-2.5, "-3"}, {0.49, "0"}};
    for (const auto& [x, text] : whole)
        EXPECT_EQ(Copy::rounded(x), text) << x;
    const std::vector<std::pair<double, const char*>> decimal{{6.25, "6.2"}, {2.5, "2.5"},  {0, "0.0"},
                                                              {1.8, "1.8"},  {0.05, "0.1"}, {-0.01, "0.0"}};
    for (const auto& [x, text] : decimal)
        EXPECT_EQ(Copy::oneDecimal(x), text) << x;
}
