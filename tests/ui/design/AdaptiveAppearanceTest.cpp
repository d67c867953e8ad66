#include "DesignTestSupport.h"

#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyle>

#include <thread>

namespace {

using namespace QuorrinBrand;

class AdaptiveColors : public DesignTest {};

TEST_F(AdaptiveColors, SettingOnlyABackgroundKeepsTheRememberedBorderAndBothFollowTheNextChange) {
    QWidget view;
    setAdaptiveColors(&view, surface(), gray300());
    setAdaptiveColors(&view, primarySoft(), std::nullopt);
    Layer* layer = Layer::of(&view);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->backgroundColor(), primarySoft().light);
    EXPECT_EQ(layer->borderColor(), gray300().light);
    switchTo(true);
    EXPECT_EQ(layer->backgroundColor(), primarySoft().dark);
    EXPECT_EQ(layer->borderColor(), gray300().dark);
}

TEST_F(AdaptiveColors, OneEntryPerWidgetAndReleasedWidgetsDropOutUntouched) {
    const int before = AppAppearance::registeredCount();
    auto* view = new QWidget;
    setAdaptiveColors(view, surface(), std::nullopt);
    setAdaptiveColors(view, gray100(), gray200());
    EXPECT_EQ(AppAppearance::registeredCount(), before + 1);
    EXPECT_EQ(Layer::of(view)->backgroundColor(), gray100().light);

    delete view; // a released widget is never touched again (the sanitizer would see it)
    switchTo(true);
    EXPECT_EQ(AppAppearance::registeredCount(), before);
}

TEST_F(AdaptiveColors, EachAppearanceChangeRunsOneReapplyAndRepeatedObservingAddsNone) {
    QWidget view;
    setAdaptiveColors(&view, surface(), std::nullopt);
    AppAppearance::startObserving(); // again: still one observation
    const int passes = AppAppearance::reapplyPassCount();
    switchTo(true);
    EXPECT_EQ(AppAppearance::reapplyPassCount(), passes + 1);
    designAppearance().setDark(true); // no change, no notice
    settle();
    EXPECT_EQ(AppAppearance::reapplyPassCount(), passes + 1);
    switchTo(false);
    EXPECT_EQ(AppAppearance::reapplyPassCount(), passes + 2);
    // Display options alone do not reapply layer colours.
    designAppearance().setIncreaseContrast(true);
    settle();
    EXPECT_EQ(AppAppearance::reapplyPassCount(), passes + 2);
}

TEST_F(AdaptiveColors, TheReapplyIsQueuedBehindTheWorkUnderWay) {
    QWidget view;
    setAdaptiveColors(&view, surface(), std::nullopt);
    designAppearance().setDark(true);
    EXPECT_EQ(Layer::of(&view)->backgroundColor(), surface().light); // not yet
    settle();
    EXPECT_EQ(Layer::of(&view)->backgroundColor(), surface().dark);
}

TEST_F(AdaptiveColors, AFixedAppearanceWinsOverTheApplicationsForItsWholeSubtree) {
    QWidget window;
    AppAppearance::setFixedAppearance(&window, EffectiveAppearance{true, false});
    auto* inner = new QWidget(&window);
    auto* innermost = new QWidget(inner);
    setAdaptiveColors(innermost, surface(), gray300());
    QWidget free;
    setAdaptiveColors(&free, surface(), std::nullopt);
    EXPECT_EQ(Layer::of(innermost)->backgroundColor(), surface().dark);
    EXPECT_EQ(Layer::of(&free)->backgroundColor(), surface().light);

    switchTo(true);
    switchTo(false);
    EXPECT_EQ(Layer::of(innermost)->backgroundColor(), surface().dark);
    EXPECT_EQ(Layer::of(innermost)->borderColor(), gray300().dark);
    EXPECT_EQ(Layer::of(&free)->backgroundColor(), surface().light);

    // A nearer fixed appearance wins; clearing one follows the application at the next change.
    AppAppearance::setFixedAppearance(inner, EffectiveAppearance{false, false});
    EXPECT_FALSE(AppAppearance::effectiveAppearance(innermost).dark);
    AppAppearance::setFixedAppearance(inner, std::nullopt);
    AppAppearance::setFixedAppearance(&window, std::nullopt);
    EXPECT_EQ(Layer::of(innermost)->backgroundColor(), surface().dark); // until the next change
    switchTo(true);
    switchTo(false);
    EXPECT_EQ(Layer::of(innermost)->backgroundColor(), surface().light);
}

