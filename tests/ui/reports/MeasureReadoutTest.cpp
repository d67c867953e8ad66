// The measure readout: when there is enough history, the scored-day windows behind the trend and the
// level, the sentence and example kind they lead to, and which measure the popover features.
#include "ReadoutFixtures.h"
#include "ui/reports/MeasureReadout.h"

#include <gtest/gtest.h>

using namespace ReadoutFixtures;
using MeasureReadout::CTAKind;
using MeasureReadout::Direction;
using MeasureReadout::Magnitude;

namespace {

class MeasureReadoutTest : public StoreFixtures::OpenStoreTest {};

const char* name(Direction d) {
    return d == Direction::up ? "up" : d == Direction::flat ? "flat" : "down";
}
const char* name(Magnitude m) {
    return m == Magnitude::strong ? "strong" : m == Magnitude::mid ? "mid" : "quiet";
}

TEST_F(MeasureReadoutTest, EnoughHistoryIsMoreThanTwoAnalysesOrFiftyPrompts) {
    struct Case {
        int analyses;
        int prompts;
        bool readout;
    } cases[] = {
        {0, 0, false}, {2, 49, false}, {2, 50, true}, {3, 0, true}, {0, 50, true}, {60, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.analyses << " analyses, " << c.prompts << " prompts");
        StoreFixtures::RawDb(path(), QString::fromLatin1(Database::testKey))
            .exec("DELETE FROM daily_analyses; DELETE FROM prompts;");
        writeAnalyses(db, days(c.analyses, {{task, 4}}));
        writePrompts(db, c.prompts);
        EXPECT_EQ(MeasureReadout::compute(task, db).has_value(), c.readout);
        EXPECT_EQ(MeasureReadout::featured(db).has_value(), c.readout) << "all four or none";
    }
}

TEST_F(MeasureReadoutTest, AMeasureNeverScoredPositivelyReadsQuiet) {
    // No analysis at all, one missing from every day, one only ever 0, and a key that is none of the
    // four (named by itself).
    writePrompts(db, 50);
    const MeasureReadout::Readout quiet{
        QStringLiteral("Task management is quiet in your prompts so far. There's room for it to grow."),
        CTAKind::couldGrow, Direction::flat, Magnitude::quiet};
    EXPECT_EQ(MeasureReadout::compute(task, db), quiet);

    writeAnalyses(db, days(10, {{info, 4}, {task, 0}}));
    EXPECT_EQ(MeasureReadout::compute(task, db), quiet);
    EXPECT_EQ(
        MeasureReadout::compute(breadth, db)->narrative,
        QStringLiteral("Breadth of approach is quiet in your prompts so far. There's room for it to grow."));
    const auto focus = MeasureReadout::compute(QStringLiteral("focus"), db);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->narrative,
              QStringLiteral("focus is quiet in your prompts so far. There's room for it to grow."));
}

TEST_F(MeasureReadoutTest, WindowsCountScoredDaysNotCalendarDays) {
    // Newest first: seven scored 4s with unscored days between them, then one older 3: the older
    // window is that single day (delta 1: up), and the gaps never enter a mean.
    QList<Scores> history;
    for (int i = 0; i < 7; ++i) {
        history.append({{quant, 4}});
        history.append({{quant, 0}, {info, 5}});
    }
    history.append({{quant, 3}});
    writeAnalyses(db, history);
    const auto readout = MeasureReadout::compute(quant, db);
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->direction, Direction::up);
    EXPECT_EQ(readout->magnitude, Magnitude::strong);
    EXPECT_EQ(readout->cta, CTAKind::didWell);
    EXPECT_EQ(readout->narrative,
              QStringLiteral("Strategic quantitative reasoning has been showing up more in your "
                             "prompts lately, and the pattern is settling in as a strength."));
}

TEST_F(MeasureReadoutTest, OnlyTheNewestSixtyAnalysesAreRead) {
    // Sixty days of 3 then ten older days of 1: were the old ones read the trend would be up.
    QList<Scores> history = days(60, {{info, 3}});
    history.append(days(10, {{info, 1}}));
    writeAnalyses(db, history);
    EXPECT_EQ(MeasureReadout::compute(info, db)->direction, Direction::flat);
}

TEST(MeasureReadoutSteps, DirectionAndMagnitudeAtTheirBoundaries) {
    struct Case {
        QList<int> scores; // newest first
        Direction direction;
    } cases[] = {
        {{}, Direction::flat},
        {{5}, Direction::flat},
        {{1, 1, 1, 1, 1, 1, 5}, Direction::flat},  // seven days: never a trend
        {{5, 5, 5, 5, 5, 5, 5, 1}, Direction::up}, // the eighth alone is the older window
        {{1, 1, 1, 1, 1, 1, 1, 5}, Direction::down},
        {{4, 4, 4, 4, 4, 4, 4, 3, 4}, Direction::up},      // 4.0 - 3.5 = 0.5
        {{3, 3, 3, 3, 3, 3, 3, 3, 4}, Direction::down},    // 3.0 - 3.5 = -0.5
        {{4, 4, 4, 4, 3, 3, 3, 4, 3}, Direction::flat},    // 3.571 - 3.5
        {{4, 4, 3, 3, 4, 3, 3, 4, 3}, Direction::flat},    // 3.429 - 3.5
        {{3, 2, 3, 2, 3, 2, 3, 2, 4, 4}, Direction::down}, // every day after the seventh is older
    };
    for (const Case& c : cases) {
        QStringList shown;
        for (int v : c.scores)
            shown << QString::number(v);
        SCOPED_TRACE(shown.join(',').toStdString());
        EXPECT_STREQ(name(MeasureReadout::direction(c.scores)), name(c.direction));
    }
    struct Level {
        QList<int> scores;
        Magnitude magnitude;
    } levels[] = {
        {{4, 3, 4, 3, 4, 3, 3, 1, 1}, Magnitude::mid},    // 24/7: the older days do not count
        {{4, 3, 4, 3, 4, 3, 4, 1, 1}, Magnitude::strong}, // 25/7
        {{4, 3, 4, 3}, Magnitude::strong},                // exactly 3.5
        {{3, 2, 3, 2}, Magnitude::quiet},                 // exactly 2.5
        {{3, 3, 3, 2}, Magnitude::mid},                   // 2.75
        {{3}, Magnitude::mid},
    };
    for (const Level& l : levels)
        EXPECT_STREQ(name(MeasureReadout::magnitude(l.scores)), name(l.magnitude));
}

