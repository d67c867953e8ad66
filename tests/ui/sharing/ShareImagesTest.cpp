// Pixels of the share images where the layout puts them: tiles, pills, legend, rule, footer mark,
// the reveal at a given moment, and pictures that do not depend on the desktop's appearance.
#include "ShareTestSupport.h"

#include "ui/design/QuorrinBrand.h"

#include "core/Logger.h"

#include <QFile>
#include <QPainter>

using namespace WallShareRenderer;
using Kind = PatternLabelCatalog::PatternCode::Kind;

namespace {

QImage frameAt(const WallComposition& composition, double t) {
    QImage canvas(portraitWidth, portraitHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(frameBackground());
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    ShareCache cache;
    drawFrame(painter, portraitWidth, portraitHeight, t, buildPlan(composition.tiles), composition, cache);
    return canvas;
}

QColor finalColor(const TileCanvas::Tile& tile, const QColor& background = frameBackground()) {
    const auto& lit = std::get<TileRenderState::ScoredLit>(tile.state.value);
    return over(QuorrinBrand::measureColor(lit.dim).light, scoreAlpha(lit.score), background);
}

// A card tile over the card's background: each tile casts its shadow beneath itself too, black at
// 0.1 of the tile's alpha.
QColor cardTileColor(const TileCanvas::Tile& tile, const QColor& background) {
    const auto& lit = std::get<TileRenderState::ScoredLit>(tile.state.value);
    const double alpha = scoreAlpha(lit.score);
    return over(QuorrinBrand::measureColor(lit.dim).light, alpha, over(Qt::black, 0.1 * alpha, background));
}

QColor at(const QImage& image, QPointF p) {
    return image.pixelColor(int(p.x()), int(p.y()));
}

#define EXPECT_PIXEL(image, x, y, color)                                                                     \
    EXPECT_TRUE(sameColor((image).pixelColor((x), (y)), (color)))                                            \
        << "(" << (x) << ", " << (y) << ") is " << describe((image).pixelColor((x), (y))).toStdString()      \
        << ", expected " << describe(color).toStdString()
#define EXPECT_NOT_PIXEL(image, x, y, color)                                                                 \
    EXPECT_FALSE(sameColor((image).pixelColor((x), (y)), (color), 6))                                        \
        << "(" << (x) << ", " << (y) << ") is " << describe((image).pixelColor((x), (y))).toStdString()

int logLinesWith(const QString& text) {
    QFile file(Logger::fileURL());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count(text.toUtf8()));
}

} // namespace

class ShareImages : public ShareTest {};

TEST_F(ShareImages, OneTileSitsWhereTheCentredGridPutsIt) {
    const WallComposition day = dayOf(1);
    const QImage still = paintStaticImage(day, portraitWidth, portraitHeight);
    const QColor tile = finalColor(day.tiles[0]);
    const QColor background = frameBackground();
    // Left edge at x = 86, top at 259.7, side 110.
    EXPECT_PIXEL(still, 86, 314, tile);
    EXPECT_PIXEL(still, 85, 314, background);
    EXPECT_PIXEL(still, 195, 314, tile);
    EXPECT_PIXEL(still, 196, 314, background);
    EXPECT_PIXEL(still, 141, 260, tile);
    EXPECT_PIXEL(still, 141, 258, background);
    EXPECT_PIXEL(still, 141, 368, tile);
    EXPECT_PIXEL(still, 141, 369, over(tile, 0.7)); // the bottom edge at 369.7 covers 0.7 of the row
    EXPECT_PIXEL(still, 141, 370, background);
}

TEST_F(ShareImages, PillLegendRuleAndFooterBands) {
    const QImage still = paintStaticImage(dayOf(0), portraitWidth, portraitHeight);
    const int h = portraitHeight;
    // The pattern pill's top at 0.53 h = 715.5, centred.
    EXPECT_PIXEL(still, 540, 717, pillBackground());
    EXPECT_NOT_PIXEL(still, 540, 713, pillBackground());
    // The legend's swatches are 16 px, centred on h - 168.
    const QColor breadth = QuorrinBrand::measureColor(QStringLiteral("breadth_of_approach")).light;
    std::vector<int> rows;
    for (int y = h - 200; y < h - 140; ++y)
        for (int x = 0; x < 540; ++x)
            if (sameColor(still.pixelColor(x, y), breadth)) {
                rows.push_back(y);
                break;
            }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), h - 176);
    EXPECT_EQ(rows.back(), h - 161);
    // The 2 px rule on the footer band's top edge, from 72 to w - 72.
    const QColor rule = QuorrinBrand::gray200().light;
    for (int y : {h - 141, h - 140})
        EXPECT_PIXEL(still, 540, y, rule);
    for (int y : {h - 142, h - 139})
        EXPECT_PIXEL(still, 540, y, frameBackground());
    EXPECT_PIXEL(still, 72, h - 140, rule);
    EXPECT_PIXEL(still, 71, h - 140, frameBackground());
    EXPECT_PIXEL(still, 1007, h - 140, rule);
    EXPECT_PIXEL(still, 1008, h - 140, frameBackground());
}

