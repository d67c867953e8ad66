// The share images' arithmetic: tile grids, the reveal plan, mini-block counts, the texts built from
// dates and counts. Worked numbers of the 1080 × 1350 and 1200 × 630 canvases.
#include "ShareTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/sharing/ShareText.h"

using namespace WallShareRenderer;

namespace {

struct GridCase {
    const char* name;
    TileGrid grid;
    double side;
    int columns, rows;
    double left, top; // < -999: not checked
};

void expectGrids(const std::vector<GridCase>& cases) {
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.grid.side, c.side);
        EXPECT_EQ(c.grid.columns, c.columns);
        EXPECT_EQ(c.grid.rows, c.rows);
        if (c.left > -999) {
            EXPECT_NEAR(c.grid.left, c.left, 1e-9);
        }
        if (c.top > -999) {
            EXPECT_NEAR(c.grid.top, c.top, 1e-9);
        }
    }
}

constexpr double any = -1000;

} // namespace

TEST(ShareLayout, PortraitWallGrids) {
    expectGrids({
        // A short day fills its first row from the left of a grid centred for all 8 columns.
        {"1 tile", frameGrid(1080, 1350, 1), 110, 8, 1, 86, 122 + 0.15 * (1028 - 110)},
        {"30 tiles", frameGrid(1080, 1350, 30), 110, 8, 4, 86, any},
        {"72 tiles", frameGrid(1080, 1350, 72), 110, 8, 9, 86, 122 + 0.15 * (1028 - 1022)},
        {"73 tiles", frameGrid(1080, 1350, 73), 100, 9, 9, 72 + (936 - 932) / 2.0, any},
        {"500 tiles", frameGrid(1080, 1350, 500), 38, 22, 23, any, any},
        {"2397 tiles", frameGrid(1080, 1350, 2397), 16, 47, 51, any, any},
        // Past what side 16 holds the wall keeps side 16 and runs below its area, from its top.
        {"2398 tiles", frameGrid(1080, 1350, 2398), 16, 47, 52, any, 122},
        {"no width", frameGrid(100, 1350, 3), 16, 1, 3, any, any},
        {"no height", frameGrid(1080, 300, 3), 16, 1, 3, any, any},
    });
    const TileGrid one = frameGrid(1080, 1350, 1);
    EXPECT_EQ(one.tile(0), QRectF(86, 259.7, 110, 110));
    const TileGrid thirty = frameGrid(1080, 1350, 30);
    EXPECT_EQ(thirty.tile(9), QRectF(86 + 114, thirty.top + 114, 110, 110)) << "row-major, 4 px gaps";
}

TEST(ShareLayout, StaticWallAndCardGrids) {
    const QRectF milestoneRegion(72, 122, 936, 1088);
    expectGrids({
        {"12 tiles in the milestone image", staticWallGrid(milestoneRegion, 12), 64, 13, 1, 100, 634},
        {"200 tiles in the milestone image", staticWallGrid(milestoneRegion, 200), 64, 13, 16, any, any},
        {"200 tiles on the card", staticWallGrid(QRectF(0, 0, 1200, 630), 200), 56, 20, 10, any, any},
        // Nothing fits a 4 px band: side 5, and the grid starts at the region's top.
        {"a band too low", staticWallGrid(QRectF(10, 20, 936, 4), 100), 5, 104, 1, any, 20},
        {"12 tiles on the daily card", dailyCardGrid(1200, 630, 12), 64, 8, 2, 583, 248},
        // The 6 px layout gap overflows the 568 × 518 area the 4 px search fitted: still centred.
        {"100 tiles on the daily card", dailyCardGrid(1200, 630, 100), 48, 11, 10, 566, 48},
    });
    const TileGrid hundred = dailyCardGrid(1200, 630, 100);
    EXPECT_DOUBLE_EQ(hundred.width(), 588);
    EXPECT_DOUBLE_EQ(hundred.height(), 534);
}

