#include "LabFixtures.h"
#include "Platform/foundation/UserDefaults.h"
#include "lab/ThinkingLabState.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace LabFixtures;
using Page = ThinkingLabState::Page;
using Kind = ThinkingLabState::Page::Kind;

namespace {

// 23:30 UTC on 2025-03-12 is already 2025-03-13 in Kolkata.
const QDateTime nowInstant = utc("2025-03-12T23:30:00Z");

QList<Prompt> history(int count, const QDateTime& from = utc("2025-03-01T08:00:00Z")) {
    QList<Prompt> out;
    for (int i = 0; i < count; ++i)
        out << prompt(from.addSecs(qint64(i) * 7200), 1 + i % 5, 1 + (i * 2) % 5, 1 + (i * 3) % 5,
                      1 + (i * 7) % 5);
    return out;
}

class LabStateTest : public ::testing::Test {
protected:
    QByteArray storedRound() const {
        return defaults.dataForKey("pondrel.thinkingLab.round").value_or("<none>");
    }
    QByteArray storedSnapshot() const {
        return defaults.dataForKey("pondrel.thinkingLab.lastSnapshot").value_or("<none>");
    }
    // Answers the mix step and passes the six others (locked with few prompts).
    void playThrough() {
        ASSERT_TRUE(state.commit(Step::mix, Answer::makeMix({{Lens::im, 1}})));
        ASSERT_TRUE(state.show(1));
        for (int i = 1; i < 7; ++i) {
            const Page page = state.render();
            ASSERT_EQ(page.kind, Kind::locked) << i;
            ASSERT_TRUE(state.skip(allSteps[std::size_t(i)]));
        }
    }

    UserDefaults defaults;
    QDateTime now = nowInstant;
    ThinkingLabState state{defaults, [this] { return now; }, QTimeZone("Asia/Kolkata")};
};

} // namespace

TEST_F(LabStateTest, TenPromptsStartARoundWithTodaysKey) {
    const Page page = state.reload(history(10));
    EXPECT_EQ(page.kind, Kind::question);
    EXPECT_EQ(page.step, Step::mix);
    EXPECT_EQ(page.meta, "Step 1 of 7 · guess first, then see your prompts");
    ASSERT_TRUE(state.round());
    EXPECT_EQ(state.round()->startedAt, "2025-03-13");
    EXPECT_EQ(state.round()->prompts.size(), 10);
    EXPECT_EQ(ThinkingLabRound::load(defaults), state.round()) << "saved at once";
    EXPECT_EQ(state.prompts(), history(10));
    EXPECT_EQ(state.facts()->count, 10);
    EXPECT_EQ(state.stripCursor(), 0);
}

TEST_F(LabStateTest, OnlyTheNextStepRecordsAGuess) {
    state.reload(history(10));
    const QByteArray before = storedRound();
    EXPECT_EQ(state.commit(Step::ceiling, Answer::makeScore(5)), std::nullopt);
    EXPECT_EQ(storedRound(), before) << "a commit for step 2 at 0 entries records nothing";

    const auto hit = state.commit(
        Step::mix, Answer::makeMix({{Lens::im, 25}, {Lens::tm, 25}, {Lens::bo, 25}, {Lens::q, 25}}));
    ASSERT_TRUE(hit);
    ASSERT_EQ(state.round()->entries.size(), 1);
    EXPECT_EQ(state.round()->entries[0].hit, *hit);
    EXPECT_EQ(state.round()->entries[0].answer->kind, "mix");
    EXPECT_EQ(ThinkingLabRound::load(defaults), state.round());
    EXPECT_EQ(state.commit(Step::mix, Answer::makeMix({})), std::nullopt) << "a guess is given once";
    EXPECT_EQ(state.viewIndex(), 0) << "the answered page stays on screen";

    const Page answered = state.render();
    EXPECT_EQ(answered.kind, Kind::answered);
    EXPECT_EQ(answered.meta, "Step 1 of 7 · as you answered it");
    EXPECT_EQ(answered.hit, *hit);
    EXPECT_EQ(answered.answer,
              Answer::makeMix({{Lens::im, 25}, {Lens::tm, 25}, {Lens::bo, 25}, {Lens::q, 25}}));
    EXPECT_EQ(state.stripCursor(), 1);
}

