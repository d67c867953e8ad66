#include "TileFixtures.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"

#include "support/AdwaitaIconTheme.h"
#include "support/UiTestSupport.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace TileFixtures;
using Grid = TileCanvasView::Grid;

class TileCanvasTest : public UiTest {
protected:
    AdwaitaIconTheme pin;
};

// Paints the canvas offscreen (which also lays out its frames) and returns the picture.
QImage paint(TileCanvasView& canvas) {
    return grabImage(&canvas);
}

QColor centreOf(const QImage& image, const QRectF& frame) {
    return pixel(image, int(frame.center().x()), int(frame.center().y()));
}

TEST_F(TileCanvasTest, TheLargestSideThatFitsTheLimit) {
    struct Case {
        const char* name;
        int count;
        double width, limit;
        double side;
        int columns, rows;
        double height, offset;
    } cases[] = {
        {"12 tiles in 300", 12, 300, 320, 56, 5, 3, 176, 2},
        {"100 tiles in 300", 100, 300, 320, 26, 10, 10, 296, 2},
        {"200 tiles in 100: nothing fits, the grid outgrows the limit", 200, 100, 320, 10, 7, 29, 402, 3},
        {"one tile sits left in the centred grid", 1, 300, 320, 56, 5, 1, 56, 2},
        {"40 tiles in 272", 40, 272, 320, 42, 6, 7, 318, 0},
        {"a wide wall", 1196, 732, 320, 10, 52, 23, 318, 4},
        {"limit 0: one column of the smallest", 12, 300, 0, 10, 1, 12, 164, 145},
        {"no tiles", 0, 300, 320, 56, 5, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Grid grid = TileCanvasView::grid(c.count, c.width, c.limit, 56, 10);
        EXPECT_EQ(grid.side, c.side);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.height, c.height);
        EXPECT_EQ(grid.offset, c.offset);
        ASSERT_EQ(grid.frames.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(grid.frames.first(), QRectF(c.offset, 0, c.side, c.side));
            const qsizetype last = c.count - 1;
            EXPECT_EQ(grid.frames.last(), QRectF(c.offset + (last % c.columns) * (c.side + 4),
                                                 (last / c.columns) * (c.side + 4), c.side, c.side));
        }
    }
    // A host's smaller largest side (the recap wall's 28).
    EXPECT_EQ(TileCanvasView::grid(12, 300, 320, 28, 10).side, 28);
}

TEST_F(TileCanvasTest, IntrinsicHeightIsInvalidatedOnlyWhenItChanges) {
    TileCanvasView canvas;
    canvas.resize(300, 10);
    QSignalSpy invalidated(&canvas, &TileCanvasView::intrinsicSizeInvalidated);
    canvas.setTiles(mixedDay(12));
    canvas.updateIntrinsicHeight(300, 320);
    EXPECT_EQ(canvas.computedHeight(), 176);
    EXPECT_EQ(invalidated.count(), 1);
    canvas.updateIntrinsicHeight(300, 320); // unchanged
    EXPECT_EQ(invalidated.count(), 1);
    canvas.updateIntrinsicHeight(0, 0); // the current width, limit 0: one column
    EXPECT_EQ(canvas.computedHeight(), 164);
    EXPECT_EQ(invalidated.count(), 2);
    EXPECT_EQ(canvas.heightForWidth(300), 176); // the layout's question uses the canvas's own limit
    EXPECT_EQ(canvas.sizeHint().height(), 164);

    // No tiles, or no width: 0, and invalidated every time.
    canvas.setTiles({});
    canvas.updateIntrinsicHeight(300, 320);
    canvas.updateIntrinsicHeight(300, 320);
    EXPECT_EQ(canvas.computedHeight(), 0);
    EXPECT_EQ(invalidated.count(), 4);
    canvas.setTiles(mixedDay(3));
    canvas.resize(0, 0);
    const int before = int(invalidated.count());
    canvas.updateIntrinsicHeight(0, 320);
    EXPECT_EQ(canvas.computedHeight(), 0);
    EXPECT_EQ(invalidated.count(), before + 1);
    EXPECT_EQ(canvas.heightForWidth(0), 0);
}

