#include "DesignTestSupport.h"

#include "ui/design/BrandControls.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

namespace {

using namespace QuorrinBrand;

double drawnSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPoint at) {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

std::vector<BrandDropdown::Item> threeItems() {
    return {
        {QStringLiteral("Daily"), 1}, {QStringLiteral("Weekly"), 2}, {QStringLiteral("Never"), QVariant()}};
}

class Dropdown : public DesignTest {};

TEST_F(Dropdown, SelectionIsClampedIntoTheItems) {
    struct Case {
        int items;
        int requested;
        int selected;
        QString label;
    } cases[] = {{3, 7, 2, "Never"}, {3, -5, 0, "Daily"}, {3, 1, 1, "Weekly"}, {0, 0, -1, "Weekly"}};
    BrandDropdown dropdown;
    dropdown.resize(200, 28);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        auto items = threeItems();
        items.resize(c.items);
        dropdown.setItems(items, c.requested);
        EXPECT_EQ(dropdown.selectedIndex(), c.selected);
        EXPECT_EQ(dropdown.title(), c.label); // an empty list leaves the label as it was
    }
    EXPECT_EQ(dropdown.accessibilityValue(), QString());
    dropdown.setItems(threeItems(), 1);
    dropdown.selectIndex(3); // the item count: nothing changes
    dropdown.selectIndex(-1);
    EXPECT_EQ(dropdown.selectedIndex(), 1);
    dropdown.selectIndex(0);
    EXPECT_EQ(dropdown.selectedIndex(), 0);
    EXPECT_EQ(dropdown.accessibilityValue(), QStringLiteral("Daily"));
}

TEST_F(Dropdown, MenuChecksTheSelectedEntryAndEveryPickCallsOnChange) {
    QWidget window;
    window.resize(300, 200);
    auto* dropdown = new BrandDropdown(&window);
    dropdown->setGeometry(40, 60, 200, 28);
    dropdown->setItems(threeItems(), 1);
    std::vector<std::pair<int, std::optional<QVariant>>> calls;
    dropdown->onChange = [&](int index, std::optional<QVariant> value) { calls.emplace_back(index, value); };
    window.show();

    click(dropdown, QPoint(20, 14));
    QMenu* menu = dropdown->openMenu();
    ASSERT_TRUE(menu);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    QStringList titles;
    for (int i = 0; i < 3; ++i) {
        titles << actions[i]->text();
        EXPECT_EQ(actions[i]->isChecked(), i == 1);
    }
    EXPECT_EQ(titles, (QStringList{"Daily", "Weekly", "Never"}));
    // Over the control: its top-left corner 4 px above the control's top edge.
    EXPECT_EQ(menu->geometry().topLeft(), dropdown->mapToGlobal(QPoint(0, -4)));

    actions[2]->trigger();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 2);
    ASSERT_TRUE(calls[0].second);
    EXPECT_FALSE(calls[0].second->isValid()); // the entry's absent value, passed as it is
    EXPECT_EQ(dropdown->selectedIndex(), 2);
    EXPECT_EQ(dropdown->title(), QStringLiteral("Never"));
    menu->close();

    // Picking the selected entry again calls again; code changes never call.
    dropdown->accessibilityPerformPress();
    ASSERT_TRUE(dropdown->openMenu());
    EXPECT_TRUE(dropdown->openMenu()->actions()[2]->isChecked());
    dropdown->openMenu()->actions()[2]->trigger();
    dropdown->setItems(threeItems(), 0);
    dropdown->selectIndex(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, 2);
    EXPECT_EQ(calls[1].second->toInt(), 0);
}

