#include "AnalysisFixture.h"
#include "sharing/BaselineComputer.h"
#include "support/QtPrinting.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

using BaselineComputer::Baseline;
using BaselineComputer::Comparison;
using BaselineComputer::ResolvedShareContext;
using Context = ShareLandingClient::PercentileContext;

QMap<QString, double> shares(double breadth, double info, double task, double quant) {
    return {{"breadth_of_approach", breadth},
            {"information_management", info},
            {"task_management", task},
            {"quantitative", quant}};
}

TEST(Baseline, TodayIsComparedWithTheUsualDay) {
    struct Case {
        const char* name;
        QMap<QString, double> means;
        QMap<QString, double> today;
        std::optional<Comparison> comparison;
    };
    const std::vector<Case> cases{
        {"two equal rises: the earlier measure in breadth, information, task, quant order",
         shares(0.3, 0.3, 0.2, 0.2), shares(0.4, 0.4, 0.1, 0.1),
         Comparison{"breadth_of_approach", "33% more breadth than your usual day"}},
        {"a rise of 0.149 is too small", shares(0.3, 0.3, 0.2, 0.2), shares(0.3, 0.3, 0.2298, 0.1702),
         std::nullopt},
        {"a rise of 0.16 on task", shares(0.25, 0.25, 0.25, 0.25), shares(0.25, 0.21, 0.29, 0.25),
         Comparison{"task_management", "16% more task than your usual day"}},
        {"a mean under 0.05 is never reported", shares(0.48, 0.48, 0, 0.04), shares(0.25, 0.25, 0, 0.5),
         std::nullopt},
        {"a missing share counts 0",
         shares(0.5, 0.5, 0, 0),
         {{"information_management", 1.0}},
         Comparison{"information_management", "100% more information than your usual day"}},
        {"short names in lower case", shares(0.4, 0.4, 0.1, 0.1), shares(0.3, 0.3, 0.1, 0.3),
         Comparison{"quantitative", "200% more quant than your usual day"}},
        {"nothing rose", shares(0.25, 0.25, 0.25, 0.25), shares(0.25, 0.25, 0.25, 0.25), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BaselineComputer::compare(c.today, Baseline{c.means}), c.comparison);
    }
}

class BaselineStore : public AnalysisFixture {
protected:
    // One scored prompt on the local day `daysAgo` days before today, at 00:30 local time.
    void scoredDay(int daysAgo, const QString& measure) {
        const QDate today = QDate::fromString(Analyzer::todayISODate(), Qt::ISODate);
        const QString local = today.addDays(-daysAgo).toString(Qt::ISODate) + " 00:30";
        const std::int64_t id = dayPrompt(local, "raw", "redacted");
        store.setTopDimension(id, measure, std::nullopt, QMap<QString, int>{{measure, 5}});
    }
    // Past days split evenly between breadth and information, and a quantitative today.
    void history(int pastDays) {
        for (int day = 1; day <= pastDays; ++day)
            scoredDay(day, day % 2 ? "breadth_of_approach" : "information_management");
        scoredDay(0, "quantitative");
    }
    BaselineComputer::Services baselineServices() { return {&store, &cohort}; }
    ResolvedShareContext resolve(const QList<TileCanvas::Tile>& tiles) {
        return BlockingTask::run(
            [&] { return BaselineComputer::resolveShareContext(tiles, "2025-03-14", baselineServices()); });
    }
    static QList<TileCanvas::Tile> breadthHeavyTiles() {
        QList<TileCanvas::Tile> tiles(3, {1, TileRenderState::scoredLit("breadth_of_approach", 5)});
        tiles.append({2, TileRenderState::scoredLit("information_management", 5)});
        tiles.append({3, TileRenderState{TileRenderState::ScoredNeutral{}}});
        tiles.append({4, TileRenderState{TileRenderState::Pending{}}});
        tiles.append({-1, TileRenderState{TileRenderState::Rewrite{"quantitative"}}});
        return tiles;
    }
};