TEST_F(LabStateTest, SkippingALockedStepMovesOn) {
    state.reload(history(10));
    state.commit(Step::mix, Answer::makeMix({{Lens::q, 1}}));
    const Page locked = *state.show(1);
    EXPECT_EQ(locked.kind, Kind::locked);
    EXPECT_FALSE(locked.revisit);
    EXPECT_EQ(locked.readiness, (Readiness{false, 10, 30, "prompts", false}));

    const auto next = state.skip(Step::grammar);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->viewIndex, 2);
    EXPECT_EQ(next->step, Step::ceiling);
    ASSERT_EQ(state.round()->entries.size(), 2);
    EXPECT_EQ(state.round()->entries[1], (ThinkingLabRound::Entry{1, std::nullopt, std::nullopt}));
    EXPECT_EQ(ThinkingLabRound::load(defaults), state.round());

    const Page revisit = *state.show(1);
    EXPECT_EQ(revisit.kind, Kind::locked);
    EXPECT_TRUE(revisit.revisit);
    EXPECT_EQ(revisit.meta, "Step 2 of 7 · as you answered it");

    // Skipping an already passed step records nothing more and still moves on.
    EXPECT_TRUE(state.skip(Step::grammar));
    EXPECT_EQ(state.round()->entries.size(), 2);
    EXPECT_EQ(state.viewIndex(), 2);
}

TEST_F(LabStateTest, TheFirstFinishStoresOneSnapshotAndPlayAgainCarriesIt) {
    state.reload(history(10));
    playThrough();
    EXPECT_EQ(state.viewIndex(), 7);
    ASSERT_TRUE(state.round()->finished);
    EXPECT_TRUE(ThinkingLabRound::load(defaults)->finished);
    const auto snapshot = ThinkingLabRound::loadSnapshot(defaults);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->date, "2025-03-13");
    EXPECT_EQ(snapshot->count, 10);
    EXPECT_EQ(state.stripCursor(), 8);

    // A second visit stores nothing.
    defaults.remove("pondrel.thinkingLab.lastSnapshot");
    const QByteArray round = storedRound();
    const Page finish = *state.show(7);
    EXPECT_EQ(finish.kind, Kind::finish);
    EXPECT_EQ(storedSnapshot(), "<none>");
    EXPECT_EQ(storedRound(), round);
    ThinkingLabRound::saveSnapshot(*snapshot, defaults);

    EXPECT_EQ(finish.meta, "10 prompts · 2025-03-01 → 2025-03-02")
        << "days of the first and last prompt in Kolkata";
    EXPECT_FALSE(finish.sinceDate) << "a first round has no since card";
    EXPECT_EQ(finish.answered, 1);
    EXPECT_EQ(finish.skipped, 6);
    EXPECT_EQ(finish.chips.size(), 7);
    EXPECT_TRUE(finish.chips[0].has_value());
    EXPECT_FALSE(finish.chips[1].has_value());
    EXPECT_EQ(finish.countSub,
              "The new ones are worth the most. Each one is a habit you hadn't noticed before. 6 "
              "questions will open as your prompts build up.");
    EXPECT_EQ(finish.cadence, (Cadence{Cadence::Kind::building, 0}));
    EXPECT_FALSE(finish.playAgainEnabled);
    EXPECT_EQ(finish.againLabel, "Come back after ~25 more prompts");

    // A later day: play again freezes the live prompts with the stored snapshot.
    now = now.addDays(3);
    state.reload(history(40));
    EXPECT_EQ(state.viewIndex(), 7) << "the stored round resumes on its finish page";
    const Page again = state.playAgain();
    EXPECT_EQ(again.kind, Kind::question);
    EXPECT_EQ(again.viewIndex, 0);
    EXPECT_EQ(state.round()->startedAt, "2025-03-16");
    EXPECT_TRUE(state.round()->entries.isEmpty());
    EXPECT_EQ(state.round()->previousSnapshot, snapshot);
    EXPECT_EQ(state.prompts().size(), 40);
    EXPECT_EQ(ThinkingLabRound::load(defaults), state.round());
    EXPECT_EQ(state.stripCursor(), 0);
    EXPECT_FALSE(state.canShow(1));

    // Its finish page shows what changed since the snapshot.
    state.commit(Step::mix, Answer::makeMix({{Lens::im, 1}}));
    for (int i = 1; i < 7; ++i) {
        state.show(i);
        if (state.render().kind == Kind::question)
            state.commit(allSteps[std::size_t(i)], Answer::makeShape(SessionShape::holds));
        else
            state.skip(allSteps[std::size_t(i)]);
    }
    const Page second = *state.show(7);
    ASSERT_TRUE(second.sinceDate);
    EXPECT_EQ(*second.sinceDate, "2025-03-13");
    EXPECT_TRUE(second.sinceBody.startsWith("30 new prompts. ")) << second.sinceBody.toStdString();
}

