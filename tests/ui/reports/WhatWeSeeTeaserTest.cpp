// The "what we see" teaser: when it has something to show, its tooltip and accessible name, and the
// ways it is pressed (anywhere on the tile, by keyboard, over the accessibility interface).
#include "ReadoutFixtures.h"
#include "ui/design/AILabelPill.h"
#include "ui/design/BrandLabel.h"
#include "ui/reports/WhatWeSeeTeaserView.h"
#include "ui/reports/MeasureReadout.h"
#include "ui/reports/MeasureDetailPanelView.h"
#include "ui/design/QuorrinBrand.h"

#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

namespace {

using namespace ReadoutFixtures;

class Teaser : public UiTest {
protected:
    Teaser() {
        store.open();
        teaser.onTap = [this](const QString& key) { taps << key; };
        teaser.show();
        settle();
    }
    void featureQuantitative() {
        writeAnalyses(store, days(3, {{quant, 4}, {info, 2}}));
        ASSERT_TRUE(teaser.renderFeatured());
        settle();
    }

    TempRoot root;
    Database store{root.path() + QStringLiteral("/store.db")};
    WhatWeSeeTeaserView teaser{store};
    QStringList taps;

    // A press through the tile's window at the centre of `part`: the window finds the widget there,
    // as a real press would (QTest's widget overloads would hand it to `part` itself).
    void pressAt(QWidget* part) {
        const QPoint at = part->mapTo(&teaser, part->rect().center());
        QTest::mousePress(teaser.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(teaser.windowHandle(), Qt::LeftButton, {}, at);
    }
};

TEST_F(Teaser, TooLittleHistoryShowsNothingAndEveryPressIsIgnored) {
    writeAnalyses(store, days(2, {{quant, 4}}));
    writePrompts(store, 49);
    EXPECT_FALSE(teaser.renderFeatured());
    EXPECT_EQ(teaser.currentDimensionKey(), std::nullopt);
    QTest::mouseClick(&teaser, Qt::LeftButton);
    EXPECT_FALSE(teaser.accessibilityPerformPress());
    EXPECT_TRUE(taps.isEmpty());
}

TEST_F(Teaser, TheFeaturedMeasureNamesTheTooltipAndTheAccessibleButton) {
    featureQuantitative();
    EXPECT_EQ(teaser.currentDimensionKey(), quant);
    const QString narrative = QStringLiteral(
        "Strategic quantitative reasoning is one of your steadier strengths. You reach for it consistently.");
    EXPECT_EQ(teaser.narrativeLabel()->text(), narrative);
    EXPECT_EQ(teaser.toolTip(), QStringLiteral("Open Strategic quantitative reasoning"));
    EXPECT_EQ(teaser.eyebrow()->text(), QStringLiteral("WHAT WE SEE"));
    EXPECT_EQ(teaser.chevron()->text(), QStringLiteral("\u203A"));
    EXPECT_EQ(teaser.width(), 320);
    EXPECT_EQ(teaser.cursor().shape(), Qt::PointingHandCursor);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&teaser);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("What we see today: ") + narrative);
    // Computed when asked: a later text is read as it stands, "%1" and "%@" kept as plain text.
    teaser.narrativeLabel()->setText(QStringLiteral("Odd %1 and %@ text"), teaser.narrativeLabel()->font(),
                                     teaser.narrativeLabel()->runs().front().color);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("What we see today: Odd %1 and %@ text"));
    ASSERT_TRUE(a11y->actionInterface());
    a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, QStringList{quant});
}

TEST_F(Teaser, HistoryThatShrinksClearsTheKeyButKeepsTheOldNarrative) {
    featureQuantitative();
    const QString before = teaser.narrativeLabel()->text();
    store.forgetEverything();
    EXPECT_FALSE(teaser.renderFeatured());
    EXPECT_EQ(teaser.currentDimensionKey(), std::nullopt);
    EXPECT_EQ(teaser.narrativeLabel()->text(), before);
    EXPECT_EQ(teaser.toolTip(), QStringLiteral("Open Strategic quantitative reasoning"));
    EXPECT_FALSE(teaser.accessibilityPerformPress());
    EXPECT_TRUE(taps.isEmpty());
}