TEST_F(Dropdown, KeyboardOpensTheMenuAndFocusShowsTheRing) {
    struct Case {
        int key;
        bool opens;
    } cases[] = {{Qt::Key_Space, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_A, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        BrandDropdown dropdown;
        dropdown.setItems(threeItems(), 0);
        press(&dropdown, c.key);
        EXPECT_EQ(dropdown.openMenu() != nullptr, c.opens);
        if (dropdown.openMenu())
            dropdown.openMenu()->close();
    }

    QWidget window;
    window.resize(240, 60);
    auto* dropdown = new BrandDropdown(&window);
    dropdown->setGeometry(10, 10, 200, 28);
    dropdown->setItems(threeItems(), 0);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    EXPECT_EQ(Layer::of(dropdown)->focusRingRadius(), 6.0);
    const QColor unfocused = pixel(grabImage(dropdown), 100, 1);
    dropdown->setFocus();
    ASSERT_TRUE(dropdown->hasFocus());
    const QColor focused = pixel(grabImage(dropdown), 100, 1);
    EXPECT_FALSE(near(unfocused, focused, 10))
        << unfocused.name().toStdString() << " " << focused.name().toStdString();
}

TEST_F(Dropdown, GeometryColoursAndTextSizes) {
    for (auto scale : {Config::TextScaleOverride::default_, Config::TextScaleOverride::largest}) {
        Config::shared().setTextScaleOverride(scale);
        BrandDropdown dropdown;
        dropdown.setItems(threeItems(), 0);
        dropdown.resize(200, 28);
        dropdown.show();
        EXPECT_EQ(dropdown.height(), 28);
        EXPECT_EQ(dropdown.label()->x(), 10);
        EXPECT_EQ(dropdown.chevron()->geometry().right() + 1, 200 - 10);
        EXPECT_LE(dropdown.label()->geometry().right() + 1, dropdown.chevron()->x() - 6);
        EXPECT_NEAR(dropdown.chevron()->geometry().center().y(), 14 - 2, 1); // raised 2 px
        EXPECT_NEAR(dropdown.label()->geometry().center().y(), 14, 1);
        EXPECT_NEAR(drawnSize(dropdown.label()->font()),
                    scale == Config::TextScaleOverride::largest ? 16.9 : 13, 1e-6);
        EXPECT_NEAR(drawnSize(dropdown.chevron()->font()), 12, 1e-6);
        EXPECT_EQ(dropdown.chevron()->text(), QStringLiteral("⌄"));
    }
    BrandDropdown dropdown;
    dropdown.resize(200, 28);
    for (bool dark : {false, true}) {
        switchTo(dark);
        const QImage image = grabImage(&dropdown);
        EXPECT_COLOR_NEAR(pixel(image, 100, 0), gray300().resolve({dark, false}));
        EXPECT_COLOR_NEAR(pixel(image, 150, 14), surface().resolve({dark, false}));
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
        EXPECT_EQ(dropdown.label()->palette().color(QPalette::WindowText),
                  textOnLight().resolve({dark, false}));
    }
}

TEST_F(Dropdown, LongTitlesAreCutAtTheTail) {
    BrandDropdown dropdown;
    dropdown.setItems({{QStringLiteral("A very long title that cannot fit in the control at all"), {}}}, 0);
    dropdown.resize(120, 28);
    dropdown.show();
    EXPECT_TRUE(dropdown.label()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(dropdown.accessibilityValue(), dropdown.title());
}

class Segmented : public DesignTest {};

TEST_F(Segmented, ThreeLabelsMakeFiveArrangedViewsOfEqualSegmentsBetweenHairlines) {
    BrandSegmented control({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("A month")});
    control.resize(301, 28);
    control.show();
    QHBoxLayout* stack = control.stack();
    ASSERT_EQ(stack->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QWidget* w = stack->itemAt(i)->widget();
        ASSERT_TRUE(w);
        EXPECT_EQ(qobject_cast<BrandButton*>(w) != nullptr, i % 2 == 0) << i;
        if (i % 2 == 1) {
            EXPECT_EQ(w->size(), QSize(1, 28));
        }
    }
    const auto& buttons = control.segmentButtons();
    ASSERT_EQ(buttons.size(), 3u);
    for (BrandButton* b : buttons) {
        EXPECT_NEAR(b->width(), 100, 1);
        EXPECT_EQ(b->height(), 28);
    }
    EXPECT_EQ(control.selectedSegment(), 0);
    EXPECT_EQ(buttons[0]->brandedTitle()->color, textOnDark());
    EXPECT_EQ(buttons[1]->brandedTitle()->color, textOnLight());
    EXPECT_EQ(QFontInfo(buttons[0]->brandedTitle()->font).styleName(), QStringLiteral("Semi Bold"));
}

TEST_F(Segmented, SelectedFillAndClippedCornersInLightAndDark) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        switchTo(dark);
        const EffectiveAppearance a{dark, false};
        BrandSegmented control({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        control.resize(301, 28);
        control.show();
        const QImage image = grabImage(&control);
        EXPECT_COLOR_NEAR(pixel(image, 8, 14), QuorrinBrand::primary().resolve(a));
        EXPECT_COLOR_NEAR(pixel(image, 110, 4), surface().resolve(a));
        EXPECT_COLOR_NEAR(pixel(image, 100, 14), gray300().resolve(a)); // the first separator
        EXPECT_COLOR_NEAR(pixel(image, 150, 0), gray300().resolve(a));  // the border
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);                       // the selected fill is clipped
        EXPECT_EQ(pixel(image, 300, 27).alpha(), 0);
    }
}

TEST_F(Segmented, OneActionPerChangeAndNoneForTheSelectedOrFromCode) {
    BrandSegmented control({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    control.resize(300, 28);
    control.show();
    QSignalSpy spy(&control, &BrandSegmented::activated);
    std::vector<int> seen;
    QObject::connect(&control, &BrandSegmented::activated,
                     [&] { seen.push_back(control.selectedSegment()); });
    const auto& buttons = control.segmentButtons();
    buttons[0]->click();
    EXPECT_EQ(spy.count(), 0);
    buttons[2]->click();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, (std::vector<int>{2})); // sent after the selection changed
    control.setSelectedSegment(1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(buttons[1]->brandedTitle()->color, textOnDark());
    EXPECT_EQ(buttons[2]->brandedTitle()->color, textOnLight());
    buttons[0]->click();
    EXPECT_EQ(spy.count(), 2);
}

class Switch : public DesignTest {};

TEST_F(Switch, KnobAndTrackForEachStateFromCodeWithoutAnAction) {
    BrandSwitch control;
    EXPECT_EQ(control.size(), QSize(32, 18));
    EXPECT_EQ(control.knob()->geometry(), QRect(2, 2, 14, 14));
    EXPECT_EQ(Layer::of(control.track())->backgroundColor(), gray300().light);
    QSignalSpy spy(&control, &BrandSwitch::activated);
    control.setOn(true);
    ASSERT_TRUE(control.animation());
    control.animation()->setCurrentTime(control.animation()->duration());
    EXPECT_EQ(control.knob()->x(), 16);
    EXPECT_EQ(Layer::of(control.track())->backgroundColor(), QuorrinBrand::primary().light);
    EXPECT_EQ(spy.count(), 0);

    for (bool dark : {false, true}) {
        switchTo(dark);
        for (bool on : {true, false}) {
            control.setOn(on);
            control.animation()->setCurrentTime(140);
            const QImage image = grabImage(&control);
            const BrandColor& track = on ? QuorrinBrand::primary() : gray300();
            EXPECT_COLOR_NEAR(pixel(image, on ? 5 : 26, 9), track.resolve({dark, false}));
            EXPECT_COLOR_NEAR(pixel(image, on ? 23 : 9, 9), QColor(Qt::white));
            EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
        }
    }
}

TEST_F(Switch, SlidesOverAHundredAndFortyMillisecondsEasedInAndOut) {
    BrandSwitch control;
    control.setOn(true);
    QVariantAnimation* animation = control.animation();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), 140);
    animation->setCurrentTime(0);
    EXPECT_EQ(control.knob()->x(), 2);
    animation->setCurrentTime(70);
    EXPECT_EQ(control.knob()->x(), 9); // the curve is symmetric: half-way in time is half-way
    const QColor mid = *Layer::of(control.track())->backgroundColor();
    EXPECT_NE(mid, gray300().light);
    EXPECT_NE(mid, QuorrinBrand::primary().light);
    animation->setCurrentTime(35);
    EXPECT_LT(control.knob()->x(), 2 + 14 / 4); // slow start
    animation->setCurrentTime(140);
    EXPECT_EQ(control.knob()->x(), 16);

    // The Bézier (0.42, 0, 0.58, 1), solved independently.
    const QEasingCurve curve = brandEaseInOut();
    auto bezier = [](double t, double p1, double p2) {
        return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
    };
    for (double x : {0.1, 0.25, 0.5, 0.8}) {
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (bezier(mid, 0.42, 0.58) < x ? lo : hi) = mid;
        }
        EXPECT_NEAR(curve.valueForProgress(x), bezier(lo, 0, 1), 2e-3) << x;
    }
}

