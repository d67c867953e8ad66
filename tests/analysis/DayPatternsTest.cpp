#include "analysis/LeakCheck.h"
#include "analysis/PatternLabelCatalog.h"
#include "core/GreetingHeadline.h"
#include "support/QtPrinting.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using PatternLabelCatalog::PatternCode;
using Kind = PatternCode::Kind;

TileCanvas::Tile lit(const QString& measure, int score = 3) {
    return {1, TileRenderState::scoredLit(measure, score)};
}
TileCanvas::Tile neutral() {
    return {1, TileRenderState{TileRenderState::ScoredNeutral{}}};
}
TileCanvas::Tile pending() {
    return {1, TileRenderState{TileRenderState::Pending{}}};
}
TileCanvas::Tile rewrite() {
    return {-1, TileRenderState{TileRenderState::Rewrite{"task_management"}}};
}

QList<TileCanvas::Tile> repeated(const TileCanvas::Tile& tile, int count) {
    return QList<TileCanvas::Tile>(count, tile);
}

// Tiles all scored 5, so each lens's share is its count over the total.
QList<TileCanvas::Tile> mix(int breadth, int info, int task, int quant) {
    return repeated(lit("breadth_of_approach", 5), breadth) +
           repeated(lit("information_management", 5), info) + repeated(lit("task_management", 5), task) +
           repeated(lit("quantitative", 5), quant);
}

TEST(LeakCheck, RefusesScoringWordsAnywhereAndEveryDecimalDigit) {
    struct Case {
        const char* name;
        QString headline;
        std::optional<QString> reason;
    };
    const std::vector<Case> cases{
        {"inside a longer word", "Nothing to underscore today.", "contains forbidden term 'score'"},
        {"rank inside frank", "A frank look at your morning.", "contains forbidden term 'rank'"},
        {"upper case", "Percent by percent, you grew.", "contains forbidden term 'percent'"},
        {"first term in list order wins", "Your scoring percentile rose.",
         "contains forbidden term 'percentile'"},
        {"scored reports the earlier score", "You scored well.", "contains forbidden term 'score'"},
        {"scoring holds no score", "Keep scoring like this.", "contains forbidden term 'scoring'"},
        {"ASCII digit", "You asked 2 sharp questions.", "contains numeral"},
        {"Arabic-Indic digit", QStringLiteral("You asked \u0663 sharp questions."), "contains numeral"},
        {"full-width digit", QStringLiteral("You asked \uff12 sharp questions."), "contains numeral"},
        {"number in words", "You asked two sharp questions.", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LeakCheck::violation(c.headline), c.reason);
    }
}

TEST(GreetingHeadline, FallbackKeepsPluralNounsAndPlainDigits) {
    using Mode = GreetingHeadline::Mode;
    struct Case {
        Mode mode;
        int prompts;
        int sessions;
        QString headline;
    };
    const std::vector<Case> cases{
        {Mode::morning, 12, 3, "You've logged 12 prompts across 3 sessions this week. Ready to start today?"},
        {Mode::morning, 1, 1, "You've logged 1 prompts across 1 sessions this week. Ready to start today?"},
        {Mode::morning, 1500, 2,
         "You've logged 1500 prompts across 2 sessions this week. Ready to start today?"},
        {Mode::evening, 40, 9, "A quiet day of thinking. Close it out when you're ready."},
    };
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // a locale that groups digits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline.toStdString());
        EXPECT_EQ(GreetingHeadline::fallback(c.mode, c.prompts, c.sessions),
                  (GreetingHeadline{c.headline, 0, std::nullopt, c.mode}));
    }
    QLocale::setDefault(previous);
}

