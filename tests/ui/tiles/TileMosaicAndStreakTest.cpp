#include "TileFixtures.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/StreakView.h"
#include "ui/mainwindow/TileMosaicView.h"

#include "support/UiTestSupport.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace TileFixtures;
using Prompt = TileMosaicView::TilePrompt;
using Kind = TileMosaicView::Shape::Kind;

class TileMosaicTest : public UiTest {};

Prompt prompt(std::int64_t id, int day, QMap<QString, int> scores = {}, bool best = false) {
    return {id, day, QStringLiteral("9:00"), std::move(scores), best};
}

QList<Kind> kindsOf(const QList<TileMosaicView::Shape>& shapes) {
    QList<Kind> kinds;
    for (const auto& shape : shapes)
        kinds << shape.kind;
    return kinds;
}

TEST_F(TileMosaicTest, RowsFollowTheDaysFirstAppearance) {
    TileMosaicView view;
    view.resize(500, 10);
    view.setPrompts({prompt(1, 3), prompt(2, 1), prompt(3, 3), prompt(4, 2)},
                    {{"Mon", "Mar 10"}, {"Tue", "Mar 11"}, {"Wed", "Mar 12"}, {"Thu", "Mar 13"}});
    const QList<QRectF>& f = view.tileFrames();
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f[0], QRectF(110, 14, 50, 50));
    EXPECT_EQ(f[2], QRectF(174, 14, 50, 50));  // the second of day 3, same row
    EXPECT_EQ(f[1], QRectF(110, 86, 50, 50));  // day 1
    EXPECT_EQ(f[3], QRectF(110, 158, 50, 50)); // day 2
    EXPECT_EQ(view.height(), 232);
    EXPECT_EQ(view.sizeHint().height(), 232);

    // Labels of the rows in order, right-aligned in the gutter, centred on their row.
    QStringList labels;
    for (const auto& shape : view.shapes())
        if (shape.kind == Kind::dayName)
            labels << shape.text;
    EXPECT_EQ(labels, (QStringList{"Thu", "Tue", "Wed"}));
    EXPECT_EQ(view.shapes()[0].rect, QRectF(0, 14 + 25 - 14, 94, 14));
    EXPECT_EQ(view.shapes()[1].rect, QRectF(0, 14 + 25 + 1, 94, 12));
    EXPECT_EQ(view.shapes()[1].text, QStringLiteral("Mar 13"));

    view.setPrompts({prompt(1, 0)}, {});
    EXPECT_EQ(view.height(), 88);
    view.setPrompts({}, {});
    EXPECT_EQ(view.height(), 88) << "an empty mosaic keeps its frame";
    EXPECT_TRUE(view.shapes().isEmpty());
}

// The day labels it paints it lists where it paints them, kept in their gutter.
TEST_F(TileMosaicTest, ItListsTheDayLabelsItPaintsWhereItPaintsThem) {
    TileMosaicView view;
    view.resize(500, 10);
    view.setPrompts({prompt(1, 0), prompt(2, 1)}, {{"Mon", "Mar 10"}, {"Tue", "Mar 11"}});
    const std::vector<PaintedText> texts = view.paintedTexts();
    QStringList listed;
    for (const PaintedText& t : texts) {
        listed << t.text;
        EXPECT_LE(t.rect.right(), TileMosaicView::leftGutter) << t.text.toStdString();
        EXPECT_FALSE(t.room.isEmpty()) << "drawn into its rectangle, which clips it";
    }
    EXPECT_EQ(listed, (QStringList{"Mon", "Mar 10", "Tue", "Mar 11"}));
    EXPECT_EQ(textsWithoutTheirInk(grabImage(&view), texts), QStringList());
}

TEST_F(TileMosaicTest, DayIndicesWithoutALabelGetTilesOnly) {
    TileMosaicView view;
    view.setPrompts({prompt(1, 5), prompt(2, -1)}, {{"Mon", "Mar 10"}});
    EXPECT_EQ(view.tileFrames().size(), 2);
    for (const auto& shape : view.shapes())
        EXPECT_TRUE(shape.kind != Kind::dayName && shape.kind != Kind::dayDate);
}

