#include "DesignTestSupport.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/Popover.h"
#include "ui/design/QuorrinBrand.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace QuorrinBrand;
using Edge = Popover::Edge;

TEST(PopoverPlacement, BesideTheEdgeCentredFlippedWithoutRoomAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1280, 800);
    const QRect belowPanel(0, 24, 1280, 776); // a top panel takes 24 px
    const QRect second(1280, 0, 1920, 1080);  // a screen to the right
    struct Case {
        const char* name;
        QRectF anchor;
        QSize size;
        Edge edge;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"above, 4 px over the top, centred", {100, 400, 40, 40}, {200, 100}, Edge::maxY, screen, {20, 296}},
        {"below, 4 px under the bottom", {100, 400, 40, 40}, {200, 100}, Edge::minY, screen, {20, 444}},
        {"no room above: below", {100, 50, 40, 40}, {200, 100}, Edge::maxY, screen, {20, 94}},
        {"no room below: above", {100, 740, 40, 40}, {200, 100}, Edge::minY, screen, {20, 636}},
        {"exactly room above", {100, 104, 40, 40}, {200, 100}, Edge::maxY, screen, {20, 0}},
        {"a panel leaves no room above", {100, 104, 40, 40}, {200, 100}, Edge::maxY, belowPanel, {20, 148}},
        {"kept off the left edge", {0, 400, 40, 40}, {200, 100}, Edge::maxY, screen, {0, 296}},
        {"kept off the right edge", {1260, 400, 20, 40}, {200, 100}, Edge::maxY, screen, {1080, 296}},
        {"room on neither side: asked side, kept on screen",
         {100, 400, 40, 40},
         {200, 780},
         Edge::maxY,
         screen,
         {20, 0}},
        {"taller than the screen: its top on it",
         {100, 400, 40, 40},
         {200, 900},
         Edge::minY,
         screen,
         {20, 0}},
        {"on the second screen", {1500, 30, 60, 20}, {300, 200}, Edge::maxY, second, {1380, 54}},
        {"half pixels round", {100.5, 400.25, 41, 40}, {200, 100}, Edge::maxY, screen, {21, 296}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = Popover::placement(c.anchor, c.size, c.edge, c.available);
        EXPECT_EQ(placed.topLeft(), c.expected);
        EXPECT_EQ(placed.size(), c.size);
    }
}

// A window to anchor to, with a button where outside clicks land.
struct Host {
    QWidget window;
    QPushButton* button;
    int presses = 0;
    Host() {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Behind"));
        button->setFixedSize(120, 40);
        layout->addWidget(button);
        layout->addStretch();
        QObject::connect(button, &QPushButton::pressed, [this] { ++presses; });
        window.setGeometry(100, 120, 400, 300);
        window.show();
        settleUi();
    }
    QPoint buttonCentre() const { return button->mapToGlobal(button->rect().center()); }
};

QWidget* fixedContent(QSize size) {
    auto* content = new QWidget;
    content->setFixedSize(size);
    return content;
}

void pressAt(QWidget* popup, QPoint global) {
    clickThroughWindow(popup, global);
}

class PopoverTest : public DesignTest {};

TEST_F(PopoverTest, ShowsBesideTheRectangleWithABorderAndMovesWhenShownAgain) {
    Host host;
    Popover popover(fixedContent({160, 80}));
    EXPECT_TRUE(popover.windowFlags() & Qt::Popup);
    EXPECT_TRUE(popover.windowFlags() & Qt::FramelessWindowHint);
    const QRectF tile(60, 150, 40, 40);
    const QPoint tileTopLeft = host.window.mapToGlobal(QPoint(60, 150));

    popover.showRelativeTo(tile, &host.window, Edge::maxY);
    settle();
    ASSERT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.size(), QSize(162, 82)); // the content inside a 1 px border
    EXPECT_EQ(popover.geometry().bottom() + 1, tileTopLeft.y() - Popover::gap);
    EXPECT_EQ(popover.geometry().center().x(), tileTopLeft.x() + 20 - 1);
    EXPECT_EQ(popover.geometry(), Popover::placement(QRectF(tileTopLeft, QSizeF(40, 40)), popover.size(),
                                                     Edge::maxY, host.window.screen()->availableGeometry()));
    EXPECT_EQ(popover.windowHandle()->transientParent(), host.window.windowHandle());

    const QImage image = grabImage(&popover);
    EXPECT_COLOR_NEAR(pixel(image, 0, 40), lightOf(gray200()));
    EXPECT_COLOR_NEAR(pixel(image, 80, 0), lightOf(gray200()));
    EXPECT_COLOR_NEAR(pixel(image, 161, 40), lightOf(gray200()));
    EXPECT_COLOR_NEAR(pixel(image, 80, 81), lightOf(gray200()));
    EXPECT_COLOR_NEAR(pixel(image, 80, 40), lightOf(surface()));
    switchTo(true);
    EXPECT_COLOR_NEAR(pixel(grabImage(&popover), 0, 40), darkOf(gray200()));

    popover.showRelativeTo(tile, &host.window, Edge::minY);
    settle();
    EXPECT_EQ(popover.geometry().top(), tileTopLeft.y() + 40 + Popover::gap);
}

