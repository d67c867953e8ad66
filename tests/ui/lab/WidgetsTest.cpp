// The lab's small widgets: the card's width rule, the button, the dashed divider, the readiness bar,
// the step strip (geometry, colours, tool tips, clicks and cursors) and the chips.
#include "support/UiTestSupport.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabBar.h"
#include "ui/lab/LabButton.h"
#include "ui/lab/LabCard.h"
#include "ui/lab/LabChip.h"
#include "ui/lab/LabDivider.h"
#include "ui/lab/LabProgressView.h"
#include "ui/lab/LabText.h"
#include "ui/lab/ThinkingLabChartView.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QGraphicsEffect>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace QuorrinBrand;

namespace {

class LabWidgetsTest : public UiTest {};

void layOut(QWidget& w) {
    w.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    settleUi();
}

} // namespace

TEST_F(LabWidgetsTest, CardWidthRuleByKindOfView) {
    LabCard card(false);
    card.resize(500, 900);
    auto* label = LabText::body("A line of text");
    auto* chart = new ThinkingLabChartView(ThinkingLabChartView::Mix{});
    auto* mix = new ThinkingLabMixControl;
    auto* bar = new LabBar(3, 10);
    auto* divider = new LabDivider;
    auto* framed = new QWidget; // a frame whose first view is a chart
    (new QVBoxLayout(framed))->addWidget(new ThinkingLabChartView(ThinkingLabChartView::Rhythm{}));
    auto* button = new LabButton("Show me");
    styleSecondaryButton(button, 34);
    auto* pill = LabText::pill("Just as you thought · yes", true);
    auto* longPill = LabText::pill(QString("a verdict that runs on ").repeated(12), false);
    auto* row = new QWidget;
    row->setFixedSize(120, 20);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(chart), static_cast<QWidget*>(mix),
                       static_cast<QWidget*>(bar), static_cast<QWidget*>(divider), framed,
                       static_cast<QWidget*>(button), pill, longPill})
        card.add(w);
    card.add(row, LabCard::Width::natural);
    layOut(card);

    const int stackWidth = 500 - 44;
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(chart), static_cast<QWidget*>(mix),
                       static_cast<QWidget*>(bar), static_cast<QWidget*>(divider), framed}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(LabCard::widthRule(w), LabCard::Width::equal);
        EXPECT_EQ(w->width(), stackWidth);
        EXPECT_EQ(w->x(), 22);
    }
    EXPECT_EQ(LabCard::widthRule(button), LabCard::Width::natural);
    EXPECT_EQ(button->size(), button->sizeHint()) << "a button keeps its size";
    EXPECT_EQ(LabCard::widthRule(pill), LabCard::Width::atMost);
    EXPECT_LT(pill->width(), stackWidth) << "a short pill is as wide as its text";
    EXPECT_EQ(pill->x(), 22);
    EXPECT_EQ(longPill->width(), stackWidth) << "a long one stops at the card's stack";
    EXPECT_GT(longPill->height(), pill->height()) << "and wraps";
    EXPECT_EQ(row->size(), QSize(120, 20));
    EXPECT_EQ(mix->y(), chart->geometry().bottom() + 1 + 12) << "12 between views";
    EXPECT_EQ(label->y(), 20);
}

TEST_F(LabWidgetsTest, CardsAreStyledAndRemoveButtonsByExactTitle) {
    LabCard plain(false);
    LabCard tinted(true);
    EXPECT_EQ(Layer::of(&plain)->cornerRadius(), 14);
    EXPECT_EQ(Layer::of(&plain)->backgroundColor(), lightOf(surface()));
    EXPECT_EQ(Layer::of(&tinted)->backgroundColor(), lightOf(gray100()));
    EXPECT_EQ(Layer::of(&tinted)->borderColor(), lightOf(gray200())) << "the card style's border stays";

    auto* first = new LabButton("Show me");
    auto* second = new LabButton("Show me");
    auto* other = new LabButton("Show me later");
    auto* text = LabText::body("Show me");
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(text),
                       static_cast<QWidget*>(second), static_cast<QWidget*>(other)})
        plain.add(w);
    const QPointer<LabButton> a(first), b(second);
    plain.removeButton("Nothing");
    EXPECT_EQ(plain.stack()->count(), 4);
    plain.removeButton("Show me");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    ASSERT_EQ(plain.stack()->count(), 2);
    EXPECT_EQ(plain.stack()->itemAt(0)->widget(), text);
    EXPECT_EQ(plain.stack()->itemAt(1)->widget(), other);
}