TEST_F(ShareImages, MilestoneWallAndPillPlaces) {
    const QList<TileCanvas::Tile> tiles = ShareRenderTestRunner::makeDailyTiles(12);
    const QImage image =
        paintMilestone(milestoneOf(MilestoneKind::firstPatternHit(QStringLiteral("SYNTHESIS DAY"))),
                       QStringLiteral("June 18"), tiles);
    // One row laid out for 13 columns: left 100, top 634, side 64.
    const QColor first = finalColor(tiles[0]);
    EXPECT_PIXEL(image, 100, 666, first);
    EXPECT_PIXEL(image, 99, 666, frameBackground());
    EXPECT_PIXEL(image, 132, 634, first);
    EXPECT_PIXEL(image, 132, 633, frameBackground());
    EXPECT_PIXEL(image, 100 + 11 * 68 + 32, 666, finalColor(tiles[11]));
    EXPECT_PIXEL(image, 100 + 12 * 68 + 32, 666, frameBackground()) << "no 13th tile";

    // A first pattern hit puts its pill's top at 0.62 h: 390.6 on the card; other kinds centre it.
    const QImage card = paintMilestoneOGCard(
        milestoneOf(MilestoneKind::firstPatternHit(QStringLiteral("SYNTHESIS DAY"))), std::nullopt);
    EXPECT_PIXEL(card, 600, 391, pillBackground());
    EXPECT_NOT_PIXEL(card, 600, 389, pillBackground());
    const QImage anniversary = paintMilestoneOGCard(
        milestoneOf(MilestoneKind::anniversary(100, QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC))),
        std::nullopt);
    int top = -1, bottom = -1;
    for (int y = 0; y < cardHeight; ++y)
        if (sameColor(anniversary.pixelColor(600, y), pillBackground())) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    EXPECT_NEAR((top + bottom) / 2.0, cardHeight / 2.0, 1.0);
}

TEST_F(ShareImages, DailyCardWallColumn) {
    struct Case {
        int tiles;
        double left, top, side;
    };
    const WallComposition empty = dayOf(0);
    const QImage background = paintDailyOGCard(empty);
    for (const Case& c : std::vector<Case>{{12, 583, 248, 64}, {100, 566, 48, 48}}) {
        SCOPED_TRACE(c.tiles);
        const WallComposition day = dayOf(c.tiles);
        const QImage card = paintDailyOGCard(day);
        const QPointF centre(c.left + c.side / 2, c.top + c.side / 2);
        EXPECT_TRUE(sameColor(at(card, centre), cardTileColor(day.tiles[0], at(background, centre))))
            << describe(at(card, centre)).toStdString();
        // Inside and outside the first tile's left and top edges (its own shadow, shifted 2 px down,
        // shows a little less through the tile's top rows).
        const int x = int(c.left), y = int(c.top);
        EXPECT_TRUE(sameColor(card.pixelColor(x + 1, int(centre.y())), at(card, centre)));
        EXPECT_FALSE(sameColor(card.pixelColor(x - 2, int(centre.y())), at(card, centre), 6));
        EXPECT_TRUE(sameColor(card.pixelColor(int(centre.x()), y + 1), at(card, centre), 6));
        EXPECT_FALSE(sameColor(card.pixelColor(int(centre.x()), y - 2), at(card, centre), 6));
        // The next column starts one side and a 6 px gap later.
        const QPointF second = centre + QPointF(c.side + 6, 0);
        EXPECT_TRUE(sameColor(at(card, second), cardTileColor(day.tiles[1], at(background, second))));
    }
}