TEST_F(PopoverTest, EscapeClosesItFromAnyFocusInside) {
    Host host;
    auto* content = new QWidget;
    auto* field = new QLineEdit(content);
    field->setGeometry(10, 10, 120, 24);
    content->setFixedSize(160, 60);
    Popover popover(content);
    QSignalSpy closed(&popover, &Popover::closed);
    for (QWidget* target : {static_cast<QWidget*>(&popover), static_cast<QWidget*>(field)}) {
        popover.showRelativeTo(QRectF(10, 10, 30, 30), &host.window, Edge::minY);
        settle();
        ASSERT_TRUE(popover.isVisible());
        QTest::keyClick(target, Qt::Key_A);
        EXPECT_TRUE(popover.isVisible()) << "other keys do not close it";
        QTest::keyClick(target, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(popover.isVisible());
    }
    EXPECT_EQ(closed.count(), 2);
}

TEST_F(PopoverTest, APressOutsideClosesItAndGoesNoFurtherAPressInsideIsTheContents) {
    Host host;
    auto* content = new QWidget;
    auto* inside = new QPushButton(QStringLiteral("Inside"), content);
    inside->setGeometry(10, 10, 100, 30);
    content->setFixedSize(160, 60);
    int insidePresses = 0;
    QObject::connect(inside, &QPushButton::pressed, [&] { ++insidePresses; });
    Popover popover(content);
    QSignalSpy closed(&popover, &Popover::closed);
    popover.showRelativeTo(QRectF(250, 200, 40, 40), &host.window, Edge::maxY);
    settle();

    pressAt(&popover, inside->mapToGlobal(inside->rect().center()));
    EXPECT_EQ(insidePresses, 1);
    EXPECT_TRUE(popover.isVisible());

    ASSERT_FALSE(popover.geometry().contains(host.buttonCentre()));
    pressAt(&popover, host.buttonCentre());
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(host.presses, 0) << "the closing press reached the widget behind";
}

// A popup of another kind (the tray's own, say) with a button, and a Popover opened from it.
struct Nested {
    Host host;
    QWidget outer{nullptr, Qt::Popup};
    QPushButton* outerButton;
    int outerPresses = 0;
    Popover inner{fixedContent({120, 50})};
    Nested(bool outerIsPopover) {
        if (outerIsPopover)
            outer.setAttribute(Qt::WA_NoMouseReplay);
        auto* layout = new QVBoxLayout(&outer);
        outerButton = new QPushButton(QStringLiteral("Tile"));
        outerButton->setFixedSize(60, 60);
        layout->addStretch();
        layout->addWidget(outerButton);
        QObject::connect(outerButton, &QPushButton::pressed, [this] { ++outerPresses; });
        outer.setGeometry(300, 300, 240, 200);
        outer.show();
        settleUi();
    }
    void openInner() {
        inner.showRelativeTo(outerButton->geometry(), &outer, Edge::maxY);
        settleUi();
    }
};

TEST_F(PopoverTest, OpenedFromAnotherPopupAPressInThatPopupClosesOnlyThisOne) {
    Nested n(false);
    n.openInner();
    ASSERT_TRUE(n.inner.isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), &n.inner);
    const QPoint inOuter = n.outer.mapToGlobal(QPoint(200, 20));
    ASSERT_FALSE(n.inner.geometry().contains(inOuter));

    pressAt(&n.inner, inOuter);
    EXPECT_FALSE(n.inner.isVisible());
    EXPECT_TRUE(n.outer.isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), &n.outer);

    // A press on the outer popup's button only closes the inner one; it never presses the button.
    n.openInner();
    pressAt(&n.inner, n.outerButton->mapToGlobal(n.outerButton->rect().center()));
    EXPECT_FALSE(n.inner.isVisible());
    EXPECT_TRUE(n.outer.isVisible());
    EXPECT_EQ(n.outerPresses, 0);

    // Esc closes the inner one only.
    n.openInner();
    QTest::keyClick(&n.inner, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(n.inner.isVisible());
    EXPECT_TRUE(n.outer.isVisible());
}

TEST_F(PopoverTest, APressOutsideBothIsHandedToTheOuterPopup) {
    for (bool outerIsPopover : {false, true}) {
        SCOPED_TRACE(outerIsPopover ? "outer keeps presses" : "outer replays presses");
        Nested n(outerIsPopover);
        n.openInner();
        ASSERT_FALSE(n.outer.geometry().contains(n.host.buttonCentre()));
        pressAt(&n.inner, n.host.buttonCentre());
        EXPECT_FALSE(n.inner.isVisible());
        EXPECT_FALSE(n.outer.isVisible()) << "the outer popup closes by its own rule";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        if (outerIsPopover) {
            EXPECT_EQ(n.host.presses, 0);
        }
    }
}

TEST_F(PopoverTest, Gallery) {
    const auto build = [] {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(14, 12, 14, 12);
        auto* title =
            new BrandLabel(QStringLiteral("Prompt 3 · 10:42"), systemFont(scaled(13), 600), textOnLight());
        auto* body =
            new BrandLabel(QStringLiteral("Led with breadth of approach: you asked for three options "
                                          "before picking one."),
                           systemFont(scaled(12)), textMuted());
        body->setWordWrap(true);
        body->setPreferredMaxLayoutWidth(220);
        column->addWidget(title);
        column->addWidget(body);
        auto popover = std::make_unique<Popover>(content);
        popover->resize(popover->sizeHint());
        return std::unique_ptr<QWidget>(std::move(popover));
    };
    saveGalleryVariants(build, QStringLiteral("design"), QStringLiteral("popover"));
}

} // namespace