TEST_F(TileCanvasTest, SettlingFadesTheTilesInFirstToLast) {
    // Tile i appears at progress 0.6 i / n and is whole 0.4 later.
    const double expected[] = {0.75, 0.6, 0.45, 0.3, 0.15};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(TileCanvasView::tileOpacity(i, 10, 0.3), expected[i], 1e-9) << i;
    for (int i = 5; i < 10; ++i)
        EXPECT_LE(TileCanvasView::tileOpacity(i, 10, 0.3), 0) << i;
    EXPECT_EQ(TileCanvasView::tileOpacity(9, 10, 1), 1);
    EXPECT_NEAR(TileCanvasView::settleProgressAt(0.35), 0.75, 1e-9); // ease-out
    EXPECT_EQ(TileCanvasView::settleProgressAt(0.7), 1);
    EXPECT_EQ(TileCanvasView::settleProgressAt(5), 1);

    // Drawn so: score 5 tiles at 0.3 show the fade in their alpha; the second half is not drawn.
    TileCanvasView canvas;
    canvas.resize(300, 200);
    QList<TileCanvas::Tile> tiles;
    for (int i = 0; i < 10; ++i)
        tiles.append(lit(i + 1, info, 5));
    canvas.setTiles(tiles);
    canvas.setSettleProgress(0.3);
    const QImage image = paint(canvas);
    for (int i = 0; i < 10; ++i) {
        const QColor c = centreOf(image, canvas.tileFrames()[i]);
        EXPECT_NEAR(c.alphaF(), i < 5 ? expected[i] : 0, 0.01) << i;
    }
}

TEST_F(TileCanvasTest, NewTilesRestartTheFadeWhichEndsSettled) {
    TileCanvasView canvas;
    canvas.setTiles(mixedDay(5));
    EXPECT_TRUE(canvas.isSettling());
    EXPECT_EQ(canvas.settleProgress(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.isSettling(); }, 3000));
    EXPECT_EQ(canvas.settleProgress(), 1);
    canvas.setTiles(mixedDay(2));
    EXPECT_EQ(canvas.settleProgress(), 0);
    canvas.setTiles({}); // nothing to fade: settled at once
    EXPECT_FALSE(canvas.isSettling());
    EXPECT_EQ(canvas.settleProgress(), 1);
    canvas.setTiles(mixedDay(2));
    canvas.startSettleAnimation(); // a host replays it
    EXPECT_TRUE(canvas.isSettling());
}

TEST_F(TileCanvasTest, EachStateHasItsColourInLightAndDark) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        switchTo(dark);
        const auto resolve = [dark](const BrandColor& c) { return dark ? c.dark : c.light; };
        const auto alpha = [](QColor c, double a) {
            c.setAlphaF(float(a));
            return c;
        };
        TileCanvasView canvas;
        canvas.resize(300, 100);
        canvas.setTiles({lit(1, info, 5), lit(2, task, 3), lit(3, quant, 7), lit(4, breadth, 0), neutral(5),
                         pending(6), rewrite(-7)});
        canvas.setSettleProgress(1);
        const QImage image = paint(canvas);
        const QList<QRectF>& f = canvas.tileFrames();
        ASSERT_EQ(f.size(), 7);
        EXPECT_COLOR_NEAR(centreOf(image, f[0]), resolve(QuorrinBrand::purple()));
        EXPECT_COLOR_NEAR(centreOf(image, f[1]), alpha(resolve(QuorrinBrand::teal()), 0.78));
        EXPECT_COLOR_NEAR(centreOf(image, f[2]), resolve(QuorrinBrand::coral()));            // 7 draws as 5
        EXPECT_COLOR_NEAR(centreOf(image, f[3]), alpha(resolve(QuorrinBrand::pink()), 0.4)); // 0 as 1
        EXPECT_COLOR_NEAR(centreOf(image, f[4]), resolve(QuorrinBrand::gray200()));
        EXPECT_COLOR_NEAR(centreOf(image, f[5]), resolve(QuorrinBrand::primarySoft()));
        // The pending outline: dashes of primary over the soft fill on the top edge.
        int dashes = 0;
        for (int x = int(f[5].left()) + 6; x < int(f[5].right()) - 6; ++x)
            dashes += !near(pixel(image, x, int(f[5].top())), resolve(QuorrinBrand::primarySoft()), 6);
        EXPECT_GT(dashes, 5);
        EXPECT_LT(dashes, int(f[5].width()) - 12); // dashed, not solid
        // The rewrite: primary beside the white pencil in its middle.
        EXPECT_COLOR_NEAR(pixel(image, int(f[6].left()) + 6, int(f[6].center().y())),
                          resolve(QuorrinBrand::primary()));
        EXPECT_EQ(TileCanvasView::scoreAlpha(7), 1.0);
        EXPECT_EQ(TileCanvasView::scoreAlpha(-2), 0.4);
    }
}