TEST_F(LabStateTest, BelowTenPromptsTheGateLeavesTheStoredRound) {
    state.reload(history(12));
    state.commit(Step::mix, Answer::makeMix({{Lens::tm, 1}}));
    const QByteArray stored = storedRound();

    const Page gate = state.reload(history(9));
    EXPECT_EQ(gate.kind, Kind::gate);
    EXPECT_EQ(gate.meta, "You're at 9");
    EXPECT_EQ(gate.gateQuestion, "One more prompt and the first question is ready.");
    EXPECT_EQ(gate.gateProgress, "9 of 10 prompts");
    EXPECT_FALSE(state.round());
    EXPECT_FALSE(state.facts());
    EXPECT_TRUE(state.prompts().isEmpty());
    EXPECT_EQ(storedRound(), stored);
    EXPECT_FALSE(state.canShow(0) && state.canShow(1));
    EXPECT_FALSE(state.commit(Step::mix, Answer::makeMix({})));

    const Page empty = state.reload({});
    EXPECT_EQ(empty.meta, "You're at 0");
    EXPECT_EQ(empty.gateQuestion, "10 more prompts and the first question is ready.");

    const Page resumed = state.reload(history(10));
    EXPECT_EQ(resumed.viewIndex, 1) << "the same round continues on its next step";
    EXPECT_EQ(state.round()->prompts.size(), 12);
    EXPECT_EQ(storedRound(), stored) << "a loaded round is not saved again";
}

TEST_F(LabStateTest, AnUnreadableStoredRoundIsReplaced) {
    defaults.set("pondrel.thinkingLab.round", QByteArray("{\"startedAt\":\"2025-01-01\"}"));
    state.reload(history(10));
    ASSERT_TRUE(state.round());
    EXPECT_EQ(state.round()->startedAt, "2025-03-13");
    EXPECT_EQ(ThinkingLabRound::load(defaults), state.round());

    // An entry whose record reads as no answer shows the lock page in revisit form.
    ThinkingLabRound odd = *state.round();
    ThinkingLabRound::AnswerRecord record;
    record.kind = "band";
    record.band = "Solid";
    odd.entries = {ThinkingLabRound::Entry{0, record, true}};
    odd.save(defaults);
    const Page page = state.reload(history(10));
    EXPECT_EQ(page.viewIndex, 1);
    const Page first = *state.show(0);
    EXPECT_EQ(first.kind, Kind::locked);
    EXPECT_TRUE(first.revisit);
}

TEST_F(LabStateTest, NavigationFollowsTheEntries) {
    EXPECT_FALSE(state.canShow(0) && state.round()) << "no round: only page 0 is in range";
    for (int entries = 0; entries <= 7; ++entries) {
        ThinkingLabRound round(history(10), "2025-03-10", std::nullopt);
        for (int i = 0; i < entries; ++i)
            round.entries.append(ThinkingLabRound::Entry{i, std::nullopt, std::nullopt});
        round.save(defaults);
        const Page page = state.reload(history(10));
        EXPECT_EQ(page.viewIndex, std::min(entries, 7));
        for (int index = -1; index <= 8; ++index)
            EXPECT_EQ(state.canShow(index), index >= 0 && index <= entries)
                << entries << " entries, page " << index;
        EXPECT_FALSE(state.show(entries + 1).has_value() && entries < 7);
    }
}

