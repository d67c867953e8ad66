#include "LabFixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace LabFixtures;

namespace {

const QTimeZone utcZone = QTimeZone::utc();

Facts facts(const QList<Prompt>& p) {
    return compute(p, at(0), utcZone).value();
}

// `count` prompts spread over `hours` hours of the day and `days` days, the same prompt each time.
QList<Prompt> spread(int count, int hours, int days, const Prompt& shape = Prompt{QDateTime(), 3, 2, 2, 2}) {
    QList<Prompt> out;
    for (int i = 0; i < count; ++i) {
        Prompt p = shape;
        p.ts = at(std::int64_t(i % days) * 86400 + std::int64_t((i / days) % hours) * 3600 +
                  (i / (days * hours)) * 60);
        out << p;
    }
    return out;
}

Readiness ready(Step step, const QList<Prompt>& p) {
    return readiness(step, facts(p), p, utcZone);
}

} // namespace

TEST(LabReadiness, Table) {
    // 30 prompts of which only 4 Information leads have a follower.
    QList<Lens> grammarLeads{Lens::im, Lens::tm, Lens::im, Lens::tm, Lens::im, Lens::tm, Lens::im, Lens::tm};
    while (grammarLeads.size() < 30)
        grammarLeads << Lens::q;
    QList<Prompt> grammar;
    for (qsizetype i = 0; i < grammarLeads.size(); ++i)
        grammar << leading(grammarLeads[i], at(3600 * i));
    QList<Prompt> grammarReady = grammar;
    grammarReady << leading(Lens::im, at(3600 * 40)) << leading(Lens::tm, at(3600 * 41));

    // Rarest lens q, on which 19 prompts score 2 or more.
    QList<Prompt> strength = run(at(0), 19, 4, 4, 1, 2, 3600) + run(at(100 * 3600), 2, 1, 1, 4, 0, 3600);
    for (int i = 0; i < 9; ++i)
        strength << prompt(at((200 + i) * 3600), 5, 1, 1, 1);

    // 60 prompts over 8 hours and 4 days: the fullest hour holds 8.
    QList<Prompt> noFullHour;
    for (int i = 0; i < 60; ++i)
        noFullHour << prompt(at(((i / 8) % 4) * 86400 + (i % 8) * 3600 + (i / 32) * 60), 3, 2, 2, 2);

    const auto sessions = [](int n) {
        QList<Prompt> out;
        for (int c = 0; c < n; ++c)
            out += run(at(c * 86400), 4, 2, 2, 2, 2);
        out += run(at(40 * 86400), 10, 2, 2, 2, 2, 3600);
        return out;
    };

    struct Case {
        const char* name;
        Step step;
        QList<Prompt> prompts;
        Readiness expected;
    };
    const std::vector<Case> cases{
        {"9 prompts: mix locked", Step::mix, run(at(0), 9, 1, 2, 3, 4), {false, 9, 10, "prompts", false}},
        {"10 prompts: mix ready", Step::mix, run(at(0), 10, 1, 2, 3, 4), {true, 10, 10, "prompts", false}},
        {"29 prompts: grammar by count",
         Step::grammar,
         run(at(0), 29, 4, 1, 1, 1),
         {false, 29, 30, "prompts", false}},
        {"30 prompts, 4 followed Information leads",
         Step::grammar,
         grammar,
         {false, 4, 5, "prompts following Information prompts", false}},
        {"5 followed Information leads",
         Step::grammar,
         grammarReady,
         {true, 5, 5, "prompts following Information prompts", false}},
        {"19 prompts: ceiling", Step::ceiling, run(at(0), 19, 1, 2, 3, 4), {false, 19, 20, "prompts", false}},
        {"30 prompts: pairs", Step::pairs, run(at(0), 30, 1, 2, 3, 4), {true, 30, 30, "prompts", false}},
        {"rarest Quantitative at 19",
         Step::strength,
         strength,
         {false, 19, 20, "Quantitative prompts", false}},
        {"45 prompts within 4 hours", Step::rhythm, spread(45, 4, 10), {false, 45, 40, "prompts", true}},
        {"39 prompts over 8 hours and 5 days",
         Step::rhythm,
         spread(39, 8, 5),
         {false, 39, 40, "prompts", false}},
        {"60 prompts over 8 hours and 4 days, no full hour",
         Step::rhythm,
         noFullHour,
         {false, 8, 10, "prompts in the same hour of day", false}},
        {"40 spread prompts with a full hour",
         Step::rhythm,
         spread(40, 5, 3) + run(at(20 * 86400 + 9 * 3600), 10, 3, 3, 3, 3),
         {true, 50, 40, "prompts", false}},
        {"two conversations",
         Step::session,
         sessions(2),
         {false, 2, 3, "conversations of 4+ prompts", false}},
        {"three conversations",
         Step::session,
         sessions(3),
         {true, 3, 3, "conversations of 4+ prompts", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ready(c.step, c.prompts), c.expected)
            << ready(c.step, c.prompts).unit.toStdString() << " have " << ready(c.step, c.prompts).have;
    }
}

TEST(LabMatching, Table) {
    // Mix 40/30/20/10 over 10 leads; pairs tie at the bottom; rarest q.
    const QList<Prompt> p = withLeads10();
    const Facts f = facts(p);
    ASSERT_EQ(f.mixPct, (LensMap<double>{{40, 30, 20, 10}}));

    struct Case {
        const char* name;
        Answer answer;
        Step step;
        bool hit;
    };
    const auto mix = [](double im, double tm, double bo, double q) {
        return Answer::makeMix({{Lens::im, im}, {Lens::tm, tm}, {Lens::bo, bo}, {Lens::q, q}});
    };
    const std::vector<Case> cases{
        {"all zeros", mix(0, 0, 0, 0), Step::mix, false},
        {"empty", Answer::makeMix({}), Step::mix, false},
        {"mean 4", mix(48, 30, 12, 10), Step::mix, true},
        {"mean 8", mix(56, 30, 4, 10), Step::mix, true},
        {"mean 8.25", mix(56.5, 30, 3.5, 10), Step::mix, false},
        {"weights rescaled", mix(4, 3, 2, 1), Step::mix, true},
        {"a lens answer at the mix step", Answer::makeLens(Lens::im), Step::mix, false},
        {"grammar right", Answer::makeLens(f.afterInfo), Step::grammar, true},
        {"grammar wrong", Answer::makeLens(Lens::q), Step::grammar, false},
        {"ceiling best", Answer::makeScore(f.ceiling[f.gapLens].best), Step::ceiling, true},
        {"ceiling usual", Answer::makeScore(f.ceiling[f.gapLens].usual), Step::ceiling, false},
        {"a lens answer at the ceiling step", Answer::makeLens(Lens::im), Step::ceiling, false},
        {"the rare pair", Answer::makePair(f.rarePair.a, f.rarePair.b), Step::pairs, true},
        {"the rare pair reversed", Answer::makePair(f.rarePair.b, f.rarePair.a), Step::pairs, true},
        {"a pair tied for the lowest", Answer::makePair(Lens::bo, Lens::im), Step::pairs, true},
        {"a common pair", Answer::makePair(Lens::im, Lens::tm), Step::pairs, false},
        {"strength", Answer::makeBand(f.strengthAnswer), Step::strength, true},
        {"strength wrong", Answer::makeBand(StrengthBand::solid), Step::strength, false},
        {"rhythm without a part of day", Answer::makePart(DayPart::morning), Step::rhythm, false},
        {"session without conversations", Answer::makeShape(SessionShape::holds), Step::session, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matches(c.answer, c.step, f), c.hit);
    }

    QList<Prompt> rhythm = run(at(9 * 3600), 10, 3, 3, 3, 3, 300);
    rhythm += run(at(9 * 3600 + 1800 * 3), 4, 3, 3, 3, 3);
    const Facts r = facts(rhythm);
    EXPECT_TRUE(matches(Answer::makePart(DayPart::morning), Step::rhythm, r));
    EXPECT_FALSE(matches(Answer::makePart(DayPart::evening), Step::rhythm, r));
    EXPECT_TRUE(matches(Answer::makeShape(SessionShape::holds), Step::session, r));
}

TEST(LabMatching, NormalisedMixAndAnswerEquality) {
    EXPECT_EQ(normalisedMix({}), (LensMap<double>{{25, 25, 25, 25}}));
    EXPECT_EQ(normalisedMix({{Lens::im, 3}}), (LensMap<double>{{100, 0, 0, 0}}));
    EXPECT_EQ(normalisedMix({{Lens::im, 2}, {Lens::tm, 1}, {Lens::bo, 1}, {Lens::q, 0}}),
              (LensMap<double>{{50, 25, 25, 0}}));
    EXPECT_EQ(normalisedMix({{Lens::im, 0}, {Lens::q, -1}}), (LensMap<double>{{25, 25, 25, 25}}));

    EXPECT_EQ(Answer::makePair(Lens::bo, Lens::im), Answer::makePair(Lens::bo, Lens::im));
    EXPECT_NE(Answer::makePair(Lens::bo, Lens::im), Answer::makePair(Lens::im, Lens::bo)) << "order kept";
    EXPECT_NE(Answer::makeLens(Lens::im), Answer::makePair(Lens::im, Lens::im));
    EXPECT_EQ(Answer::makeMix({{Lens::im, 1}}), Answer::makeMix({{Lens::im, 1}}));
    EXPECT_NE(Answer::makeMix({{Lens::im, 1}}), Answer::makeMix({{Lens::im, 1}, {Lens::q, 0}}));
    EXPECT_EQ(Answer::makeScore(3), Answer::makeScore(3));
}

TEST(LabSnapshot, GoldenJson) {
    Snapshot full;
    full.date = "2025-03-07";
    full.count = 212;
    full.mixPct = {{"im", 41.5}, {"tm", 30.2}, {"bo", 20.8}, {"q", 7.5}};
    full.rarest = "q";
    full.sharpestHour = 10;
    full.sessionAnswer = "holds";
    EXPECT_EQ(
        QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact),
        R"({"count":212,"date":"2025-03-07","mixPct":{"bo":20.8,"im":41.5,"q":7.5,"tm":30.2},"rarest":"q","sessionAnswer":"holds","sharpestHour":10})");

    Snapshot bare = full;
    bare.sharpestHour.reset();
    bare.sessionAnswer.reset();
    EXPECT_EQ(
        QJsonDocument(bare.toJson()).toJson(QJsonDocument::Compact),
        R"({"count":212,"date":"2025-03-07","mixPct":{"bo":20.8,"im":41.5,"q":7.5,"tm":30.2},"rarest":"q"})");
    EXPECT_EQ(Snapshot::fromJson(full.toJson()), full);
    EXPECT_EQ(Snapshot::fromJson(bare.toJson()), bare);

    const Facts f = facts(run(at(9 * 3600), 10, 3, 1, 1, 1, 300));
    const Snapshot taken(f, "2025-03-10");
    EXPECT_EQ(taken.count, 10);
    EXPECT_EQ(taken.mixPct, (QMap<QString, double>{{"im", 100}, {"tm", 0}, {"bo", 0}, {"q", 0}}));
    EXPECT_EQ(taken.rarest, "bo");
    EXPECT_EQ(taken.sharpestHour, 9);
    EXPECT_EQ(taken.sessionAnswer, "holds") << "ten prompts five minutes apart are one conversation";
}