TEST_F(LabWidgetsTest, ButtonsCallTheirClosureAndFadeUnlessMarked) {
    LabButton button("Next →");
    stylePrimaryButton(&button, 34);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.resize(button.sizeHint());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2) << "the keyboard presses it too";
    EXPECT_EQ(button.focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    button.setEnabled(false);
    EXPECT_TRUE(button.graphicsEffect()) << "a disabled button is drawn faded";
    button.setEnabled(true);
    EXPECT_FALSE(button.graphicsEffect());

    LabButton picked("Task");
    styleSecondaryButton(&picked, 34);
    picked.setTitleColor(teal());
    picked.setMarked();
    picked.setEnabled(false);
    EXPECT_FALSE(picked.graphicsEffect()) << "the answer given keeps its mark vivid";
    EXPECT_EQ(Layer::of(&picked)->borderColor(), lightOf(primary()));
    EXPECT_EQ(Layer::of(&picked)->backgroundColor(), lightOf(primarySoft()));
    EXPECT_EQ(picked.brandedTitle()->color, teal());
    switchTo(true);
    EXPECT_EQ(Layer::of(&picked)->backgroundColor(), darkOf(primarySoft()));
}

TEST_F(LabWidgetsTest, DividerDashesOnItsLastRow) {
    LabDivider divider;
    divider.resize(30, 1);
    EXPECT_EQ(divider.sizeHint().height(), 1);
    const QImage image = grabImage(&divider);
    for (int x = 0; x < 24; ++x) {
        SCOPED_TRACE(x);
        const bool on = x % 6 < 3;
        EXPECT_EQ(pixel(image, x, 0).alpha() > 128, on);
        if (on) {
            EXPECT_TRUE(near(QColor(pixel(image, x, 0).rgb()), lightOf(gray200()), 8));
        }
    }
}

TEST_F(LabWidgetsTest, ReadinessBarTrackAndFill) {
    struct Case {
        std::int64_t have, need;
        int width;
        double trackWidth, fillWidth;
    };
    const Case cases[] = {
        {0, 0, 300, 300, 0},                             // nothing needed: only the track
        {5, 0, 300, 300, 0},    {25, 20, 300, 300, 300}, // over: full
        {5, 10, 600, 420, 210},                          // the track stops at 420
        {-3, 10, 200, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.have << " of " << c.need << " at " << c.width);
        LabBar bar(c.have, c.need);
        bar.resize(c.width, 8);
        EXPECT_DOUBLE_EQ(bar.trackRect().width(), c.trackWidth);
        EXPECT_DOUBLE_EQ(bar.fillRect().width(), c.fillWidth);
        EXPECT_EQ(bar.trackRect().bottom(), 8);
    }
    LabBar bar(5, 10);
    bar.resize(600, 8);
    const QImage image = grabImage(&bar);
    EXPECT_COLOR_NEAR(pixel(image, 100, 4), lightOf(primary()));
    EXPECT_COLOR_NEAR(pixel(image, 300, 4), lightOf(gray200()));
    EXPECT_EQ(pixel(image, 500, 4).alpha(), 0);
}

TEST_F(LabWidgetsTest, StripSegmentsColoursAndOutline) {
    // 440 of segments and 3 at each end for the outline.
    LabProgressView strip;
    strip.resize(446, 14);
    strip.stepCursor = 3;
    strip.viewIndex = 3;
    EXPECT_DOUBLE_EQ(strip.column(0).width(), 49.75);
    EXPECT_DOUBLE_EQ(strip.column(0).x(), 3);
    EXPECT_DOUBLE_EQ(strip.column(1).x(), 3 + 55.75);
    EXPECT_DOUBLE_EQ(strip.column(2).x(), 3 + 111.5);
    EXPECT_DOUBLE_EQ(strip.column(7).x() + strip.column(7).width(), 443);
    EXPECT_DOUBLE_EQ(strip.bar(7).y(), 4.5);
    const QImage image = grabImage(&strip);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const QRectF bar = strip.bar(i);
        EXPECT_COLOR_NEAR(pixel(image, int(bar.center().x()), 7),
                          i < 3 ? lightOf(teal()) : lightOf(gray200()));
        const QColor above = pixel(image, int(bar.center().x()), 2);
        EXPECT_EQ(above.alpha() > 100, i == 3) << "only the shown page is outlined";
        if (i == 3) {
            EXPECT_TRUE(near(QColor(above.rgb()), lightOf(primary()), 8));
        }
    }
    strip.total = 0;
    EXPECT_EQ(countPixelsNear(grabImage(&strip), lightOf(gray200())), 0) << "no segments: nothing";
}