TEST_F(ShareImages, RevealAtFiveAndAHalfSeconds) {
    // 108 tiles: still the plain 0.05 s step. At t = 5.5 s tile 98 is final, 99 resolving, 103 fading in,
    // 104 at opacity 0 and 105 not drawn.
    const WallComposition day = dayOf(108, Kind::stillResolving);
    const QImage frame = frameAt(day, 5.5);
    const TileGrid grid = frameGrid(portraitWidth, portraitHeight, 108);
    const QColor background = frameBackground();
    auto centreOf = [&](int i) { return at(frame, grid.tile(i).center()); };
    EXPECT_TRUE(sameColor(centreOf(98), finalColor(day.tiles[98]))) << describe(centreOf(98)).toStdString();
    const double p = (0.25 - 0.08) / 0.18;
    const QColor pendingPart = over(pendingFill(), 1 - p);
    EXPECT_TRUE(sameColor(centreOf(99), over(QuorrinBrand::measureColor(QStringLiteral("quantitative")).light,
                                             p * scoreAlpha(5), pendingPart)))
        << describe(centreOf(99)).toStdString();
    EXPECT_TRUE(sameColor(centreOf(103), over(pendingFill(), 0.625)))
        << describe(centreOf(103)).toStdString();
    EXPECT_TRUE(sameColor(centreOf(104), background));
    EXPECT_TRUE(sameColor(centreOf(105), background));
    // Before 0.3 s nothing of the wall is there; the pill waits for 0.4 s.
    const QImage start = frameAt(dayOf(10), 0);
    EXPECT_EQ(countPixelsNear(start, background, 0), portraitWidth * portraitHeight);
}

