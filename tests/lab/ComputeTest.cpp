#include "LabFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace LabFixtures;

namespace {

const QTimeZone utcZone = QTimeZone::utc();

Facts facts(const QList<Prompt>& prompts, const QTimeZone& zone = utcZone, const QDateTime& now = at(0)) {
    const auto f = compute(prompts, now, zone);
    EXPECT_TRUE(f.has_value());
    return f.value_or(Facts{});
}

// Prompts whose leads follow `lenses`, each in its own hour.
QList<Prompt> withLeads(const QList<Lens>& lenses) {
    QList<Prompt> out;
    for (qsizetype i = 0; i < lenses.size(); ++i)
        out << leading(lenses[i], at(3600 * i));
    return out;
}

// Conversations of the given overall scores (each score s from four equal lens scores), a day apart.
QList<Prompt> conversations(const QList<QList<std::int64_t>>& sums) {
    QList<Prompt> out;
    for (qsizetype c = 0; c < sums.size(); ++c)
        for (qsizetype i = 0; i < sums[c].size(); ++i) {
            const std::int64_t s = sums[c][i]; // the sum of the four scores
            out << Prompt{at(86400 * c + 60 * i), s / 4 + (s % 4 > 0), s / 4 + (s % 4 > 1),
                          s / 4 + (s % 4 > 2), s / 4};
        }
    return out;
}

} // namespace

TEST(LabCompute, EmptyInputGivesNoFacts) {
    EXPECT_FALSE(compute({}, at(0), utcZone).has_value());
}

TEST(LabCompute, OnePromptScoredTwoFourFourZero) {
    const Facts f = facts({prompt(at(9 * 3600 + 120), 2, 4, 4, 0)});
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(f.mixPct, (LensMap<double>{{0, 100, 0, 0}}));
    EXPECT_EQ(f.dominant, Lens::tm);
    EXPECT_EQ(f.second, Lens::im);
    EXPECT_EQ(f.rarest, Lens::bo) << "im, bo and q tie at 0 and \"bo\" sorts first";
    EXPECT_EQ(f.rowTotals, LensMap<std::int64_t>{});
    EXPECT_EQ(f.afterInfo, Lens::im);
    EXPECT_EQ(f.switchPct, 0);
    EXPECT_FALSE(f.breadthBegets);
    for (Lens l : allLenses) {
        const std::int64_t s = Prompt{at(0), 2, 4, 4, 0}.score(l);
        EXPECT_EQ(f.ceiling[l], (Ceiling{s, s, 1}));
    }
    EXPECT_EQ(f.gapLens, Lens::im);
    QStringList order;
    for (const Pair& p : f.pairs)
        order << rawValue(p.a) + "-" + rawValue(p.b) + ":" + QString::number(p.count);
    EXPECT_EQ(order, (QStringList{"im-tm:1", "im-bo:1", "tm-bo:1", "im-q:0", "tm-q:0", "bo-q:0"}));
    EXPECT_EQ(f.rarePair, (Pair{Lens::bo, Lens::q, 0, 0}));
    EXPECT_EQ(f.pairs[0].pct, 100);
    EXPECT_EQ(f.strengthCounts.strong, 1);
    EXPECT_EQ(f.strengthAnswer, StrengthBand::strong);
    EXPECT_FALSE(f.sharpestHour);
    EXPECT_FALSE(f.partAnswer);
    EXPECT_TRUE(f.sessions.isEmpty());
    EXPECT_FALSE(f.sessionAnswer);
    EXPECT_EQ(f.busiestHour, 9);
    EXPECT_EQ(f.weekCells.size(), 1u);
    EXPECT_EQ(f.weekCells.begin()->first, "1|9") << "Monday 09:02";
    EXPECT_DOUBLE_EQ(f.normMean[Lens::tm], 0.8);
}

struct ComputeCase {
    const char* name;
    std::function<QList<Prompt>()> prompts;
    std::function<void(const Facts&)> check;
};