TEST_F(Teaser, APressAnywhereOnTheTileOrAKeyWithFocusIsATap) {
    featureQuantitative();
    struct Press {
        const char* what;
        std::function<void()> act;
    } presses[] = {
        {"the pill", [this] { pressAt(teaser.aiPill()); }},
        {"the chevron", [this] { pressAt(teaser.chevron()); }},
        {"the narrative", [this] { pressAt(teaser.narrativeLabel()); }},
        {"the eyebrow", [this] { pressAt(teaser.eyebrow()); }},
        {"Return", [this] { QTest::keyClick(&teaser, Qt::Key_Return); }},
        {"Enter", [this] { QTest::keyClick(&teaser, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"Space", [this] { QTest::keyClick(&teaser, Qt::Key_Space); }},
    };
    teaser.activateWindow();
    teaser.setFocus();
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        taps.clear();
        p.act();
        EXPECT_EQ(taps, QStringList{quant}) << "once, on the press";
    }
    // The pill sits beside the eyebrow, 8 px before the chevron.
    EXPECT_EQ(teaser.chevron()->geometry().left() - teaser.aiPill()->geometry().right() - 1, 8);
    const QRect eyebrow(teaser.eyebrow()->mapTo(&teaser, QPoint()), teaser.eyebrow()->size());
    EXPECT_NEAR(teaser.aiPill()->geometry().center().y(), eyebrow.center().y(), 1);
    // A tap with no callback set does nothing, and the press still answers.
    teaser.onTap = nullptr;
    QTest::mouseClick(&teaser, Qt::LeftButton);
    EXPECT_TRUE(teaser.accessibilityPerformPress());
}

// Every narrative the readout can write is read whole at every text size, and so is the eyebrow:
// the pill sits beside it where both fit, on a line of its own under it where they do not, never
// over a text.
TEST_F(Teaser, TheEyebrowAndEveryNarrativeStayWholeAtEveryTextSize) {
    using namespace MeasureReadout;
    writeAnalyses(store, days(3, {{quant, 4}}));
    for (const auto scale : {Config::TextScaleOverride::default_, Config::TextScaleOverride::larger,
                             Config::TextScaleOverride::largest}) {
        SCOPED_TRACE(int(scale));
        Config::shared().setTextScaleOverride(scale);
        WhatWeSeeTeaserView sized(store);
        ASSERT_TRUE(sized.renderFeatured());
        sized.show();
        settle();
        const QFont font = sized.narrativeLabel()->runs().front().font;
        for (const QString& key : {info, task, breadth, quant}) {
            for (const Direction direction : {Direction::up, Direction::flat, Direction::down}) {
                for (const Magnitude magnitude : {Magnitude::strong, Magnitude::mid, Magnitude::quiet}) {
                    const QString narrative =
                        reading(MeasureDetailPanelView::displayName(key), direction, magnitude).narrative;
                    SCOPED_TRACE(narrative.toStdString());
                    sized.narrativeLabel()->setText(narrative, font, QuorrinBrand::textOnLight());
                    sized.adjustSize();
                    settle();
                    EXPECT_FALSE(sized.narrativeLabel()->isTruncated());
                    EXPECT_FALSE(sized.eyebrow()->isTruncated());
                    const QRect eyebrow(sized.eyebrow()->mapTo(&sized, QPoint()), sized.eyebrow()->size());
                    const QRect text(sized.narrativeLabel()->mapTo(&sized, QPoint()),
                                     sized.narrativeLabel()->size());
                    const QRect pill = sized.aiPill()->geometry();
                    EXPECT_FALSE(pill.intersects(eyebrow));
                    EXPECT_FALSE(pill.intersects(text));
                    EXPECT_LE(pill.right() + 1 + 8, sized.chevron()->geometry().left());
                    EXPECT_LE(text.bottom() + 1, sized.height() - 10);
                }
            }
        }
    }
}

TEST(TeaserClosedStore, AClosedStoreHasNoTeaser) {
    Database closed(QStringLiteral("/nonexistent/store.db"));
    WhatWeSeeTeaserView teaser(closed);
    EXPECT_FALSE(teaser.renderFeatured());
}

} // namespace
