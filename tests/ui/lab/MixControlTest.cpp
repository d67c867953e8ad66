// The mix control: dragging from the press point, the keys, staggered dividers, the answered mix,
// the bar's colours, the text sizes and the dividers as assistive technologies see them.
#include "support/UiTestSupport.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/MixDivider.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>

using namespace ThinkingLabComputer;
using namespace QuorrinBrand;
using Boundaries = std::array<int, 5>;

namespace {

// 426 wide: a track of 400, 4 px a point.
class LabMixTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        control = std::make_unique<ThinkingLabMixControl>();
        control->resize(426, 200);
        control->show();
        settle();
    }

    MixDivider* divider(int k) const { return control->handles()[k]; }
    QStringList shares() const {
        QStringList out;
        for (BrandLabel* l : control->percentLabels())
            out << l->text();
        return out;
    }

    // A press on divider k's centre, then moves by `dx` window pixels from there.
    void drag(int k, std::initializer_list<double> dxs) {
        MixDivider* d = divider(k);
        const QPointF local(d->width() / 2.0, d->height() / 2.0);
        const QPointF scene = d->mapTo(d->window(), local);
        QMouseEvent press(QEvent::MouseButtonPress, local, scene, d->mapToGlobal(local), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(d, &press);
        for (double dx : dxs) {
            const QPointF at = local + QPointF(dx, 0);
            QMouseEvent move(QEvent::MouseMove, at, scene + QPointF(dx, 0), d->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(d, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, local, scene, d->mapToGlobal(local), Qt::LeftButton,
                            Qt::NoButton, {});
        QCoreApplication::sendEvent(d, &release);
    }

    std::unique_ptr<ThinkingLabMixControl> control;
};

} // namespace

TEST_F(LabMixTest, StartsEvenAndDragsFromThePressPoint) {
    EXPECT_EQ(control->boundaries(), (Boundaries{0, 25, 50, 75, 100}));
    EXPECT_EQ(control->guess(),
              (std::map<Lens, double>{{Lens::im, 25}, {Lens::tm, 25}, {Lens::bo, 25}, {Lens::q, 25}}));
    EXPECT_EQ(shares(), (QStringList{"25%", "25%", "25%", "25%"}));
    EXPECT_DOUBLE_EQ(divider(0)->pointsPerPercent, 4);

    drag(0, {29}); // 7.25 points, rounded
    EXPECT_EQ(control->boundaries()[1], 32);
    drag(0, {10, 200, -30}); // past the neighbour, then back: measured from the press each time
    EXPECT_EQ(control->boundaries()[1], 24) << "32 + round(-7.5)";
    drag(2, {-120});
    EXPECT_EQ(control->boundaries(), (Boundaries{0, 24, 50, 50, 100})) << "stopped on its neighbour";
    EXPECT_EQ(shares(), (QStringList{"24%", "26%", "0%", "50%"}));
    double sum = 0;
    for (const auto& [lens, share] : control->guess())
        sum += share;
    EXPECT_EQ(sum, 100);
}

TEST_F(LabMixTest, ADragBeforeLayoutIsIgnored) {
    ThinkingLabMixControl fresh;
    MixDivider* d = fresh.handles()[0];
    EXPECT_EQ(d->pointsPerPercent, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(d, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 1), QPointF(80, 1), QPointF(80, 1), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(d, &move);
    EXPECT_EQ(fresh.boundaries()[1], 25);
}

TEST_F(LabMixTest, KeysMoveOnePointOrToANeighbour) {
    struct Case {
        int divider;
        int key;
        Boundaries expected;
        bool handled;
    };
    const Case cases[] = {
        {0, Qt::Key_Left, {0, 24, 50, 75, 100}, true},    {0, Qt::Key_Down, {0, 24, 50, 75, 100}, true},
        {1, Qt::Key_Right, {0, 25, 51, 75, 100}, true},   {1, Qt::Key_Up, {0, 25, 51, 75, 100}, true},
        {0, Qt::Key_Home, {0, 0, 50, 75, 100}, true},  // Information 0 %
        {2, Qt::Key_End, {0, 25, 50, 100, 100}, true}, // Quantitative 0 %
        {1, Qt::Key_PageUp, {0, 25, 50, 75, 100}, false}, {1, Qt::Key_A, {0, 25, 50, 75, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "divider " << c.divider << " key " << std::hex << c.key);
        control = std::make_unique<ThinkingLabMixControl>();
        control->resize(426, 200);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::ShiftModifier);
        QCoreApplication::sendEvent(divider(c.divider), &press);
        EXPECT_EQ(control->boundaries(), c.expected);
        EXPECT_EQ(press.isAccepted(), c.handled);
    }
    // On its right neighbour, one more is clamped back: nothing changes.
    control->moveBoundary(1, 50);
    QTest::keyClick(divider(0), Qt::Key_Right);
    EXPECT_EQ(control->boundaries(), (Boundaries{0, 50, 50, 75, 100}));
}

TEST_F(LabMixTest, DividersOnOneSpotStaggerAndTheMiddleOneNeverMoves) {
    const int centre = 23 + 20 - 14;
    struct Case {
        Boundaries at;
        std::array<int, 3> tops;
    };
    const Case cases[] = {
        {{0, 25, 50, 75, 100}, {centre, centre, centre}},
        {{0, 40, 40, 75, 100}, {centre - 29, centre, centre}},
        {{0, 25, 60, 60, 100}, {centre, centre, centre + 29}},
        {{0, 50, 50, 50, 100}, {centre - 29, centre, centre + 29}},
        {{0, 40, 46, 80, 100}, {centre - 29, centre, centre}}, // 24 px apart: crowded
        {{0, 40, 47, 80, 100}, {centre, centre, centre}},      // 28 px: not
    };
    for (const Case& c : cases) {
        control->moveBoundary(3, 100);
        control->moveBoundary(2, 100);
        control->moveBoundary(1, 0);
        control->moveBoundary(1, c.at[1]);
        control->moveBoundary(2, c.at[2]);
        control->moveBoundary(3, c.at[3]);
        ASSERT_EQ(control->boundaries(), c.at);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "divider " << k << " at " << c.at[std::size_t(k) + 1]);
            EXPECT_EQ(divider(k)->y(), c.tops[std::size_t(k)]);
            EXPECT_EQ(divider(k)->x(), int(std::lround(13 + 4 * c.at[std::size_t(k) + 1] - 13)));
            EXPECT_EQ(divider(k)->size(), QSize(26, 28));
        }
    }
}