TEST(LabCompute, EdgeCases) {
    const std::vector<ComputeCase> cases = {
        {"a prompt without a lead counts everywhere but the mix and the transitions",
         [] {
             return QList<Prompt>{prompt(at(0), 0, 0, 0, 0), leading(Lens::q, at(60)),
                                  prompt(at(120), 0, 0, 0, 0)};
         },
         [](const Facts& f) {
             EXPECT_EQ(f.count, 3);
             EXPECT_EQ(f.mixPct[Lens::q], 100);
             EXPECT_EQ(f.histogram[Lens::im][0], 2);
             EXPECT_EQ(f.ceiling[Lens::im], (Ceiling{1, 0, 1}));
             EXPECT_DOUBLE_EQ(f.normMean[Lens::q], (4.0 / 3) / 5);
             EXPECT_EQ(f.hourCells.at(0).n, 3);
             EXPECT_EQ(f.rowTotals[Lens::q], 0);
             EXPECT_EQ(f.switchPct, 0) << "one lead only";
         }},
        {"all zero: no lead at all", [] { return QList<Prompt>{prompt(at(0), 0, 0, 0, 0)}; },
         [](const Facts& f) {
             EXPECT_EQ(f.mixPct, LensMap<double>{});
             EXPECT_EQ(f.dominant, Lens::im);
             EXPECT_EQ(f.second, Lens::tm);
             EXPECT_EQ(f.rarest, Lens::bo);
         }},
        {"shares 40/40/10/10",
         [] {
             return withLeads({Lens::im, Lens::im, Lens::im, Lens::im, Lens::tm, Lens::tm, Lens::tm, Lens::tm,
                               Lens::bo, Lens::q});
         },
         [](const Facts& f) {
             EXPECT_EQ(f.dominant, Lens::im);
             EXPECT_EQ(f.second, Lens::tm);
             EXPECT_EQ(f.rarest, Lens::bo);
         }},
        {"shares 10/10/40/40",
         [] {
             return withLeads({Lens::im, Lens::tm, Lens::bo, Lens::bo, Lens::bo, Lens::bo, Lens::q, Lens::q,
                               Lens::q, Lens::q});
         },
         [](const Facts& f) {
             EXPECT_EQ(f.rarest, Lens::im) << "\"im\" sorts before \"tm\"";
             EXPECT_EQ(f.dominant, Lens::bo);
             EXPECT_EQ(f.second, Lens::q);
         }},
        {"ceiling of 1, 2, 3, 4",
         [] {
             return QList<Prompt>{prompt(at(0), 3, 0, 0, 0), prompt(at(1), 1, 0, 0, 0),
                                  prompt(at(2), 4, 0, 0, 0), prompt(at(3), 2, 0, 0, 0)};
         },
         [](const Facts& f) {
             EXPECT_EQ(f.ceiling[Lens::im], (Ceiling{4, 3, 1}));
         }},
        {"ceiling of 2, 2, 5",
         [] {
             return QList<Prompt>{prompt(at(0), 0, 2, 0, 0), prompt(at(1), 0, 5, 0, 0),
                                  prompt(at(2), 0, 2, 0, 0)};
         },
         [](const Facts& f) {
             EXPECT_EQ(f.ceiling[Lens::tm], (Ceiling{5, 2, 1}));
             EXPECT_EQ(f.gapLens, Lens::tm);
         }},
        {"leads im, im, tm",
         [] {
             return withLeads({Lens::im, Lens::im, Lens::tm});
         },
         [](const Facts& f) {
             EXPECT_EQ(f.transitions[Lens::im][Lens::im], 1);
             EXPECT_EQ(f.transitions[Lens::im][Lens::tm], 1);
             EXPECT_EQ(f.rowTotals[Lens::im], 2);
             EXPECT_EQ(f.afterInfo, Lens::im) << "a tie goes to the earlier lens";
             EXPECT_EQ(f.switchPct, 50);
         }},
        {"four breadth leads with a follower: no figure",
         [] {
             return withLeads({Lens::bo, Lens::bo, Lens::bo, Lens::bo, Lens::im});
         },
         [](const Facts& f) {
             EXPECT_EQ(f.rowTotals[Lens::bo], 4);
             EXPECT_FALSE(f.breadthBegets);
         }},
        {"breadth begets breadth 2.4 times",
         [] {
             // 20 leads, 5 of them breadth (25 %); all 5 have a follower and 3 of those are breadth.
             QList<Lens> seq{Lens::bo, Lens::bo, Lens::bo, Lens::bo, Lens::im, Lens::bo, Lens::tm};
             while (seq.size() < 20)
                 seq << (seq.size() % 2 ? Lens::im : Lens::q);
             return withLeads(seq);
         },
         [](const Facts& f) {
             EXPECT_EQ(f.mixPct[Lens::bo], 25);
             EXPECT_EQ(f.rowTotals[Lens::bo], 5);
             EXPECT_EQ(f.transitions[Lens::bo][Lens::bo], 3);
             ASSERT_TRUE(f.breadthBegets);
             EXPECT_NEAR(*f.breadthBegets, 2.4, 1e-12);
         }},
        {"strength 3, 3, 3 is modest",
         [] {
             return run(at(0), 3, 5, 0, 2, 0, 3600) + run(at(86400), 3, 5, 0, 3, 0, 3600) +
                    run(at(2 * 86400), 3, 5, 0, 4, 0, 3600);
         },
         [](const Facts& f) {
             EXPECT_EQ(f.rarest, Lens::bo);
             EXPECT_EQ(f.strengthCounts.modest, 3);
             EXPECT_EQ(f.strengthCounts.solid, 3);
             EXPECT_EQ(f.strengthCounts.strong, 3);
             EXPECT_EQ(f.strengthAnswer, StrengthBand::modest);
         }},
        {"strength 1, 3, 3 is solid",
         [] {
             return run(at(0), 1, 5, 0, 2, 0) + run(at(86400), 3, 5, 0, 3, 0, 3600) +
                    run(at(2 * 86400), 3, 5, 0, 5, 0, 3600);
         },
         [](const Facts& f) { EXPECT_EQ(f.strengthAnswer, StrengthBand::solid); }},
        {"strength 1, 2, 3 is strong",
         [] {
             return run(at(0), 1, 5, 0, 2, 0) + run(at(86400), 2, 5, 0, 3, 0, 3600) +
                    run(at(2 * 86400), 3, 5, 0, 4, 0, 3600);
         },
         [](const Facts& f) { EXPECT_EQ(f.strengthAnswer, StrengthBand::strong); }},
        {"an hour of 9 prompts is never the sharpest", [] { return run(at(10 * 3600), 9, 5, 5, 5, 5, 300); },
         [](const Facts& f) {
             EXPECT_FALSE(f.sharpestHour);
             EXPECT_FALSE(f.partAnswer);
             EXPECT_EQ(f.busiestHour, 10);
         }},
        {"two qualifying hours with the same mean: the earlier",
         [] { return run(at(15 * 3600), 10, 3, 3, 3, 3, 300) + run(at(9 * 3600), 12, 3, 3, 3, 3, 300); },
         [](const Facts& f) {
             EXPECT_EQ(f.sharpestHour, 9);
             EXPECT_EQ(f.busiestHour, 9);
         }},
        {"the sharper of two hours wins over the busier",
         [] { return run(at(8 * 3600), 12, 2, 2, 2, 2, 300) + run(at(20 * 3600), 10, 4, 4, 4, 4, 300); },
         [](const Facts& f) {
             EXPECT_EQ(f.busiestHour, 8);
             EXPECT_EQ(f.sharpestHour, 20);
             EXPECT_EQ(f.partAnswer, DayPart::evening);
             EXPECT_DOUBLE_EQ(f.hourCells.at(20).sum, 40);
         }},
        {"Sunday 00:30 and Saturday 23:59",
         [] {
             return QList<Prompt>{leading(Lens::im, utc("2025-03-09T00:30:00Z")),
                                  leading(Lens::im, utc("2025-03-15T23:59:00Z"))};
         },
         [](const Facts& f) {
             ASSERT_EQ(f.weekCells.size(), 2u);
             EXPECT_EQ(f.weekCells.count("0|0"), 1u);
             EXPECT_EQ(f.weekCells.count("6|23"), 1u);
             EXPECT_DOUBLE_EQ(f.weekCells.at("6|23").sum, 1.75);
         }},
        {"a gap of exactly 1800 s continues a conversation; 1801 splits it",
         [] {
             QList<Prompt> p = run(at(0), 4, 2, 2, 2, 2, 1800);  // one conversation of 4
             p += run(at(86400), 2, 2, 2, 2, 2, 60);             // 2 ...
             p += run(at(86400 + 60 + 1801), 2, 2, 2, 2, 2, 60); // ... and 2 after 1801 s
             return p;
         },
         [](const Facts& f) {
             ASSERT_EQ(f.sessions.size(), 1);
             EXPECT_EQ(f.sessions[0].start, at(0));
             EXPECT_EQ(f.sessions[0].overall.size(), 4);
         }},
        {"three prompts are no session; of 13 the oldest is left out",
         [] {
             QList<QList<std::int64_t>> sums{{8, 8, 8}};
             for (int i = 0; i < 13; ++i)
                 sums << QList<std::int64_t>{8, 8, 8, 8};
             return conversations(sums);
         },
         [](const Facts& f) {
             ASSERT_EQ(f.sessions.size(), 12);
             EXPECT_EQ(f.sessions.first().start, at(2 * 86400));
             EXPECT_EQ(f.sessions.last().start, at(13 * 86400));
         }},
        {"2, 2, 3, 3 climbs; 3, 3, 2.75, 2.75 holds; the reverse fades",
         [] {
             return conversations({{8, 8, 12, 12}, {12, 12, 11, 11}, {12, 12, 8, 8}});
         },
         [](const Facts& f) {
             ASSERT_EQ(f.sessions.size(), 3);
             EXPECT_EQ(f.sessions[0].overall, (QList<double>{2, 2, 3, 3}));
             EXPECT_EQ(f.sessions[0].shape, SessionShape::climbs);
             EXPECT_EQ(f.sessions[1].overall, (QList<double>{3, 3, 2.75, 2.75}));
             EXPECT_EQ(f.sessions[1].shape, SessionShape::holds);
             EXPECT_EQ(f.sessions[2].shape, SessionShape::fades);
         }},
        {"seven prompts compare thirds of three",
         [] {
             return conversations({{8, 8, 8, 20, 4, 4, 4}});
         },
         [](const Facts& f) {
             ASSERT_EQ(f.sessions.size(), 1);
             EXPECT_EQ(f.sessions[0].shape, SessionShape::fades) << "mean(1,1,1) - mean(2,2,2) with k = 3";
         }},
        {"session counts 2, 2, 2 answer climbs",
         [] {
             return conversations({{8, 8, 12, 12},
                                   {12, 12, 8, 8},
                                   {8, 8, 8, 8},
                                   {8, 8, 12, 12},
                                   {12, 12, 8, 8},
                                   {8, 8, 8, 8}});
         },
         [](const Facts& f) {
             EXPECT_EQ(f.sessionCounts.climbs, 2);
             EXPECT_EQ(f.sessionCounts.holds, 2);
             EXPECT_EQ(f.sessionCounts.fades, 2);
             EXPECT_EQ(f.sessionAnswer, SessionShape::climbs);
         }},
        {"session counts 0, 1, 1 answer holds",
         [] {
             return conversations({{12, 12, 8, 8}, {8, 8, 8, 8}});
         },
         [](const Facts& f) { EXPECT_EQ(f.sessionAnswer, SessionShape::holds); }},
        {"scores outside 0 to 5 are limited in the histogram only",
         [] {
             return QList<Prompt>{prompt(at(0), -1, 7, 0, 0), prompt(at(60), 2, 2, 0, 0),
                                  prompt(at(120), 9, 1, 0, 0)};
         },
         [](const Facts& f) {
             EXPECT_EQ(f.histogram[Lens::im], (std::array<std::int64_t, 6>{1, 0, 1, 0, 0, 1}));
             EXPECT_EQ(f.ceiling[Lens::im], (Ceiling{9, 2, 1}));
             EXPECT_EQ(f.ceiling[Lens::tm], (Ceiling{7, 2, 1}));
         }},
    };
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(facts(c.prompts()));
    }
}