TEST(LabSnapshot, DecodeTable) {
    struct Case {
        const char* json;
        bool ok;
    };
    const std::vector<Case> cases{
        {R"({"date":"d","count":3,"mixPct":{},"rarest":"q"})", true},
        {R"({"date":"d","count":3,"mixPct":{},"rarest":"q","sharpestHour":null,"sessionAnswer":null})", true},
        {R"({"date":"d","count":3,"mixPct":{"im":1.5,"zz":2},"rarest":"nope","extra":[1]})", true},
        {R"({"date":"d","count":3.0,"mixPct":{},"rarest":"q"})", true},
        {R"({"date":"d","mixPct":{},"rarest":"q"})", false},
        {R"({"date":"d","count":2.5,"mixPct":{},"rarest":"q"})", false},
        {R"({"date":"d","count":"3","mixPct":{},"rarest":"q"})", false},
        {R"({"date":7,"count":3,"mixPct":{},"rarest":"q"})", false},
        {R"({"date":"d","count":3,"mixPct":[],"rarest":"q"})", false},
        {R"({"date":"d","count":3,"mixPct":{"im":"40"},"rarest":"q"})", false},
        {R"({"date":"d","count":3,"mixPct":{},"rarest":null})", false},
        {R"({"date":"d","count":3,"mixPct":{},"rarest":"q","sharpestHour":9.5})", false},
        {R"({"date":"d","count":3,"mixPct":{},"rarest":"q","sessionAnswer":1})", false},
        {R"({"date":"d","count":1e300,"mixPct":{},"rarest":"q"})", false},
        {R"({"date":"d","count":-9223372036854775808,"mixPct":{},"rarest":"q"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = Snapshot::fromJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(decoded.has_value(), c.ok);
    }
    const auto nulls = Snapshot::fromJson(QJsonDocument::fromJson(cases[1].json).object());
    EXPECT_FALSE(nulls->sharpestHour);
    EXPECT_FALSE(nulls->sessionAnswer);
    EXPECT_FALSE(Snapshot::fromJson(QJsonValue(QStringLiteral("text"))));
}

TEST(LabSnapshot, ChangesSince) {
    const Facts f = facts(withLeads10()); // 40/30/20/10, rarest q
    Snapshot same(f, "d");
    EXPECT_TRUE(changesSince(same, f).isEmpty());

    Snapshot empty = same;
    empty.mixPct.clear();
    EXPECT_EQ(changesSince(empty, f), (QStringList{"Information up 40 points", "Task up 30 points",
                                                   "Breadth up 20 points", "Quantitative up 10 points"}));

    Snapshot moved = same;
    moved.mixPct = {{"im", 38.0}, {"tm", 31.99}, {"bo", 22.5}, {"q", 10}};
    EXPECT_EQ(changesSince(moved, f), (QStringList{"Information up 2 points", "Breadth down 3 points"}))
        << "2.0 is told, 1.99 is not, 2.5 rounds away from zero";

    Snapshot rarest = same;
    rarest.rarest = "bo";
    EXPECT_EQ(changesSince(rarest, f), QStringList{"your rarest lens is now Quantitative (was Breadth)"});
    rarest.rarest = "BO";
    EXPECT_TRUE(changesSince(rarest, f).isEmpty()) << "an unknown stored lens says nothing";

    // Hours and shapes are told only when both sides have one.
    Snapshot hour = same;
    hour.sharpestHour = 10;
    EXPECT_TRUE(changesSince(hour, f).isEmpty());
    hour.sessionAnswer = "holds";
    EXPECT_TRUE(changesSince(hour, f).isEmpty());

    QList<Prompt> timed = run(at(14 * 3600), 10, 3, 3, 3, 3, 300) + run(at(86400), 4, 2, 2, 3, 3);
    const Facts g = facts(timed);
    ASSERT_EQ(g.sharpestHour, 14);
    ASSERT_EQ(g.sessionAnswer, SessionShape::holds);
    Snapshot before(g, "d");
    before.sharpestHour = 9;
    before.sessionAnswer = "climbs";
    EXPECT_EQ(changesSince(before, g), (QStringList{"your sharpest hour moved to 14:00 (was 9:00)",
                                                    "your conversations now mostly hold steady"}));
    Snapshot noHour(g, "d");
    noHour.sharpestHour.reset();
    EXPECT_TRUE(changesSince(noHour, g).isEmpty());
}