TEST_F(TileMosaicTest, LayersDrawLabelsThenBestMarksThenDots) {
    TileMosaicView view;
    view.setPrompts({prompt(1, 0, {{info, 5}, {task, 0}}),
                     prompt(2, 0, {{info, 2}, {task, 4}, {breadth, 4}, {quant, 1}}, true)},
                    {{"Fri", "Mar 14"}});
    const QList<TileMosaicView::Shape>& shapes = view.shapes();
    // name, date; glow, ring; tile 1: info lit (halo, core), three clear; tile 2: four lit.
    const QList<Kind> expected{Kind::dayName, Kind::dayDate,  Kind::glow,     Kind::ring,     Kind::halo,
                               Kind::core,    Kind::clearDot, Kind::clearDot, Kind::clearDot, Kind::halo,
                               Kind::core,    Kind::halo,     Kind::core,     Kind::halo,     Kind::core,
                               Kind::halo,    Kind::core};
    EXPECT_EQ(kindsOf(shapes), expected);
    const QRectF tile2 = view.tileFrames()[1];
    // The best mark takes the first of the tied highest lenses (task before breadth).
    EXPECT_EQ(shapes[2].rect, tile2.adjusted(-6, -6, 6, 6));
    EXPECT_EQ(shapes[2].radius, 8);
    EXPECT_EQ(shapes[2].alpha, 0.14);
    EXPECT_EQ(shapes[2].color, QuorrinBrand::teal());
    EXPECT_EQ(shapes[3].rect, tile2.adjusted(-2, -2, 2, 2));
    EXPECT_EQ(shapes[3].radius, 10);
    EXPECT_EQ(shapes[3].alpha, 0.5);
    // Score 5: a core of 6 and a halo of 8.5, information top left (12, 12 from the corner).
    const QPointF centre = view.tileFrames()[0].topLeft() + QPointF(12, 12);
    EXPECT_EQ(shapes[4].rect, QRectF(centre - QPointF(8.5, 8.5), QSizeF(17, 17)));
    EXPECT_EQ(shapes[4].alpha, 0.13);
    EXPECT_EQ(shapes[5].rect, QRectF(centre - QPointF(6, 6), QSizeF(12, 12)));
    EXPECT_EQ(shapes[5].alpha, 0.92);
    EXPECT_EQ(shapes[5].color, QuorrinBrand::purple());
    // Clear dots: task top right, breadth bottom left, quantitative bottom right.
    const QPointF corner = view.tileFrames()[0].topLeft();
    EXPECT_EQ(shapes[6].rect.center(), corner + QPointF(38, 12));
    EXPECT_EQ(shapes[7].rect.center(), corner + QPointF(12, 38));
    EXPECT_EQ(shapes[8].rect.center(), corner + QPointF(38, 38));
    EXPECT_EQ(shapes[6].radius, 2.4);
    EXPECT_EQ(shapes[6].color, QuorrinBrand::gray300());
    // Score 1: core 3.
    EXPECT_EQ(shapes[16].radius, 3);

    struct Case {
        QMap<QString, int> scores;
        QString lens;
    } cases[] = {
        {{{info, 3}, {task, 3}, {breadth, 3}, {quant, 3}}, info},
        {{{info, 2}, {task, 4}, {breadth, 4}, {quant, 1}}, task},
        {{{quant, 2}}, quant},
        {{}, info},
        {{{info, -4}, {breadth, 0}}, info},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileMosaicView::bestLens(c.scores), c.lens);
}