TEST_F(LabMixTest, AnAnsweredMixIsReadOnlyAndAddsUpTo100) {
    struct Case {
        LensMap<double> mix;
        Boundaries expected;
        QStringList shares;
    };
    const Case cases[] = {
        {{{33.4, 33.3, 33.3, 0}}, {0, 33, 67, 100, 100}, {"33%", "34%", "33%", "0%"}},
        {{{60, 60, 10, 0}}, {0, 60, 100, 100, 100}, {"60%", "40%", "0%", "0%"}},  // cut at 100
        {{{10, 10, 10, 10}}, {0, 10, 20, 30, 100}, {"10%", "10%", "10%", "70%"}}, // the rest to Quantitative
        {{{-5, 2.5, 0.4, 0}}, {0, 0, 0, 0, 100}, {"0%", "0%", "0%", "100%"}},
    };
    for (const Case& c : cases) {
        ThinkingLabMixControl answered;
        answered.resize(426, 200);
        answered.show();
        answered.showAnswered(c.mix);
        EXPECT_EQ(answered.boundaries(), c.expected);
        QStringList got;
        for (BrandLabel* l : answered.percentLabels())
            got << l->text();
        EXPECT_EQ(got, c.shares);
        for (MixDivider* d : answered.handles())
            EXPECT_FALSE(d->isVisible());
    }
}

TEST_F(LabMixTest, TheBarPaintsEachShareAndNothingForAZeroShare) {
    control->moveBoundary(2, 25); // Task 0 %
    const QImage image = grabImage(control.get());
    const int y = 23 + 5; // above the dividers
    EXPECT_COLOR_NEAR(pixel(image, 13 + 50, y), lightOf(purple()));
    EXPECT_COLOR_NEAR(pixel(image, 13 + 4 * 26, y), lightOf(pink())) << "Breadth right after Information";
    EXPECT_COLOR_NEAR(pixel(image, 13 + 4 * 90, y), lightOf(coral()));
    EXPECT_EQ(countPixelsNear(image.copy(0, 23, 426, 40), lightOf(teal()), 10), 0);
    EXPECT_EQ(pixel(image, 13, 23).alpha(), 0) << "rounded corners";
    switchTo(true);
    const QImage dark = grabImage(control.get());
    const QColor handle =
        pixel(dark, divider(0)->geometry().center().x() - 6, divider(0)->geometry().center().y());
    EXPECT_COLOR_NEAR(handle, darkOf(surface())) << "the divider's body in dark";
}

TEST_F(LabMixTest, OnlyNamesAndDescriptionsGrowWithTheTextSize) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    ThinkingLabMixControl large;
    const QList<BrandLabel*> labels = large.legend()->findChildren<BrandLabel*>();
    ASSERT_EQ(labels.size(), 12);
    EXPECT_EQ(labels[0]->runs().front().font, systemFont(16.25, 600));
    EXPECT_EQ(labels[1]->runs().front().font, monospacedFont(18, 500));
    EXPECT_EQ(labels[2]->runs().front().font, systemFont(13.65));
    EXPECT_EQ(labels[2]->text(), "Gathering and checking what's known before acting.");
    EXPECT_TRUE(labels[2]->wordWrap());
}

TEST_F(LabMixTest, DividersAsAssistiveTechnologiesSeeThem) {
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(divider(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::Slider);
    EXPECT_EQ(first->text(QAccessible::Name), "Information and Task divider");
    EXPECT_EQ(first->text(QAccessible::Description), "Information 25%, Task 25%");
    EXPECT_EQ(first->text(QAccessible::Value), "Information 25%, Task 25%");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(divider(2))->text(QAccessible::Name),
              "Breadth and Quantitative divider");
    QAccessibleValueInterface* value = first->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 25);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 50);

    struct Case {
        QVariant requested;
        int expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {40.0, 40}, {QVariant(nan), 40}, {QVariant(inf), 40},  {QVariant(-inf), 40}, {1e300, 50}, {-1e300, 0},
        {30.9, 30}, {QVariant(12), 12},  {QVariant("33"), 12}, {QVariant(), 12},     {-0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.toString().toStdString());
        value->setCurrentValue(c.requested);
        EXPECT_EQ(control->boundaries()[1], c.expected);
    }
    value->setCurrentValue(40.0);
    EXPECT_EQ(shares()[0], "40%");
    EXPECT_EQ(first->text(QAccessible::Description), "Information 40%, Task 10%");

    QAccessibleActionInterface* actions = first->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(control->boundaries()[1], 41);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(control->boundaries()[1], 39);

    // A divider's request once its control is gone does nothing.
    const auto orphan = divider(1)->onMove;
    control.reset();
    orphan(10);
}
