// The week's mural and its day blocks: the tile grid, off days and the mural's size.
#include "support/UiTestSupport.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/DayBlockView.h"
#include "ui/reports/RecapWeeklyMuralView.h"

#include <gtest/gtest.h>

namespace {

QList<TileCanvas::Tile> teal(int count) {
    QList<TileCanvas::Tile> tiles;
    for (int i = 1; i <= count; ++i)
        tiles.append({i, TileRenderState::scoredLit(QStringLiteral("task_management"), 5)});
    return tiles;
}

RecapWeeklyMuralView::Block block(int tiles, bool off = false) {
    return {QStringLiteral("Tue"), QStringLiteral("14"), tiles, teal(tiles), off};
}

class RecapMural : public UiTest {};

TEST_F(RecapMural, TilesFillASquareGridCentredInThePanel) {
    const QRectF panel(0, 28, 100, 100);
    const struct { int count, columns, rows; } table[] = {{1, 1, 1}, {2, 2, 1}, {5, 3, 2}, {10, 4, 3}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.count);
        const DayBlockView::Grid g = DayBlockView::grid(row.count, panel);
        EXPECT_EQ(g.columns, row.columns);
        EXPECT_EQ(g.rows, row.rows);
        ASSERT_EQ(g.frames.size(), row.count);
        const double cellW = (100 - 8 - 2.0 * (row.columns - 1)) / row.columns;
        const double cellH = (100 - 8 - 2.0 * (row.rows - 1)) / row.rows;
        EXPECT_DOUBLE_EQ(g.side, std::min(cellW, cellH));
        // Row by row, centred: the grid's left and right margins match.
        const double right = g.frames[row.columns - 1].right();
        EXPECT_NEAR(g.frames[0].left() - panel.left(), panel.right() - right, 1e-9);
        EXPECT_DOUBLE_EQ(g.frames.back().top(), g.frames[0].top() + (row.rows - 1) * (g.side + 2));
    }
    EXPECT_DOUBLE_EQ(DayBlockView::grid(1, panel).side, 92) << "one tile: the panel less its padding";
    EXPECT_DOUBLE_EQ(DayBlockView::grid(400, QRectF(0, 0, 20, 20)).side, 2) << "never under 2";
}

TEST_F(RecapMural, AnOffDayShowsTheDashAndOffEvenWithTiles) {
    const BrandColor& lens = QuorrinBrand::teal();
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off);
        DayBlockView view(block(off ? 4 : 0, off));
        view.resize(100, 152);
        EXPECT_EQ(view.countText(), off ? "off" : "0");
        const QImage image = grabImage(&view);
        EXPECT_EQ(countPixelsNear(image, lightOf(lens), 10), 0) << "no tiles drawn";
        EXPECT_GT(countPixelsNear(image, lightOf(QuorrinBrand::gray300()), 30), 10) << "the dash";
    }
    DayBlockView lit(block(4));
    lit.resize(100, 152);
    EXPECT_GT(countPixelsNear(grabImage(&lit), lightOf(QuorrinBrand::teal()), 10), 400)
        << "full-strength teal";
    EXPECT_EQ(lit.countText(), "4");
    EXPECT_TRUE(QuorrinBrand::namedFont(QStringLiteral("Lato-Italic"), 11).has_value())
        << "the off face is built in";
}

// What a block paints it lists where it paints it: the weekday and date, the dash of a day without
// tiles, and the count ("off" on an off day).
TEST_F(RecapMural, ABlockListsTheTextsItPaintsWhereItPaintsThem) {
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off);
        DayBlockView view(block(off ? 0 : 4, off));
        view.resize(100, 152);
        const std::vector<PaintedText> texts = view.paintedTexts();
        QStringList listed;
        for (const PaintedText& t : texts)
            listed << t.text;
        EXPECT_EQ(listed,
                  off ? QStringList({"Tue", "14", "\u2014", "off"}) : QStringList({"Tue", "14", "4"}));
        EXPECT_EQ(textsWithoutTheirInk(grabImage(&view), texts), QStringList());
        for (const PaintedText& t : texts)
            EXPECT_TRUE(QRectF(view.rect()).contains(t.rect)) << t.text.toStdString();
    }
}

TEST_F(RecapMural, ItsHeightFollowsItsWidth) {
    RecapWeeklyMuralView mural;
    EXPECT_EQ(mural.heightForWidth(800), 200) << "no blocks";
    QList<RecapWeeklyMuralView::Block> week;
    for (int i = 0; i < 7; ++i)
        week << block(i, i == 3);
    mural.setBlocks(week);
    ASSERT_EQ(mural.dayViews().size(), 7);
    const double k = (800 - 68) / 7.0;
    EXPECT_EQ(mural.heightForWidth(0), int(std::ceil(k + 72))) << "not laid out: as for 800";
    EXPECT_EQ(mural.heightForWidth(300), 40 + 72) << "the 40 px minimum column";
    mural.resize(800, mural.heightForWidth(800));
    mural.show();
    settle();
    const auto views = mural.dayViews();
    EXPECT_EQ(views.front()->x(), 10);
    EXPECT_NEAR(views.back()->geometry().right() + 1, 800 - 10, 1) << "the columns fill the width";
    EXPECT_NEAR(views.front()->height(), k + 52, 1);
    mural.setBlocks({block(1)});
    EXPECT_EQ(mural.dayViews().size(), 1) << "each call replaces the columns";
}

TEST_F(RecapMural, Gallery) {
    saveGalleryVariants(
        [] {
            auto mural = std::make_unique<RecapWeeklyMuralView>();
            QList<RecapWeeklyMuralView::Block> week;
            const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
            const int counts[] = {3, 12, 0, 7, 25, 0, 1};
            for (int i = 0; i < 7; ++i)
                week << RecapWeeklyMuralView::Block{QString::fromLatin1(days[i]), QString::number(14 + i),
                                                    counts[i], teal(counts[i]), i == 5};
            mural->setBlocks(week);
            mural->resize(776, mural->heightForWidth(776));
            return mural;
        },
        QStringLiteral("recaps"), QStringLiteral("mural"));
}

} // namespace