TEST(LabCompute, HourPartsOfTheSharpestHour) {
    const std::vector<std::pair<int, DayPart>> cases{{0, DayPart::morning},    {11, DayPart::morning},
                                                     {12, DayPart::afternoon}, {16, DayPart::afternoon},
                                                     {17, DayPart::evening},   {23, DayPart::evening}};
    for (const auto& [hour, part] : cases) {
        SCOPED_TRACE(hour);
        const Facts f = facts(run(at(hour * 3600), 10, 3, 3, 3, 3, 300));
        EXPECT_EQ(f.sharpestHour, hour);
        EXPECT_EQ(f.partAnswer, part);
    }
}

TEST(LabCompute, PromptsLastWeekCountStrictlyAfterTheCutoff) {
    const QDateTime now = at(30 * 86400);
    const QList<Prompt> p{leading(Lens::im, now.addSecs(-604800)), leading(Lens::im, now.addSecs(-604799)),
                          leading(Lens::im, now), leading(Lens::im, now.addSecs(-9 * 86400))};
    EXPECT_EQ(facts(p, utcZone, now).promptsLastWeek, 2);
}

TEST(LabCompute, HoursFollowTheZoneAcrossOffsetsAndDaylightSaving) {
    const QTimeZone kolkata("Asia/Kolkata");
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(kolkata.isValid() && berlin.isValid());

    // 03:45 UTC is 09:15 in Kolkata; 18:40 UTC on a Saturday is 00:10 on Sunday there.
    const Facts k = facts(
        {leading(Lens::im, utc("2025-03-10T03:45:00Z")), leading(Lens::im, utc("2025-03-15T18:40:00Z"))},
        kolkata);
    EXPECT_EQ(k.weekCells.count("1|9"), 1u);
    EXPECT_EQ(k.weekCells.count("0|0"), 1u);

    // Berlin leaves summer time at 01:00 UTC on 2025-10-26: 02:30 happens twice, then 03:30.
    const Facts b = facts(
        {leading(Lens::im, utc("2025-10-26T00:30:00Z")), leading(Lens::im, utc("2025-10-26T01:30:00Z")),
         leading(Lens::im, utc("2025-10-26T02:30:00Z")), leading(Lens::im, utc("2025-10-25T23:30:00Z"))},
        berlin);
    EXPECT_EQ(b.hourCells.at(1).n, 1);
    EXPECT_EQ(b.hourCells.at(2).n, 2);
    EXPECT_EQ(b.hourCells.at(3).n, 1);
    EXPECT_EQ(b.weekCells.at("0|2").n, 2);

    // Every quarter hour over both of Berlin's changes and a week in Kolkata agrees with Qt's own conversion.
    for (const auto& [zone, from] :
         {std::pair{berlin, utc("2025-03-27T00:00:00Z")}, std::pair{berlin, utc("2025-10-23T00:00:00Z")},
          std::pair{kolkata, utc("2025-03-09T00:00:00Z")}}) {
        QList<Prompt> p;
        std::map<QString, std::int64_t> expected;
        for (int i = 0; i < 7 * 96; ++i) {
            const QDateTime ts = from.addSecs(qint64(i) * 900);
            p << leading(Lens::tm, ts);
            const QDateTime local = ts.toTimeZone(zone);
            ++expected[QString::number(local.date().dayOfWeek() % 7) + "|" +
                       QString::number(local.time().hour())];
        }
        std::map<QString, std::int64_t> got;
        for (const auto& [key, cell] : facts(p, zone).weekCells)
            got[key] = cell.n;
        EXPECT_EQ(got, expected) << zone.id().toStdString();
    }
}