TEST_F(AdaptiveColors, TextColoursAndTheApplicationPaletteFollowTheAppearance) {
    QLabel label(QStringLiteral("Hello"));
    setAdaptiveTextColor(&label, textMuted());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), textMuted().light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), surface().light);
    switchTo(true);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), textMuted().dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), gray50().dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), textOnLight().dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QuorrinBrand::primary().dark);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

class LayerComposition : public DesignTest {};

TEST_F(LayerComposition, FillThenChildrenThenTheBorderAboveChildrenThatReachTheEdge) {
    QWidget parent;
    parent.resize(100, 60);
    Layer* layer = Layer::ensure(&parent);
    layer->setBackgroundColor(QColor(Qt::white));
    layer->setBorderColor(QColor(Qt::red));
    layer->setBorderWidth(2);
    auto* child = new QWidget(&parent);
    child->setGeometry(0, 0, 100, 30); // reaches the top edge
    Layer::ensure(child)->setBackgroundColor(QColor(Qt::blue));
    auto* later = new QWidget(&parent); // added after the border: the border stays above it
    later->setGeometry(0, 30, 100, 30);
    Layer::ensure(later)->setBackgroundColor(QColor(Qt::green));

    const QImage image = grabImage(&parent);
    EXPECT_COLOR_NEAR(pixel(image, 50, 0), QColor(Qt::red));   // border over the child
    EXPECT_COLOR_NEAR(pixel(image, 50, 15), QColor(Qt::blue)); // child over the fill
    EXPECT_COLOR_NEAR(pixel(image, 50, 59), QColor(Qt::red));
    EXPECT_COLOR_NEAR(pixel(image, 50, 45), QColor(Qt::green));
}

TEST_F(LayerComposition, ChildrenOfAClippingLayerClipThemselvesToItsCorners) {
    for (bool masks : {true, false}) {
        SCOPED_TRACE(masks ? "clipping" : "not clipping");
        QWidget parent;
        parent.resize(80, 40);
        Layer* layer = Layer::ensure(&parent);
        layer->setCornerRadius(12);
        layer->setMasksToBounds(masks);
        auto* child = new QWidget(&parent);
        child->setGeometry(0, 0, 40, 40);
        Layer::ensure(child)->setBackgroundColor(QColor(Qt::blue));
        const QImage image = grabImage(&parent);
        EXPECT_EQ(pixel(image, 0, 0).alpha(), masks ? 0 : 255);
        EXPECT_COLOR_NEAR(pixel(image, 20, 20), QColor(Qt::blue));
    }
}

TEST_F(LayerComposition, ShadowOffsetIsYUpAndNothingIsPaintedForAnEmptyOrClippedShadow) {
    QWidget parent;
    parent.resize(100, 100);
    Layer::ensure(&parent)->setBackgroundColor(QColor(Qt::white));
    auto* child = new QWidget(&parent);
    child->setGeometry(30, 30, 40, 40);
    Layer* layer = Layer::ensure(child);
    layer->setBackgroundColor(QColor(Qt::white));
    layer->setShadow(Layer::Shadow{Qt::black, 0.8, 2, QPointF(0, 4)}); // 4 up
    QImage image = grabImage(&parent);
    EXPECT_LT(pixel(image, 50, 28).lightness(), 250); // above the child
    EXPECT_GT(pixel(image, 50, 71).lightness(), pixel(image, 50, 28).lightness());

    layer->setMasksToBounds(true);
    image = grabImage(&parent);
    EXPECT_COLOR_NEAR(pixel(image, 50, 28), QColor(Qt::white));
}

} // namespace

namespace {

#ifndef QT_NO_DEBUG
TEST(AdaptiveColorsDeathTest, CallsOffTheMainThreadAssert) {
    designAppearance();
    EXPECT_DEATH(
        {
            QWidget widget;
            std::thread worker([&] { setAdaptiveColors(&widget, QuorrinBrand::surface(), std::nullopt); });
            worker.join();
        },
        "");
}
#endif

} // namespace