TEST(MeasureReadoutSteps, EachTrendAndLevelHasItsSentenceAndOnlyStrengthInvitesADidWellExample) {
    const std::pair<Direction, Magnitude> expectedOrder[] = {
        {Direction::up, Magnitude::strong},   {Direction::up, Magnitude::mid},
        {Direction::up, Magnitude::quiet},    {Direction::flat, Magnitude::strong},
        {Direction::flat, Magnitude::mid},    {Direction::flat, Magnitude::quiet},
        {Direction::down, Magnitude::strong}, {Direction::down, Magnitude::mid},
        {Direction::down, Magnitude::quiet},
    };
    QSet<QString> sentences;
    for (const auto& [direction, magnitude] : expectedOrder) {
        SCOPED_TRACE(testing::Message() << name(direction) << "/" << name(magnitude));
        const MeasureReadout::Readout r =
            MeasureReadout::reading(QStringLiteral("Task management"), direction, magnitude);
        EXPECT_TRUE(r.narrative.startsWith(QStringLiteral("Task management ")));
        EXPECT_TRUE(r.narrative.endsWith(QLatin1Char('.')));
        EXPECT_FALSE(r.narrative.contains(QChar(0x2019))) << "plain apostrophes";
        EXPECT_EQ(r.cta, magnitude == Magnitude::strong ? CTAKind::didWell : CTAKind::couldGrow);
        EXPECT_EQ(r.direction, direction);
        EXPECT_EQ(r.magnitude, magnitude);
        sentences.insert(r.narrative);
    }
    EXPECT_EQ(sentences.size(), 9);
    EXPECT_EQ(MeasureReadout::reading(QStringLiteral("X"), Direction::down, Magnitude::strong).narrative,
              QStringLiteral("X is quieter than it's been recently. It's still one of your stronger measures "
                             "\u2014 worth keeping in view."));
    EXPECT_EQ(MeasureReadout::reading(QStringLiteral("X"), Direction::up, Magnitude::mid).narrative,
              QStringLiteral("X has been picking up in your prompts lately, after a quieter stretch."));
}

TEST_F(MeasureReadoutTest, TheFeaturedMeasureHasTheGreatestWeightAndTiesGoToTheEarlierMeasure) {
    // Ten days newest first per measure: a flat mid (3s), a falling mid (7 of 3, then 4s), a rising
    // quiet (7 of 2, then 1s), a flat strength (4s); unscored measures are flat and quiet (30).
    auto series = [](int recent, int older) {
        QList<int> s(7, recent);
        s.append(QList<int>(3, older));
        return s;
    };
    struct Case {
        const char* what;
        QMap<QString, QList<int>> measures;
        QString featured;
        Direction direction;
        Magnitude magnitude;
    } cases[] = {
        {"flat mid 50 beats falling mid 40",
         {{info, series(3, 3)}, {breadth, series(3, 4)}},
         info,
         Direction::flat,
         Magnitude::mid},
        {"rising quiet 80 beats a flat strength 70",
         {{info, series(4, 4)}, {task, series(2, 1)}},
         task,
         Direction::up,
         Magnitude::quiet},
        {"two flat strengths: the earlier",
         {{breadth, series(4, 4)}, {task, series(4, 4)}},
         task,
         Direction::flat,
         Magnitude::strong},
        {"all quiet: the first measure", {}, info, Direction::flat, Magnitude::quiet},
        {"falling strength 60 beats flat mid 50",
         {{info, series(3, 3)}, {quant, series(4, 5)}},
         quant,
         Direction::down,
         Magnitude::strong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixtures::RawDb(path(), QString::fromLatin1(Database::testKey))
            .exec("DELETE FROM daily_analyses;");
        QList<Scores> history(10);
        for (auto it = c.measures.cbegin(); it != c.measures.cend(); ++it)
            for (int day = 0; day < 10; ++day)
                history[day][it.key()] = it.value()[day];
        for (Scores& day : history)
            day[QStringLiteral("unused")] = 1; // no day's map is empty
        writeAnalyses(db, history);
        const auto featured = MeasureReadout::featured(db);
        ASSERT_TRUE(featured);
        EXPECT_EQ(featured->first, c.featured);
        EXPECT_STREQ(name(featured->second.direction), name(c.direction));
        EXPECT_STREQ(name(featured->second.magnitude), name(c.magnitude));
        EXPECT_EQ(featured->second, *MeasureReadout::compute(c.featured, db));
    }
}

TEST(MeasureReadoutClosedStore, AClosedStoreHasNoReadoutAndNothingFeatured) {
    Database closed(QStringLiteral("/nonexistent/store.db"));
    EXPECT_EQ(MeasureReadout::compute(QStringLiteral("task_management"), closed), std::nullopt);
    EXPECT_EQ(MeasureReadout::featured(closed), std::nullopt);
}

} // namespace