TEST(LabCompute, InputOrderDoesNotMatterButEqualInstantsKeepTheirs) {
    QList<Prompt> sorted;
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i)
        sorted << prompt(at(i * 700 + int(random() % 600)), random() % 6, random() % 6, random() % 6,
                         random() % 6);
    QList<Prompt> shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    ASSERT_NE(shuffled, sorted);
    EXPECT_EQ(dump(facts(shuffled, QTimeZone("Europe/Berlin"), at(3 * 86400))),
              dump(facts(sorted, QTimeZone("Europe/Berlin"), at(3 * 86400))));

    const Facts imFirst = facts({leading(Lens::im, at(0)), leading(Lens::tm, at(0))});
    const Facts tmFirst = facts({leading(Lens::tm, at(0)), leading(Lens::im, at(0))});
    EXPECT_EQ(imFirst.transitions[Lens::im][Lens::tm], 1);
    EXPECT_EQ(tmFirst.transitions[Lens::tm][Lens::im], 1);
}

TEST(LabCompute, LeadIsTheFirstHighestScore) {
    EXPECT_EQ(prompt(at(0), 3, 5, 5, 1).lead(), Lens::tm);
    EXPECT_EQ(prompt(at(0), 1, 1, 1, 2).lead(), Lens::q);
    EXPECT_EQ(prompt(at(0), 0, 0, 0, 0).lead(), std::nullopt);
    EXPECT_EQ(prompt(at(0), -2, 0, -1, 0).lead(), std::nullopt);
}