TEST(ShareLayout, MiniBlocks) {
    const QRectF block(0, 0, 125, 425);
    const TileGrid seven = miniBlockGrid(block, 7);
    EXPECT_EQ(seven.columns, 3);
    EXPECT_EQ(seven.rows, 3);
    const TileGrid one = miniBlockGrid(block, 1);
    EXPECT_DOUBLE_EQ(one.side, 125 - 12);
    EXPECT_DOUBLE_EQ(one.tile(0).center().y(), block.center().y());
    EXPECT_DOUBLE_EQ(one.tile(0).center().x(), block.center().x());
    EXPECT_DOUBLE_EQ(miniBlockGrid(QRectF(0, 0, 20, 20), 400).side, 2) << "never below 2 px";

    struct Case {
        qint64 n;
        std::optional<QMap<QString, double>> shares;
        std::array<int, 4> counts; // breadth, information, task, quantitative
    };
    const QString b = "breadth_of_approach", i = "information_management", t = "task_management",
                  q = "quantitative";
    const std::vector<Case> cases{
        {5, QMap<QString, double>{{b, 0.3}, {i, 0.3}, {t, 0.2}, {q, 0.2}}, {1, 2, 1, 1}},
        {10, QMap<QString, double>{{b, 0.33}, {i, 0.33}, {t, 0.34}, {q, 0}}, {4, 3, 3, 0}},
        {3, QMap<QString, double>{{b, 0.25}, {i, 0.25}, {t, 0.25}, {q, 0.25}}, {0, 1, 1, 1}},
        {4, QMap<QString, double>{}, {1, 1, 1, 1}},
        {2, QMap<QString, double>{{q, 1.0}}, {0, 0, 0, 2}},
        // Bad shares count nothing and the rest is dealt out as for missing lenses.
        {3, QMap<QString, double>{{b, -2.0}, {i, qQNaN()}, {t, 5.0}}, {0, 0, 3, 0}},
        {0, QMap<QString, double>{{b, 1.0}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(miniBlockCounts(c.n, c.shares), c.counts) << "n = " << c.n;
}

TEST(ShareLayout, RevealPlan) {
    EXPECT_DOUBLE_EQ(buildPlan({}).stepInterval, 4.7);
    EXPECT_EQ(buildPlan({}).tileCount, 0);
    for (const auto& [n, step] : std::vector<std::pair<int, double>>{
             {1, 4.7}, {2, 2.35}, {20, 0.235}, {94, 0.05}, {100, 0.05}, {108, 0.05}}) {
        const Plan plan = buildPlan(ShareRenderTestRunner::makeDailyTiles(n));
        EXPECT_EQ(plan.tileCount, n);
        EXPECT_EQ(plan.states.size(), n);
        EXPECT_NEAR(plan.stepInterval, step, 1e-12) << n << " tiles";
    }
    // From 109 tiles on, the last one is final in the GIF's last frame, however long the wall.
    for (int n : {109, 200, 1000}) {
        const Plan plan = buildPlan(ShareRenderTestRunner::makeDailyTiles(n));
        EXPECT_LT(plan.stepInterval, 0.05);
        EXPECT_EQ(tileMoment(89.0 / 15, n - 1, plan).phase, TilePhase::final) << n << " tiles";
        EXPECT_EQ(tileMoment(88.0 / 15, n - 1, plan).phase, TilePhase::resolving) << n << " tiles";
    }

    struct Case {
        int tiles;
        double t;
        int index;
        TilePhase phase;
        double progress;
    };
    const std::vector<Case> cases{
        {1, 0.29, 0, TilePhase::hidden, 0},
        {1, 0.30, 0, TilePhase::pendingFadeIn, 0},
        {1, 0.34, 0, TilePhase::pendingFadeIn, 0.5},
        {1, 0.40, 0, TilePhase::pendingHold, 1},
        {1, 4.81, 0, TilePhase::pendingHold, 1},
        {1, 4.91, 0, TilePhase::resolving, 0.5},
        {1, 5.00, 0, TilePhase::final, 1},
        {2, 2.64, 0, TilePhase::resolving, 0.9444444},
        {2, 2.65, 0, TilePhase::final, 1},
        {2, 2.66, 1, TilePhase::pendingFadeIn, 0.125},
        // No hold with a step under 0.26 s: fade in 0.08 s, resolve the next 0.18 s.
        {20, 0.3 + 0.235 * 3 + 0.09, 3, TilePhase::resolving, 0.0555556},
        {20, 0.3 + 0.235 * 3 + 0.17, 3, TilePhase::resolving, 0.5},
        {100, 5.5, 98, TilePhase::final, 1},
        {100, 5.5, 99, TilePhase::resolving, 0.9444444},
        {100, 5.5, 103, TilePhase::pendingFadeIn, 0.625},
        {100, 5.5, 105, TilePhase::hidden, 0},
    };
    for (const Case& c : cases) {
        const TileMoment m =
            tileMoment(c.t, c.index, buildPlan(ShareRenderTestRunner::makeDailyTiles(c.tiles)));
        EXPECT_EQ(m.phase, c.phase) << c.tiles << " tiles, tile " << c.index << " at " << c.t;
        EXPECT_NEAR(m.progress, c.progress, 1e-6) << c.tiles << " tiles, tile " << c.index << " at " << c.t;
    }
    EXPECT_NEAR(tileMoment(5.5, 104, buildPlan(ShareRenderTestRunner::makeDailyTiles(100))).progress, 0, 1e-9)
        << "tile 104 is at opacity 0";
}

TEST(ShareLayout, PaletteConstants) {
    const std::vector<std::pair<int, double>> alphas{{-3, 0.4}, {0, 0.4},  {1, 0.4}, {2, 0.6},
                                                     {3, 0.78}, {4, 0.92}, {5, 1.0}, {9, 1.0}};
    for (const auto& [score, alpha] : alphas)
        EXPECT_DOUBLE_EQ(scoreAlpha(score), alpha) << score;
    EXPECT_EQ(pendingFill(), QColor(220, 230, 251));
    EXPECT_EQ(pendingStroke().rgb(), QColor(97, 130, 247).rgb());
    EXPECT_NEAR(pendingStroke().alphaF(), 0.55, 0.003);
    EXPECT_EQ(scoredNeutralFill(), QColor(229, 232, 237));
    // The light values whatever the desktop shows.
    EXPECT_EQ(pillBackground(), QuorrinBrand::dark().light);
    EXPECT_EQ(pillKickerColor(), QColor(97, 130, 247));
    EXPECT_EQ(milestoneKickerColor(), pillKickerColor());
    EXPECT_EQ(landingPageDisplay(), QStringLiteral("pondrel.quorrin.com"));
}

TEST(ShareLayout, Texts) {
    struct HeaderCase {
        std::optional<QString> name;
        QString text, header;
    };
    for (const HeaderCase& c : std::vector<HeaderCase>{
             {QStringLiteral("Rowan"), QStringLiteral("Tuesday · May 28"),
              QStringLiteral("ROWAN · TUESDAY · MAY 28")},
             {QString(), QStringLiteral("week of mar 2"), QStringLiteral("WEEK OF MAR 2")},
             {std::nullopt, QStringLiteral("x"), QStringLiteral("X")},
             {QStringLiteral("straße"), QStringLiteral("d"), QStringLiteral("STRASSE · D")},
         })
        EXPECT_EQ(headerText(c.name, c.text), c.header);

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct RangeCase {
        QString start, end;
        QLocale locale;
        QString range;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString germanMarch = german.toString(QDate(2026, 3, 2), QStringLiteral("MMM d")).toUpper();
    for (const RangeCase& c : std::vector<RangeCase>{
             {"2026-03-02", "2026-03-08", english, "WEEK OF MAR 2 – 8"},
             {"2026-03-30", "2026-04-05", english, "WEEK OF MAR 30 – APR 5"},
             {"x", "2026-04-05", english, "WEEK OF x – 2026-04-05"},
             {"2026-03-02", "2026-3-8x", english, "WEEK OF 2026-03-02 – 2026-3-8x"},
             {"2026-03-02", "2026-03-08", german, "WEEK OF " + germanMarch + " – 8"},
         })
        EXPECT_EQ(formatWeekRange(c.start, c.end, c.locale), c.range);
    EXPECT_TRUE(germanMarch.startsWith(QStringLiteral("MÄR"))) << germanMarch.toStdString();

    WeeklyRecap recap = ShareRenderTestRunner::makeWeeklyRecapFixture();
    EXPECT_EQ(weeklyStatistics(recap), QStringLiteral("first week · 244 prompts"));
    recap.shift = WeeklyShiftAnnotation::increase(QStringLiteral("information_management"), 12);
    recap.totalScoredTiles = 1;
    EXPECT_EQ(weeklyStatistics(recap), QStringLiteral("+12% information · 1 prompt"));
    recap.shift = WeeklyShiftAnnotation::steady();
    recap.totalScoredTiles = 0;
    EXPECT_EQ(weeklyStatistics(recap), QStringLiteral("steady · 0 prompts"));
}

TEST(ShareLayout, WordWrapAndLineBoxes) {
    using ShareText::Line;
    const Line headline(QStringLiteral("KNOWLEDGE IN MOTION"), ShareText::font(56, 800), Qt::black, -1.0);
    const std::vector<Line> lines = ShareText::wrap(headline, 484);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(), QStringLiteral("KNOWLEDGE IN"));
    EXPECT_EQ(lines[1].text(), QStringLiteral("MOTION"));
    EXPECT_LE(lines[0].width(), 484);
    EXPECT_EQ(lines[1].runs().front().font, lines[0].runs().front().font) << "the first run's attributes";

    const Line word(QStringLiteral("  SUPERCALIFRAGILISTIC  "), ShareText::font(56, 800), Qt::black);
    const std::vector<Line> one = ShareText::wrap(word, 100);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text(), QStringLiteral("SUPERCALIFRAGILISTIC"));
    EXPECT_GT(one[0].width(), 100);

    const Line empty(QString(), ShareText::font(22), Qt::black);
    const std::vector<Line> none = ShareText::wrap(empty, 100);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].text().isEmpty());
    EXPECT_EQ(empty.height(), 0) << "an empty line reserves no height";

    // One line's box is its font's ascent and descent; kern widens it by the kern after each character.
    const QFont font = ShareText::font(26, 600);
    const QFontMetricsF metrics(font);
    const Line plain(QStringLiteral("ABC"), font, Qt::black);
    const Line kerned(QStringLiteral("ABC"), font, Qt::black, 1.4);
    EXPECT_DOUBLE_EQ(plain.height(), metrics.ascent() + metrics.descent());
    EXPECT_NEAR(kerned.width() - plain.width(), 3 * 1.4, 0.05);
}