TEST_F(LabWidgetsTest, StripClicksCursorsAndToolTips) {
    LabProgressView strip;
    strip.resize(446, 14);
    strip.labels = {"Which lenses lead your prompts", "Which lens follows which", "", "Fourth"};
    strip.canSelect = [](int i) { return i <= 2; };
    std::vector<int> selected;
    strip.onSelect = [&](int i) { selected.push_back(i); };
    strip.show();
    strip.installToolTips();

    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(55, 7)); // the gap after segment 0
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(1, 7));  // the room before it
    EXPECT_TRUE(selected.empty());
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(60, 0));   // above segment 1's bar
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(120, 13)); // below segment 2's
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(180, 7));  // segment 3: not selectable
    EXPECT_EQ(selected, (std::vector<int>{1, 2}));

    QTest::mouseMove(&strip, QPoint(20, 7));
    EXPECT_EQ(strip.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&strip, QPoint(180, 7));
    EXPECT_EQ(strip.cursor().shape(), Qt::ArrowCursor) << "no hand over a page that cannot be shown";
    QTest::mouseMove(&strip, QPoint(55, 7));
    EXPECT_EQ(strip.cursor().shape(), Qt::ArrowCursor);

    EXPECT_EQ(strip.tipTags(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(strip.toolTipText(1), "Which lens follows which");
    EXPECT_EQ(strip.toolTipText(2), "") << "an empty label";
    EXPECT_EQ(strip.toolTipText(5), "") << "a segment without a label";
    EXPECT_EQ(strip.toolTipText(9), "") << "a tag that is not installed";
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 7), strip.mapToGlobal(QPoint(10, 7)));
    QCoreApplication::sendEvent(&strip, &help);
    EXPECT_EQ(QToolTip::text(), "Which lenses lead your prompts");
    QToolTip::hideText();

    strip.resize(0, 14);
    EXPECT_TRUE(strip.tipTags().isEmpty()) << "rebuilt on resize: no width, no tips";
}

TEST_F(LabWidgetsTest, ChipsKeepTheirFillWhileTheTextFollowsTheAppearance) {
    struct Case {
        std::optional<bool> state;
        QColor fill;
        BrandColor text;
    };
    const Case cases[] = {
        {std::nullopt, lightOf(gray100()), textMuted()},
        {true, QColor(230, 246, 239), BrandColor::fixed(QColor(31, 122, 85))},
        {false, QColor(253, 241, 227), BrandColor::fixed(QColor(138, 90, 18))},
    };
    for (const Case& c : cases) {
        LabChip chip("✓ Your lens mix", c.state);
        EXPECT_EQ(Layer::of(&chip)->backgroundColor(), c.fill);
        EXPECT_EQ(Layer::of(&chip)->cornerRadius(), 12);
        EXPECT_EQ(chip.label()->runs().front().color, c.text);
        EXPECT_EQ(chip.label()->runs().front().font.weight(), QFont::DemiBold);
    }
    LabChip neutral("○ Your rarest lens · opens later", std::nullopt);
    switchTo(true);
    EXPECT_EQ(Layer::of(&neutral)->backgroundColor(), lightOf(gray100())) << "resolved once";
    LabChip later("○ Your rarest lens · opens later", std::nullopt);
    EXPECT_EQ(Layer::of(&later)->backgroundColor(), darkOf(gray100())) << "made in dark";
    neutral.resize(neutral.sizeHint());
    const QImage image = grabImage(&neutral);
    EXPECT_GT(countPixelsNear(image, darkOf(textMuted()), 40), 10) << "the text follows";
    switchTo(false);

    LabChip chip("✦ Best vs usual", false);
    EXPECT_EQ(chip.cursor().shape(), Qt::ArrowCursor);
    int clicks = 0;
    chip.setOnClick([&] { ++clicks; });
    EXPECT_EQ(chip.cursor().shape(), Qt::PointingHandCursor);
    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(chip.label(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "the whole chip, its text included";
}

TEST_F(LabWidgetsTest, ChipTextGrowsWithTheTextSize) {
    const std::pair<Config::TextScaleOverride, double> cases[] = {
        {Config::TextScaleOverride::default_, 12},
        {Config::TextScaleOverride::larger, 13.8},
        {Config::TextScaleOverride::largest, 15.6},
    };
    for (const auto& [scale, size] : cases) {
        Config::shared().setTextScaleOverride(scale);
        LabChip chip("✓ Your lens mix", true);
        EXPECT_EQ(chip.label()->runs().front().font, systemFont(size, 600));
    }
}