TEST_F(ShareImages, TheStillDrawsEveryTileFinal) {
    // Up to 99 tiles the still is the animation's frame at 5.5 s; beyond, that frame is unfinished and
    // the still is not.
    const WallComposition ninetyNine = dayOf(99);
    EXPECT_EQ(paintStaticImage(ninetyNine, portraitWidth, portraitHeight), frameAt(ninetyNine, 5.5));
    const WallComposition day = dayOf(120, Kind::stillResolving);
    const QImage still = paintStaticImage(day, portraitWidth, portraitHeight);
    const TileGrid grid = frameGrid(portraitWidth, portraitHeight, 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_TRUE(sameColor(at(still, grid.tile(i).center()), finalColor(day.tiles[i]))) << "tile " << i;
    EXPECT_NE(still, frameAt(day, 5.5));
}

TEST_F(ShareImages, TileLooksOfEveryState) {
    WallComposition day = dayOf(0, Kind::stillResolving);
    day.tiles = {
        {1, TileRenderState::scoredLit(QStringLiteral("task_management"), 0)},
        {2, TileRenderState::scoredLit(QStringLiteral("task_management"), 7)},
        {3, TileRenderState::scoredLit(QStringLiteral("novel_measure"), 5)},
        {-4, TileRenderState{TileRenderState::Rewrite{QStringLiteral("quantitative")}}},
        {5, TileRenderState{TileRenderState::ScoredNeutral{}}},
        {6, TileRenderState{TileRenderState::Pending{}}},
    };
    const QImage still = paintStaticImage(day, portraitWidth, portraitHeight);
    const TileGrid grid = frameGrid(portraitWidth, portraitHeight, int(day.tiles.size()));
    const QColor teal = QuorrinBrand::teal().light;
    const std::vector<QColor> expected{
        over(teal, 0.4),                          // score 0 draws as 1
        over(teal, 1.0),                          // score 7 draws as 5
        over(QuorrinBrand::gray500().light, 1.0), // a lens of none of the four
        QuorrinBrand::primary().light,            // a rewrite
        scoredNeutralFill(),
        pendingFill(),
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(sameColor(at(still, grid.tile(int(i)).center()), expected[i]))
            << "tile " << i << ": " << describe(at(still, grid.tile(int(i)).center())).toStdString();
    // The pending tile's dashed outline: blue along its edge, with gaps.
    const QRectF pending = grid.tile(5);
    int blue = 0, plain = 0;
    for (int x = int(pending.left()) + 8; x < int(pending.right()) - 8; ++x) {
        const QColor c = still.pixelColor(x, int(pending.top()) + 1);
        (sameColor(c, pendingFill(), 3) ? plain : blue) += 1;
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(plain, 10);
}

TEST_F(ShareImages, ThePicturesIgnoreTheDesktopsAppearance) {
    const WallComposition day = ShareRenderTestRunner::makeDailyComposition();
    const WeeklyRecap week = ShareRenderTestRunner::makeWeeklyRecapFixture();
    const PendingMilestone milestone = milestoneOf(MilestoneKind::totalPrompts(1000));
    const QList<TileCanvas::Tile> tiles = ShareRenderTestRunner::makeDailyTiles(40);
    auto paintAll = [&] {
        return std::vector<QImage>{paintStaticImage(day, portraitWidth, portraitHeight),
                                   paintDailyOGCard(day),
                                   paintWeeklyRecap(week),
                                   paintWeeklyOGCard(week),
                                   paintMilestone(milestone, QStringLiteral("June 18"), tiles),
                                   paintMilestoneOGCard(milestone, tiles),
                                   paintGIFFrame(day, 60)};
    };
    const std::vector<QImage> light = paintAll();
    switchTo(true);
    const std::vector<QImage> dark = paintAll();
    for (std::size_t i = 0; i < light.size(); ++i)
        EXPECT_TRUE(light[i] == dark[i]) << "picture " << i;
}

TEST_F(ShareImages, TheBrandMarkFromAFileAndWithoutOne) {
    QTemporaryDir work;
    ASSERT_TRUE(QDir().mkpath(work.path() + "/Resources"));
    QImage mark(16, 16, QImage::Format_ARGB32);
    mark.fill(QColor(200, 20, 30));
    ASSERT_TRUE(mark.save(work.path() + "/Resources/brain-color.png"));
    const QStringList candidates = brandIconCandidates(work.path() + "/bin/sub", work.path());
    EXPECT_EQ(candidates.size(), 6);
    EXPECT_TRUE(candidates.front().endsWith("brain-color@2x.png"));
    EXPECT_FALSE(loadBrandIcon(std::nullopt, QStringList{work.path() + "/nothing.png"}).has_value());
    const std::optional<QImage> found = loadBrandIcon(std::nullopt, candidates);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), QSize(16, 16));
    EXPECT_TRUE(brandIcon().has_value()) << "the compiled-in artwork";

    const QString missing = QStringLiteral("WallShareRenderer: brain-color icon missing from bundle");
    const int h = portraitHeight;
    {
        WallShareRenderer::Testing::Hooks hooks;
        hooks.brandIcon = found;
        ScopedShareHooks scoped(hooks);
        const int before = logLinesWith(missing);
        const QImage still =
            saveSharePicture([&] { return paintStaticImage(dayOf(3), portraitWidth, h); },
                             QStringLiteral("daily-static"), QStringLiteral("brand-mark-from-the-bundle"));
        EXPECT_PIXEL(still, 72 + 32, h - 140 + 38 + 32, QColor(200, 20, 30));
        EXPECT_PIXEL(still, 72 + 32, h - 140 + 38 - 3, frameBackground());
        EXPECT_EQ(logLinesWith(missing), before);
    }
    {
        WallShareRenderer::Testing::Hooks hooks;
        hooks.brandIcon = std::optional<QImage>();
        ScopedShareHooks scoped(hooks);
        const int before = logLinesWith(missing);
        const QImage still =
            saveSharePicture([&] { return paintStaticImage(dayOf(3), portraitWidth, h); },
                             QStringLiteral("daily-static"), QStringLiteral("no-brand-mark"));
        paintWeeklyRecap(ShareRenderTestRunner::makeWeeklyRecapFixture());
        EXPECT_EQ(logLinesWith(missing), before + 2) << "one line per footer";
        // The word "quorrin" in its place, in the dark token.
        EXPECT_GT(countPixelsNear(still.copy(72, h - 120, 140, 100), QuorrinBrand::dark().light, 8), 20);
    }
}

TEST_F(ShareImages, PillOpacityIsClampedAndTheLegendsIsNot) {
    auto draw = [](const std::function<void(QPainter&, ShareCache&)>& piece) {
        QImage canvas(portraitWidth, portraitHeight, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(frameBackground());
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        ShareCache cache;
        piece(painter, cache);
        painter.end();
        return canvas;
    };
    const auto pattern = PatternLabelCatalog::PatternCode::of(Kind::balanced);
    const PendingMilestone milestone = milestoneOf(MilestoneKind::totalPrompts(1000));
    auto pill = [&](double o) {
        return draw(
            [&](QPainter& p, ShareCache& c) { drawPatternPill(p, 1080, 1350, pattern, std::nullopt, o, c); });
    };
    auto milestonePill = [&](double o) {
        return draw([&](QPainter& p, ShareCache& c) { drawMilestonePill(p, 1080, 1350, milestone, o, c); });
    };
    const QImage blank = draw([](QPainter&, ShareCache&) {});
    EXPECT_EQ(pill(0), blank) << "opacity 0 shows nothing, shadow included";
    EXPECT_EQ(pill(1.5), pill(1));
    EXPECT_EQ(milestonePill(0), blank);
    EXPECT_EQ(milestonePill(2), milestonePill(1));
    EXPECT_NE(pill(0.5), pill(1));
    // The legend's text is 0.85 × opacity: above 1 it is darker than at 1, up to full alpha.
    auto legend = [&](double o) {
        return draw([&](QPainter& p, ShareCache&) { drawLegend(p, 1080, 1350, o); });
    };
    EXPECT_NE(legend(1.2), legend(1));
    EXPECT_EQ(legend(1.2), legend(1 / 0.85));
}