TEST_F(LabStateTest, CadenceOfAddedAndRecentPrompts) {
    const QDateTime frozenFrom = now.addDays(-30);
    const QList<Prompt> frozen = history(100, frozenFrom);
    const auto live = [&](int added, int lastWeek) {
        QList<Prompt> out = frozen;
        // Added prompts before the last week, then the recent ones.
        const QDateTime latest = frozen.last().ts;
        for (int i = 0; i < added - lastWeek; ++i)
            out << prompt(latest.addSecs(60 * (i + 1)), 3, 3, 3, 3);
        for (int i = 0; i < lastWeek; ++i)
            out << prompt(now.addSecs(-3600 - 60 * i), 3, 3, 3, 3);
        return out;
    };
    ASSERT_LT(frozen.last().ts, now.addDays(-7));
    struct Case {
        int added;
        int lastWeek;
        Cadence expected;
    };
    const std::vector<Case> cases{
        {24, 24, {Cadence::Kind::building, 24}}, {24, 0, {Cadence::Kind::building, 24}},
        {25, 24, {Cadence::Kind::fewWeeks, 0}},  {25, 25, {Cadence::Kind::nextWeek, 0}},
        {0, 0, {Cadence::Kind::building, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 added, %2 last week").arg(c.added).arg(c.lastWeek).toStdString());
        EXPECT_EQ(cadence(frozen, live(c.added, c.lastWeek), now, QTimeZone::utc()), c.expected);
    }
    // History removed meanwhile: fewer live prompts than frozen ones.
    EXPECT_EQ(cadence(frozen, frozen.mid(50), now, QTimeZone::utc()), (Cadence{Cadence::Kind::building, 0}));

    // The store keeps 60 days: 600 frozen, the oldest 70 pruned since and 70 new ones.
    const QList<Prompt> big = history(600, now.addDays(-70));
    QList<Prompt> pruned = big.mid(70);
    for (int i = 0; i < 70; ++i)
        pruned << prompt(now.addSecs(-60 * (i + 1)), 2, 2, 2, 2);
    ASSERT_EQ(pruned.size(), big.size());
    EXPECT_EQ(cadence(big, pruned, now, QTimeZone::utc()), (Cadence{Cadence::Kind::nextWeek, 0}));

    ThinkingLabRound round(big, "2025-01-01", std::nullopt);
    for (int i = 0; i < 7; ++i)
        round.entries.append(ThinkingLabRound::Entry{i, std::nullopt, std::nullopt});
    round.save(defaults);
    const Page finish = state.reload(pruned);
    ASSERT_EQ(finish.kind, Kind::finish);
    EXPECT_TRUE(finish.playAgainEnabled) << "70 new prompts enable play again though the count is unchanged";
    EXPECT_EQ(finish.againLabel, "Play again next week");
}

TEST_F(LabStateTest, DayKeysStayAsciiUnderAnArabicLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    state.reload(history(10));
    playThrough();
    const Page finish = state.render();
    QLocale::setDefault(previous);
    EXPECT_EQ(state.round()->startedAt, "2025-03-13");
    EXPECT_EQ(ThinkingLabRound::loadSnapshot(defaults)->date, "2025-03-13");
    EXPECT_EQ(finish.firstDay, "2025-03-01");
}

TEST_F(LabStateTest, ARoundAtTheEndsOfTheTimeRangeStillComputes) {
    // The widest times a stored round may hold, far apart: conversations and hours subtract them.
    QList<Prompt> extremes = history(8);
    extremes.prepend(prompt(QDateTime::fromMSecsSinceEpoch(-8640000000000000LL, Qt::UTC), 1, 2, 3, 4));
    extremes.append(prompt(QDateTime::fromMSecsSinceEpoch(8640000000000000LL, Qt::UTC), 4, 3, 2, 1));
    ThinkingLabRound(extremes, "2025-03-10", std::nullopt).save(defaults);
    ASSERT_TRUE(ThinkingLabRound::load(defaults));
    const Page page = state.reload(history(10));
    EXPECT_EQ(page.kind, Kind::question);
    EXPECT_EQ(state.facts()->count, 10);
    EXPECT_EQ(state.facts()->sessions.size(), 0);
}

TEST_F(LabStateTest, TheSinceCardCountsFrozenPromptsOfLaterDaysWhenPruningHidesTheGrowth) {
    // 40 prompts two hours apart from 2025-03-01 13:30 Kolkata time: 6 on the 1st, 12 on the 2nd,
    // 22 after it.
    struct Case {
        QString date;
        std::int64_t count;
        QString expected;
    };
    const Case cases[] = {
        {"2025-03-02", 40, "22 new prompts. "}, // pruning kept the count level
        {"2025-03-01", 40, "34 new prompts. "},
        {"2025-03-02", 10, "30 new prompts. "}, // the count's growth is larger
        {"2025-3-02", 40, "0 new prompts. "},   // not a strict day key: the count alone
        {"2025-03-40", 40, "0 new prompts. "},
        {"2025-03-31", 40, "0 new prompts. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toStdString());
        Snapshot previous;
        previous.date = c.date;
        previous.count = c.count;
        previous.rarest = "q";
        ThinkingLabRound round(history(40), "2025-03-12", previous);
        for (int i = 0; i < 7; ++i)
            round.entries.append(ThinkingLabRound::Entry{i, std::nullopt, std::nullopt});
        round.finished = true;
        round.save(defaults);
        const Page finish = state.reload(history(40));
        ASSERT_EQ(finish.kind, Kind::finish);
        EXPECT_TRUE(finish.sinceBody.startsWith(c.expected)) << finish.sinceBody.toStdString();
    }
}
