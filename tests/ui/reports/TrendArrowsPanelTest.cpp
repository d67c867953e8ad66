#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasureRowTappableView.h"
#include "ui/reports/TrendArrowsPanel.h"

#include "support/UiTestSupport.h"

#include <QTest>

namespace {

using namespace QuorrinBrand;

class TrendArrows : public UiTest {};

TEST_F(TrendArrows, RowsInTheMeasureOrderWithNeutralRibbonsAndRightArrows) {
    TrendArrowsPanel panel;
    panel.show();
    settleUi();
    EXPECT_EQ(panel.eyebrow()->text(), QStringLiteral("YOUR FOUR MEASURES"));
    const QStringList keys{"information_management", "task_management", "breadth_of_approach",
                           "quantitative"};
    const QStringList labels{"Information management", "Task management", "Breadth of approach",
                             "Strategic quantitative reasoning"};
    const std::vector<BrandColor> colors{purple(), teal(), pink(), coral()};
    ASSERT_EQ(panel.rows().size(), 4u);
    int previousY = -1;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        MeasureRowTappableView* row = panel.rows()[std::size_t(i)];
        EXPECT_EQ(row->dimensionKey(), keys[i]);
        EXPECT_EQ(row->width(), TrendArrowsPanel::rowWidth);
        EXPECT_EQ(row->toolTip(), labels[i]);
        EXPECT_GT(row->y(), previousY);
        previousY = row->y();
        EXPECT_EQ(panel.nameLabel(keys[i])->text(), labels[i]);
        EXPECT_EQ(panel.nameLabel(keys[i])->toolTip(), labels[i]);
        EXPECT_EQ(panel.nameLabel(keys[i])->width(), TrendArrowsPanel::nameWidth);
        EXPECT_EQ(panel.arrowLabel(keys[i])->text(), QString::fromUtf16(u"\u2192"));
        EXPECT_EQ(panel.arrowLabel(keys[i])->width(), 14);
        EXPECT_EQ(panel.ribbon(keys[i])->findChildren<QWidget*>().size(), 7);
        EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
        // Swatch, then bars: the row's colour at its left, gray100 in the ribbon.
        const QImage picture = grabImage(row);
        EXPECT_COLOR_NEAR(pixel(picture, 3, row->height() / 2), lightOf(colors[std::size_t(i)]));
        const QPoint bar = panel.ribbon(keys[i])->mapTo(row, QPoint(3, panel.ribbon(keys[i])->height() / 2));
        EXPECT_COLOR_NEAR(pixel(picture, bar.x(), bar.y()), lightOf(gray100()));
    }
    // The ribbon follows the appearance.
    switchTo(true);
    MeasureRowTappableView* row = panel.rows()[0];
    const QPoint bar = panel.ribbon(keys[0])->mapTo(row, QPoint(3, panel.ribbon(keys[0])->height() / 2));
    EXPECT_COLOR_NEAR(pixel(grabImage(row), bar.x(), bar.y()), darkOf(gray100()));
}

TEST_F(TrendArrows, APressAnywhereOnARowReportsItsKeyAndNothingWhileUnset) {
    TrendArrowsPanel panel;
    panel.show();
    settleUi();
    QStringList tapped;
    // Unset: presses go nowhere, and nothing breaks.
    QTest::mouseClick(panel.rows()[0], Qt::LeftButton, {}, QPoint(20, panel.rows()[0]->height() / 2));
    panel.onMeasureTap = [&](const QString& key) { tapped << key; };
    for (const auto& dim : TrendArrowsPanel::dims()) {
        SCOPED_TRACE(dim.key.toStdString());
        MeasureRowTappableView* row = nullptr;
        for (auto* r : panel.rows())
            if (r->dimensionKey() == dim.key)
                row = r;
        ASSERT_NE(row, nullptr);
        for (QWidget* part : std::initializer_list<QWidget*>{panel.nameLabel(dim.key), panel.ribbon(dim.key),
                                                             panel.arrowLabel(dim.key)}) {
            tapped.clear();
            const QPoint centre = part->mapTo(&panel, part->rect().center());
            // The press lands on the row whatever child is under the pointer.
            EXPECT_EQ(panel.childAt(centre), row);
            clickThroughWindow(&panel, panel.mapToGlobal(centre));
            EXPECT_EQ(tapped, QStringList{dim.key});
        }
    }
    // Another button reports nothing.
    tapped.clear();
    QTest::mouseClick(panel.rows()[1], Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_TRUE(tapped.isEmpty());
}

TEST_F(TrendArrows, ARowsCallbackOutlivingThePanelDoesNothing) {
    auto panel = std::make_unique<TrendArrowsPanel>();
    int taps = 0;
    panel->onMeasureTap = [&](const QString&) { ++taps; };
    // A row kept past its panel (taken out of it) still answers a press, quietly.
    QPointer<MeasureRowTappableView> row = panel->rows()[2];
    row->setParent(nullptr);
    panel.reset();
    ASSERT_FALSE(row.isNull());
    QTest::mouseClick(row.data(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(taps, 0);
    delete row.data();
}

TEST_F(TrendArrows, ANameTooWideForItsLabelIsCutAtTheTailWithTheFullNameAsTip) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    TrendArrowsPanel panel;
    panel.show();
    settleUi();
    BrandLabel* name = panel.nameLabel(QStringLiteral("quantitative"));
    EXPECT_EQ(name->width(), TrendArrowsPanel::nameWidth);
    EXPECT_TRUE(name->isTruncated());
    EXPECT_TRUE(name->displayedText().startsWith(QStringLiteral("Strategic")));
    EXPECT_TRUE(name->displayedText().endsWith(QChar(0x2026)));
    EXPECT_EQ(name->toolTip(), QStringLiteral("Strategic quantitative reasoning"));
    EXPECT_EQ(panel.rows()[3]->toolTip(), QStringLiteral("Strategic quantitative reasoning"));
    EXPECT_EQ(panel.rows()[3]->width(), TrendArrowsPanel::rowWidth);
    // The arrow itself is never cut.
    for (const auto& dim : TrendArrowsPanel::dims())
        EXPECT_FALSE(panel.arrowLabel(dim.key)->isTruncated()) << dim.key.toStdString();
}

} // namespace