TEST_F(TileCanvasTest, ThePencilShowsFromTwentyPixelTilesOn) {
    ASSERT_TRUE(TileCanvasView::pencilSide(20));
    EXPECT_DOUBLE_EQ(*TileCanvasView::pencilSide(20), 8.4);
    EXPECT_DOUBLE_EQ(*TileCanvasView::pencilSide(56), 20);
    EXPECT_FALSE(TileCanvasView::pencilSide(18));
    for (const int side : {18, 20, 56}) {
        SCOPED_TRACE(side);
        TileCanvasView canvas;
        canvas.setMaxTileSize(side);
        canvas.resize(side, side);
        canvas.setTiles({rewrite(-1)});
        canvas.setSettleProgress(1);
        const QImage image = paint(canvas);
        ASSERT_EQ(canvas.tileFrames().first().width(), side);
        int white = 0, left = side, right = -1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (pixel(image, x, y).lightness() > 200) {
                    ++white;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (side == 18) {
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_GT(white, 3);
            // Inside the centred square of its side.
            const double pencil = *TileCanvasView::pencilSide(side);
            EXPECT_GE(left, int((side - pencil) / 2) - 1);
            EXPECT_LE(right, int((side + pencil) / 2) + 1);
        }
    }
}

// A parent that records the presses its canvas passes on.
class PressRecorder : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST_F(TileCanvasTest, ClicksReachScoredAndRewriteTilesPendingOnesStopAndGapsGoOn) {
    PressRecorder parent;
    auto* canvas = new TileCanvasView(&parent);
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas);
    parent.resize(300, 200);
    QList<std::pair<std::int64_t, QRectF>> clicked;
    canvas->onTileClick = [&clicked](std::int64_t id, const QRectF& frame) { clicked.append({id, frame}); };
    canvas->setTiles({lit(11, info, 3), pending(12), neutral(13), rewrite(-14)});
    // Before any paint there are no frames: a press goes on to the parent.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(parent.presses, 1);
    parent.show();
    paint(*canvas);
    const QList<QRectF> f = canvas->tileFrames();
    ASSERT_EQ(f.size(), 4);
    for (const QRectF& frame : f)
        QTest::mouseClick(canvas, Qt::LeftButton, {}, frame.center().toPoint());
    ASSERT_EQ(clicked.size(), 3);
    EXPECT_EQ(clicked[0].first, 11);
    EXPECT_EQ(clicked[0].second, f[0]);
    EXPECT_EQ(clicked[1].first, 13);
    EXPECT_EQ(clicked[2].first, -14);
    EXPECT_EQ(parent.presses, 1); // the pending tile took its press
    // Between two tiles, the parent's.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(int(f[0].right()) + 2, int(f[0].center().y())));
    EXPECT_EQ(parent.presses, 2);
    // A handler that replaces the tiles does no harm; a frame without its tile any more does nothing.
    canvas->onTileClick = [canvas](std::int64_t, const QRectF&) { canvas->setTiles({}); };
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f[0].center().toPoint());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f[2].center().toPoint());
    EXPECT_EQ(parent.presses, 2);
}

TEST_F(TileCanvasTest, APointingHandOverClickableTilesOnly) {
    TileCanvasView canvas;
    canvas.resize(300, 100);
    canvas.setTiles({lit(1, info, 3), pending(2), rewrite(-3)});
    canvas.show();
    paint(canvas);
    const QList<QRectF> f = canvas.tileFrames();
    const auto moveTo = [&canvas](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &move);
        return canvas.testAttribute(Qt::WA_SetCursor) ? canvas.cursor().shape() : Qt::ArrowCursor;
    };
    EXPECT_EQ(moveTo(f[0].center()), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(f[1].center()), Qt::ArrowCursor);
    EXPECT_EQ(moveTo(f[2].center()), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(QPointF(f[0].right() + 2, f[0].center().y())), Qt::ArrowCursor);
}

TEST_F(TileCanvasTest, ScreenReadersHearOnePanelNamedByTheCount) {
    TileCanvasView canvas;
    canvas.setTiles({lit(1, info, 3), rewrite(-2), rewrite(-3)});
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Grouping);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Today's prompt mosaic, 3 prompts captured"));
    canvas.setTiles({});
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Today's prompt mosaic, empty"));
}

} // namespace