TEST_F(TileMosaicTest, AClickNearATileReportsItInWindowCoordinates) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(30, 20, 0, 0);
    auto* view = new TileMosaicView;
    row->addWidget(view);
    view->setPrompts({prompt(41, 0, {{info, 3}}), prompt(42, 0)}, {{"Fri", "Mar 14"}});
    window.resize(400, 200);
    window.show();
    settleUi();
    QSignalSpy clicked(view, &TileMosaicView::promptClicked);
    const QRectF tile = view->tileFrames()[0];
    // 3 px left of the tile still hits it; 5 px does not.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(tile.left()) - 3, int(tile.center().y())));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<std::int64_t>(), 41);
    EXPECT_EQ(clicked[0][1].toRect(), QRect(view->mapTo(&window, tile.topLeft().toPoint()), QSize(50, 50)));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(tile.left()) - 5, int(tile.center().y())));
    EXPECT_EQ(clicked.count(), 1);

    // A hit with nobody listening is still the view's.
    struct Parent : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } parent;
    auto* lonely = new TileMosaicView(&parent);
    lonely->setPrompts({prompt(1, 0)}, {});
    lonely->resize(300, 88);
    QTest::mouseClick(lonely, Qt::LeftButton, {}, QPoint(130, 30));
    EXPECT_EQ(parent.presses, 0);
    QTest::mouseClick(lonely, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(parent.presses, 1);

    // The cursor points over tiles only (not their click margin).
    const auto moveTo = [lonely](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, lonely->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(lonely, &move);
        return lonely->testAttribute(Qt::WA_SetCursor) ? lonely->cursor().shape() : Qt::ArrowCursor;
    };
    EXPECT_EQ(moveTo({130, 30}), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo({108, 30}), Qt::ArrowCursor);
}

TEST_F(TileMosaicTest, ItPaintsItsDotsInTheAppearancesColours) {
    for (const bool dark : {false, true}) {
        switchTo(dark);
        TileMosaicView view;
        view.resize(200, 10);
        view.setPrompts({prompt(1, 0, {{info, 5}})}, {{"Fri", "Mar 14"}});
        const QImage image = grabImage(&view);
        const QPointF centre = view.tileFrames()[0].topLeft() + QPointF(12, 12);
        const BrandColor purple = QuorrinBrand::purple();
        QColor expected = dark ? purple.dark : purple.light;
        const QColor at = pixel(image, int(centre.x()), int(centre.y()));
        // The core at 0.92 over its halo and the surface.
        EXPECT_LT(std::abs(at.hue() - expected.hue()), 8) << (dark ? "dark" : "light");
        EXPECT_GT(countPixelsNear(image, dark ? QuorrinBrand::dark().dark : QuorrinBrand::dark().light, 40),
                  10)
            << "the day's name";
    }
}

class StreakViewTest : public UiTest {};

TEST_F(StreakViewTest, EmptyAtFirstAndTheBreakNoteWrapsInTwoLines) {
    StreakView view;
    EXPECT_TRUE(view.label()->text().isEmpty());
    EXPECT_EQ(view.ribbonStack()->count(), 0);
    EXPECT_TRUE(view.breakLabel()->isHidden());
    EXPECT_EQ(view.label()->runs().front().color, QuorrinBrand::textMuted());
    EXPECT_EQ(view.breakLabel()->runs().front().color, QuorrinBrand::gray500());

    const QString longNote = QString(QStringLiteral("a streak note that goes on ")).repeated(12);
    view.label()->setText(longNote, view.label()->runs().front().font, QuorrinBrand::textMuted());
    view.breakLabel()->setText(longNote, view.breakLabel()->runs().front().font, QuorrinBrand::gray500());
    view.breakLabel()->show();
    view.resize(600, view.sizeHint().height());
    view.show();
    settleUi();
    EXPECT_LE(view.breakLabel()->width(), StreakView::breakNoteWidth);
    EXPECT_EQ(view.breakLabel()->displayedLineCount(), 2);
    EXPECT_TRUE(view.breakLabel()->isTruncated());
    EXPECT_EQ(view.label()->displayedLineCount(), 1);
}

} // namespace