TEST(PatternLabelCatalog, ResolvesTheShapeOfADay) {
    struct Case {
        const char* name;
        QList<TileCanvas::Tile> tiles;
        PatternCode code;
    };
    const std::vector<Case> cases{
        {"no tiles", {}, PatternCode::of(Kind::stillResolving)},
        {"only pending", repeated(pending(), 20), PatternCode::of(Kind::stillResolving)},
        {"only rewrites", repeated(rewrite(), 20), PatternCode::of(Kind::stillResolving)},
        {"three neutral", repeated(neutral(), 3), PatternCode::of(Kind::quietDay)},
        {"three neutral and pending", repeated(neutral(), 3) + repeated(pending(), 2),
         PatternCode::of(Kind::quietDay)},
        {"three neutral and one lit", repeated(neutral(), 3) + mix(1, 0, 0, 0),
         PatternCode::of(Kind::lowVolume)},
        {"fourteen lit", mix(14, 0, 0, 0), PatternCode::of(Kind::lowVolume)},
        {"rewrites never count toward fifteen", mix(14, 0, 0, 0) + repeated(rewrite(), 5),
         PatternCode::of(Kind::lowVolume)},
        {"fifteen breadth", mix(15, 0, 0, 0), PatternCode::singleExtreme("breadth_of_approach")},
        {"eight info and seven task at 3",
         repeated(lit("information_management"), 8) + repeated(lit("task_management"), 7),
         PatternCode::of(Kind::infoTaskCodom)},
        {"breadth 0.45 and task 0.40 have no pair code", mix(9, 3, 8, 0),
         PatternCode::unhandledCodomFallback("breadth_of_approach")},
        {"four equal shares", mix(5, 5, 5, 5), PatternCode::of(Kind::balanced)},
        {"0.3 0.3 0.2 0.2 fails the co-dominant sum", mix(6, 6, 4, 4), PatternCode::of(Kind::balanced)},
        {"0.4 0.25 0.2 0.15 falls to the final rule", mix(3, 4, 8, 5), PatternCode::of(Kind::taskDominant)},
        {"dominant at 0.6 against 0.2", mix(2, 12, 2, 4), PatternCode::of(Kind::infoDominant)},
        {"tie at the top: breadth comes first", mix(8, 0, 0, 8), PatternCode::of(Kind::breadthQuantCodom)},
        {"tie of task and quant", mix(0, 0, 8, 8), PatternCode::of(Kind::taskQuantCodom)},
        {"tie of breadth and info", mix(8, 8, 0, 0), PatternCode::of(Kind::breadthInfoCodom)},
        {"score 0 weighs like 1, score 7 like 5",
         // 5.6 against 1.0: quant's share 0.848 stays under 0.85; any other weights would pass it
         repeated(lit("quantitative", 0), 14) + repeated(lit("breadth_of_approach", 7), 1),
         PatternCode::of(Kind::quantDominant)},
        {"pending and neutral tiles carry no weight", mix(0, 0, 15, 0) + repeated(neutral(), 30),
         PatternCode::singleExtreme("task_management")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PatternCode code = PatternLabelCatalog::resolve(c.tiles);
        EXPECT_EQ(code, c.code) << static_cast<int>(code.kind) << " " << code.measure.toStdString();
    }
}

TEST(PatternLabelCatalog, TextsOfEachCode) {
    struct Case {
        PatternCode code;
        std::optional<QString> label, subtitle, gloss;
    };
    const std::vector<Case> cases{
        {PatternCode::singleExtreme("breadth_of_approach"), "DEEP IN BREADTH",
         "Highest breadth concentration today", "heavy on breadth"},
        {PatternCode::singleExtreme("quantitative"), "DEEP IN QUANT", "Highest quant concentration today",
         "heavy on quantitative reasoning"},
        {PatternCode::singleExtreme("task_management"), "DEEP IN TASK", "Highest task concentration today",
         "heavy on tasks"},
        {PatternCode::unhandledCodomFallback("breadth_of_approach"), "FOREST-OVER-TREES", std::nullopt,
         "heavy on breadth"},
        {PatternCode::unhandledCodomFallback("other"), "BUILDING YOUR PATTERN", std::nullopt,
         "heavy on other"},
        {PatternCode::of(Kind::infoDominant), "SYNTHESIS DAY", std::nullopt, "heavy on information"},
        {PatternCode::of(Kind::taskDominant), "ORDER FROM CHAOS", std::nullopt, "heavy on tasks"},
        {PatternCode::of(Kind::quantDominant), "SIGNAL IN NOISE", std::nullopt,
         "heavy on quantitative reasoning"},
        {PatternCode::of(Kind::breadthInfoCodom), "MAP-MAKING DAY", std::nullopt,
         "heavy on breadth and information"},
        {PatternCode::of(Kind::taskQuantCodom), "BUILDING ON EVIDENCE", std::nullopt,
         "heavy on tasks and quantitative reasoning"},
        {PatternCode::of(Kind::breadthQuantCodom), "SEEING THE WHOLE BOARD", std::nullopt,
         "heavy on breadth and quantitative reasoning"},
        {PatternCode::of(Kind::infoTaskCodom), "KNOWLEDGE IN MOTION", std::nullopt,
         "heavy on information and tasks"},
        {PatternCode::of(Kind::balanced), "ACROSS THE BOARD", "Even distribution across all four dimensions",
         "balanced across all four lenses"},
        {PatternCode::of(Kind::lowVolume), "BUILDING YOUR PATTERN",
         QStringLiteral("Pattern emerging \u2014 keep going"), std::nullopt},
        {PatternCode::of(Kind::stillResolving), std::nullopt, std::nullopt, std::nullopt},
        {PatternCode::of(Kind::quietDay), "QUIET DAY", "A light day on every lens", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.value_or("none").toStdString());
        EXPECT_EQ(PatternLabelCatalog::label(c.code), c.label);
        EXPECT_EQ(PatternLabelCatalog::subtitle(c.code), c.subtitle);
        EXPECT_EQ(PatternLabelCatalog::gloss(c.code), c.gloss);
    }
    EXPECT_EQ(PatternLabelCatalog::lensName("task_management"), "tasks");
    EXPECT_EQ(PatternLabelCatalog::shortDimName("task_management"), "Task");
    EXPECT_EQ(PatternLabelCatalog::shortDimName("other"), "other");
    EXPECT_FALSE(PatternLabelCatalog::codomCode("information_management", "quantitative"));
    EXPECT_EQ(PatternLabelCatalog::codomCode("quantitative", "breadth_of_approach"),
              PatternCode::of(Kind::breadthQuantCodom));
    EXPECT_NE(PatternCode::singleExtreme("quantitative"), PatternCode::singleExtreme("breadth_of_approach"));
}

TEST(PatternLabelCatalog, SharesNeedNoMinimumButSomeLitWeight) {
    EXPECT_FALSE(PatternLabelCatalog::shares(repeated(pending(), 3) + repeated(neutral(), 2) +
                                             repeated(rewrite(), 1)));
    const auto shares = PatternLabelCatalog::shares(
        {lit("information_management", 5), lit("quantitative", 1), rewrite(), pending()});
    ASSERT_TRUE(shares);
    EXPECT_EQ(shares->keys(), (QStringList{"breadth_of_approach", "information_management", "quantitative",
                                           "task_management"}));
    EXPECT_NEAR(shares->value("information_management"), 1.0 / 1.4, 1e-12);
    EXPECT_NEAR(shares->value("quantitative"), 0.4 / 1.4, 1e-12);
    EXPECT_EQ(shares->value("breadth_of_approach"), 0.0);
}

} // namespace