TEST_F(Switch, ClicksSpaceAndAccessibilityPressToggleThenSendOneAction) {
    BrandSwitch control;
    std::vector<bool> seen;
    QObject::connect(&control, &BrandSwitch::activated, [&] { seen.push_back(control.isOn()); });
    click(&control, QPoint(5, 5));
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    press(&control, Qt::Key_Space);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    press(&control, Qt::Key_Return); // the switch answers Space only
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(control.accessibilityPerformPress());
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(control.accessibilityValue(), 1);
    EXPECT_EQ(control.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(Layer::of(&control)->focusRingRadius(), 9.0);
}

TEST(BrandAccessibility, RolesValuesAndPresses) {
    designAppearance();
    BrandSwitch toggle;
    QAccessibleInterface* sw = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->role(), QAccessible::CheckBox);
    EXPECT_EQ(sw->text(QAccessible::Value), QStringLiteral("0"));
    EXPECT_FALSE(sw->state().checked);
    ASSERT_TRUE(sw->actionInterface());
    sw->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(sw->state().checked);
    EXPECT_EQ(sw->text(QAccessible::Value), QStringLiteral("1"));
    ASSERT_TRUE(sw->valueInterface());
    EXPECT_EQ(sw->valueInterface()->currentValue().toInt(), 1);

    BrandDropdown dropdown;
    dropdown.setItems(threeItems(), 1);
    QAccessibleInterface* dd = QAccessible::queryAccessibleInterface(&dropdown);
    ASSERT_TRUE(dd);
    EXPECT_EQ(dd->role(), QAccessible::ComboBox);
    EXPECT_EQ(dd->text(QAccessible::Value), QStringLiteral("Weekly"));
    dd->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(dropdown.openMenu());
    dropdown.openMenu()->close();
}

} // namespace