TEST_F(BaselineStore, SevenPastDaysMakeABaselineAndTodayNeverCounts) {
    struct Case {
        const char* name;
        const char* zone;
        std::optional<QLocale> locale;
        int pastDays;
    };
    const std::vector<Case> cases{
        {"six past days", "America/New_York", std::nullopt, 6},
        {"seven past days", "America/New_York", std::nullopt, 7},
        // Just after midnight in UTC+13 the stored instants still carry yesterday's UTC date.
        {"UTC+13", "Etc/GMT-13", std::nullopt, 8},
        {"Arabic digits in the user's locale", "Etc/GMT-13", QLocale(QLocale::Arabic, QLocale::Egypt), 8},
    };
    const QLocale previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixtures::ScopedTimeZone zone(c.zone);
        if (c.locale)
            QLocale::setDefault(*c.locale);
        store.forgetEverything();
        history(c.pastDays);
        const std::optional<Baseline> baseline = BaselineComputer::computeBaseline(store);
        QLocale::setDefault(previous);
        if (c.pastDays < 7) {
            EXPECT_FALSE(baseline);
            continue;
        }
        ASSERT_TRUE(baseline);
        const double breadthDays = (c.pastDays + 1) / 2;
        EXPECT_NEAR(baseline->means.value("breadth_of_approach"), breadthDays / c.pastDays, 1e-9);
        EXPECT_NEAR(baseline->means.value("information_management"), 1 - breadthDays / c.pastDays, 1e-9);
        EXPECT_EQ(baseline->means.value("quantitative"), 0.0) << "today's quantitative day is left out";
        EXPECT_EQ(baseline->means.keys().size(), 4);
    }
}

TEST_F(BaselineStore, AShareGetsThePercentileOrElseTheComparison) {
    history(8); // means: breadth 0.5, information 0.5
    const std::optional<Baseline> baseline = BaselineComputer::computeBaseline(store);
    ASSERT_TRUE(baseline);
    const QString compared = QStringLiteral("50% more breadth than your usual day"); // 0.75 against 0.5
    struct Case {
        const char* name;
        std::optional<Reply> percentile;
        ResolvedShareContext expected;
    };
    const std::vector<Case> cases{
        {"a percentile",
         FakePondrelService::data(QJsonObject{{"cohortSize", 300}, {"percentile", 12}, {"dim", "breadth"}}),
         ResolvedShareContext{QStringLiteral("TOP 12% \u00b7 BREADTH this week"),
                              Context{12, "breadth_of_approach", "Breadth", std::nullopt}}},
        {"a percentile too late for its 1.5 s",
         FakePondrelService::delayed(
             FakePondrelService::data(QJsonObject{{"cohortSize", 300}, {"percentile", 12}}),
             std::chrono::milliseconds(2500)),
         ResolvedShareContext{compared, Context{std::nullopt, "breadth_of_approach", "Breadth", compared}}},
        {"no percentile yet",
         FakePondrelService::data(QJsonObject{{"cohortSize", 3}, {"percentile", QJsonValue()}}),
         ResolvedShareContext{compared, Context{std::nullopt, "breadth_of_approach", "Breadth", compared}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.script("GET", "/cohort/percentile", *c.percentile);
        service.clearCalls();
        EXPECT_EQ(resolve(breadthHeavyTiles()), c.expected);
        const std::vector<QJsonObject> submitted = cohortSubmissions();
        ASSERT_EQ(submitted.size(), 1u) << "every share submits the day again";
        EXPECT_EQ(submitted[0].value("promptCount").toInt(), 5) << "lit and neutral tiles only";
        EXPECT_NEAR(submitted[0].value("breadthShare").toDouble(), 0.75, 1e-9);
        EXPECT_EQ(submitted[0].value("isoDate").toString(), "2025-03-14");
        const auto asked = service.calls("GET", "/cohort/percentile");
        ASSERT_EQ(asked.size(), 1u);
    }

    // No lit tile: no shares, nothing sent, no line.
    service.clearCalls();
    QList<TileCanvas::Tile> unlit{{1, TileRenderState{TileRenderState::ScoredNeutral{}}},
                                  {2, TileRenderState{TileRenderState::Pending{}}}};
    EXPECT_EQ(resolve(unlit), ResolvedShareContext{});
    EXPECT_TRUE(cohortSubmissions().empty());
    EXPECT_EQ(service.callCount("GET", "/cohort/percentile"), 0u);

    // Without a baseline or a percentile there is no line either.
    store.forgetEverything();
    service.script("GET", "/cohort/percentile", FakePondrelService::message(503, "busy"));
    EXPECT_EQ(resolve(breadthHeavyTiles()), ResolvedShareContext{});
}

TEST(ShareLandingClient, LensLabels) {
    EXPECT_EQ(ShareLandingClient::lensLabel("breadth_of_approach"), "Breadth");
    EXPECT_EQ(ShareLandingClient::lensLabel("information_management"), "Information");
    EXPECT_EQ(ShareLandingClient::lensLabel("task_management"), "Tasks");
    EXPECT_EQ(ShareLandingClient::lensLabel("quantitative"), "Quantitative");
    EXPECT_EQ(ShareLandingClient::lensLabel("Quantitative"), "Quantitative");
    EXPECT_EQ(ShareLandingClient::lensLabel("speed"), "speed");
}

} // namespace
