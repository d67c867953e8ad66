#include "MentorPanelTestSupport.h"

#include "core/Logger.h"
#include "mentor/MentorPanelPlacement.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorFailedView.h"
#include "ui/mentor/MentorLensChip.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/MentorNoTextView.h"
#include "ui/mentor/MentorRewriteView.h"

#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

namespace {

using EventType = GlobalInputMonitor::EventType;

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Records the presses of one key that reach a widget.
class KeyRecorder final : public QObject {
public:
    explicit KeyRecorder(int key) : key_(key) {}
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        presses += event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_;
        return false;
    }

private:
    int key_;
};

// The placement rules on their own, in screen coordinates (y up): where the top-left corner goes,
// how tall the panel gets and how it grows with its top edge kept.
TEST(MentorPanelPlacementTest, OriginsHeightsAndGrowth) {
    using namespace MentorPanelPlacement;
    const QRectF area(0, 0, 1440, 900);
    const struct {
        const char* name;
        std::optional<QRectF> anchor;
        double height;
        QRectF visible;
        QPointF topLeft;
    } origins[] = {
        {"below the anchor, right edges aligned", QRectF(600, 500, 400, 40), 280, area, {680, 500}},
        {"no anchor: top-right corner, 24 in", std::nullopt, 280, area, {1096, 876}},
        {"anchor near the left edge: 12 in", QRectF(0, 500, 100, 40), 280, area, {12, 500}},
        {"anchor near the bottom: the whole panel 12 up", QRectF(600, 50, 400, 40), 200, area, {680, 212}},
        {"anchor off the right and top", QRectF(1500, 2000, 400, 40), 280, area, {1108, 888}},
        {"area off the origin", QRectF(600, 500, 400, 40), 280, QRectF(100, 50, 1000, 600), {680, 500}},
        {"area too small: left and bottom win",
         QRectF(600, 500, 400, 40),
         280,
         QRectF(0, 0, 300, 200),
         {12, 292}},
    };
    for (const auto& c : origins) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeOrigin(c.anchor, width, c.height, c.visible), c.topLeft);
    }

    const struct {
        double fitting;
        QRectF visible;
        double height;
    } heights[] = {
        {120, area, 180},
        {180, area, 180},
        {400, area, 400},
        {2000, area, 820},
        {100, QRectF(0, 0, 400, 200), 120}, // the upper bound wins over the minimum
    };
    for (const auto& c : heights)
        EXPECT_EQ(fittedHeight(c.fitting, c.visible), c.height) << c.fitting;

    const struct {
        const char* name;
        QRectF frame;
        double height;
        QRectF grown;
    } growths[] = {
        {"top edge kept", QRectF(680, 320, 320, 180), 400, QRectF(680, 100, 320, 400)},
        {"bottom held 12 up", QRectF(680, 100, 320, 180), 400, QRectF(680, 12, 320, 400)},
        {"top held 12 down, over the bottom margin", QRectF(680, 100, 320, 180), 890,
         QRectF(680, -2, 320, 890)},
        {"shrinking keeps the top", QRectF(680, 100, 320, 400), 180, QRectF(680, 320, 320, 180)},
    };
    for (const auto& c : growths) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resizedPreservingTop(c.frame, c.height, area), c.grown);
    }

    EXPECT_EQ(originLogLine(QRectF(600, 500, 400, 40), {680, 500}),
              QStringLiteral("MentorPanel: anchor=(600, 500, 400, 40) \u2192 top-left=(680, 500)"));
    EXPECT_EQ(originLogLine(std::nullopt, {1096.5, 876}),
              QStringLiteral("MentorPanel: anchor=nil \u2192 top-left=(1096.5, 876)"));
    EXPECT_EQ(visibleArea(nullptr), QRectF(0, 0, 1440, 900));
    EXPECT_EQ(visibleArea(std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{}).get()),
              QRectF(0, 0, 1440, 900));
}

// The panel places its window where the rules say, in Qt's coordinates (y down from the primary
// screen's top), logs the origin and fits its height to the state shown.
TEST_F(MentorPanelTest, ShowPlacesLogsAndFitsTheWindow) {
    QFile::remove(Logger::fileURL());
    const struct {
        const char* name;
        State state;
        std::optional<QRectF> anchor;
        std::vector<ScreenInfo> screens;
        QRectF frame; // y up
        QRect window; // y down
        const char* logged;
    } cases[] = {
        {"a short notice is 180 high, below the anchor",
         State::noText(),
         QRectF(600, 500, 400, 40),
         {{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1}},
         QRectF(680, 320, 320, 180),
         QRect(680, 400, 320, 180),
         "anchor=(600, 500, 400, 40) \u2192 top-left=(680, 500)"},
        {"no anchor",
         State::noText(),
         std::nullopt,
         {{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1}},
         QRectF(1096, 696, 320, 180),
         QRect(1096, 24, 320, 180),
         "anchor=nil \u2192 top-left=(1096, 876)"},
        {"no screen: the fallback area",
         State::noText(),
         std::nullopt,
         {},
         QRectF(1096, 696, 320, 180),
         QRect(1096, 24, 320, 180),
         "anchor=nil \u2192 top-left=(1096, 876)"},
        {"a 50,000-character reason is held to the area less 80",
         State::failed(QStringLiteral("word ").repeated(10'000)),
         std::nullopt,
         {{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1}},
         QRectF(1096, 56, 320, 820),
         QRect(1096, 24, 320, 820),
         "anchor=nil \u2192 top-left=(1096, 876)"},
        {"a visible area below a top panel",
         State::noText(),
         QRectF(600, 500, 400, 40),
         {{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 870), 1}},
         QRectF(680, 320, 320, 180),
         QRect(680, 400, 320, 180),
         "anchor=(600, 500, 400, 40) \u2192 top-left=(680, 500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens = std::make_shared<FixedScreenGeometry>(c.screens);
        make().show(c.state, c.anchor);
        settle();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->frame(), c.frame);
        EXPECT_EQ(panel->window()->geometry(), c.window);
        EXPECT_TRUE(logText().contains(QStringLiteral("MentorPanel: ") + QString::fromUtf8(c.logged)));
    }

    // A taller state keeps the top edge where it was shown.
    screens = screen(QRectF(0, 0, 1440, 900));
    make().show(State::noText(), QRectF(600, 500, 400, 40));
    panel->update(rewrite());
    settle();
    const QRectF grown = panel->frame();
    EXPECT_GT(grown.height(), 180);
    EXPECT_EQ(grown.y() + grown.height(), 500);
    EXPECT_EQ(panel->window()->width(), 320);
}

// Esc and Ctrl+W in the panel close it once and never reach the text; other chords, plain keys and
// keys in our other windows pass. Clicks outside close it, clicks inside do not; hide() never
// reports a dismissal.
TEST_F(MentorPanelTest, DismissGestures) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } keys[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier, true},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, true},
        {"Ctrl+Shift+W", Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+W", Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, false},
        {"w", Qt::Key_W, Qt::NoModifier, false},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.name);
        dismissals = 0;
        make().show(rewrite(), QRectF(600, 500, 400, 40));
        settle();
        auto* view = qobject_cast<MentorRewriteView*>(panel->current());
        ASSERT_NE(view, nullptr);
        KeyRecorder recorder(c.key);
        view->rewriteTextView()->installEventFilter(&recorder);
        QTest::keyClick(view->rewriteTextView(), c.key, c.modifiers);
        EXPECT_EQ(dismissals, c.closes ? 1 : 0);
        EXPECT_EQ(panel->isVisible(), !c.closes);
        EXPECT_EQ(recorder.presses, c.closes ? 0 : 1);
        view->rewriteTextView()->removeEventFilter(&recorder);
    }

    // Keys of another window of ours are that window's.
    dismissals = 0;
    make().show(rewrite(), QRectF(600, 500, 400, 40));
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.show();
    settle();
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(dismissals, 0);

    // The frame is (680, 320)-(1000, 500) in screen coordinates.
    const struct {
        const char* name;
        QPointF at;
        EventType type;
        bool closes;
    } clicks[] = {
        {"inside", {840, 410}, EventType::LeftMouseDown, false},
        {"on the edge", {680, 320}, EventType::LeftMouseDown, false},
        {"left click outside", {100, 100}, EventType::LeftMouseDown, true},
        {"right click outside", {1001, 410}, EventType::RightMouseDown, true},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        dismissals = 0;
        make().show(rewrite(), QRectF(600, 500, 400, 40));
        click(c.at, c.type);
        EXPECT_EQ(dismissals, c.closes ? 1 : 0);
        EXPECT_EQ(panel->isVisible(), !c.closes);
        click({10, 10}); // closes the one still open; a closed panel watches nothing
        EXPECT_EQ(dismissals, 1);
    }

    dismissals = 0;
    make().show(rewrite(), QRectF(600, 500, 400, 40));
    panel->hide();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->dismissMonitorsInstalled());
    EXPECT_TRUE(monitor.monitors.empty());
    panel->dismiss();
    EXPECT_EQ(dismissals, 1);

    // Without an input monitor the panel still opens; Esc still closes it.
    monitor.available = false;
    dismissals = 0;
    make().show(rewrite(), std::nullopt);
    click({10, 10});
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(qobject_cast<MentorRewriteView*>(panel->current())->rewriteTextView(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
}

// The notices close themselves after their delays unless another state came first; hide, dismiss
// and naming the lens keep the state's epoch.
TEST_F(MentorPanelTest, TimedClosesFollowTheStateEpoch) {
    make().show(State::failed(QStringLiteral("Try again.")), std::nullopt);
    clock->advance(3.49);
    EXPECT_TRUE(panel->isVisible());
    clock->advance(0.01);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(dismissals, 1);

    dismissals = 0;
    make().show(State::noText(), std::nullopt);
    clock->advance(2.49);
    EXPECT_EQ(dismissals, 0);
    clock->advance(0.01);
    EXPECT_EQ(dismissals, 1);

    // A failure replaced by a loading state within its 3.5 s stays open.
    dismissals = 0;
    make().show(State::failed(QStringLiteral("Try again.")), std::nullopt);
    clock->advance(2);
    panel->update(State::loading());
    clock->advance(5);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(dismissals, 0);

    // Naming the lens changes a loading view in place; on a rewrite it changes nothing.
    const quint64 epoch = panel->stateEpoch();
    QWidget* loading = panel->current();
    panel->updateLoadingMeasure(QStringLiteral("quantitative"));
    EXPECT_EQ(panel->current(), loading);
    EXPECT_EQ(panel->stateEpoch(), epoch);
    EXPECT_EQ(qobject_cast<MentorLoadingView*>(loading)->lensLabel()->text(), "Quantitative reasoning");
    panel->update(rewrite());
    QWidget* shown = panel->current();
    const QRectF frame = panel->frame();
    panel->updateLoadingMeasure(QStringLiteral("quantitative"));
    EXPECT_EQ(panel->current(), shown);
    EXPECT_EQ(panel->frame(), frame);
    EXPECT_EQ(panel->stateEpoch(), epoch + 1);
    panel->hide();
    panel->dismiss();
    EXPECT_EQ(panel->stateEpoch(), epoch + 1);

    // Each state is built afresh; the one it replaces goes.
    QPointer<QWidget> old = panel->current();
    panel->update(rewrite(QStringLiteral("quantitative")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

// The panel never takes the focus by itself; a press in the rewrite text takes the keyboard, and
// closing gives it back to the AI app's window, unless a click outside closed it.
TEST_F(MentorPanelTest, KeyboardIsTakenByAPressInTheTextAndHandedBack) {
    make().show(rewrite(), QRectF(600, 500, 400, 40));
    settle();
    MentorWindow* window = panel->window();
    const Qt::WindowFlags flags = window->windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus, Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->testAttribute(Qt::WA_AlwaysShowToolTips));
    EXPECT_FALSE(panel->holdsKeyboard());

    auto pressInText = [this] {
        auto* view = qobject_cast<MentorRewriteView*>(panel->current());
        QTest::mousePress(view->rewriteTextView()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(view->rewriteTextView()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        settle();
    };
    pressInText();
    EXPECT_TRUE(panel->holdsKeyboard());
    EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QTest::keyClick(qobject_cast<MentorRewriteView*>(panel->current())->rewriteTextView(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(workspace->activatedWindows(), std::vector<std::uint32_t>{appWindow});

    // A click outside moved the focus where the user wanted it: nothing is handed back.
    panel->show(rewrite(), QRectF(600, 500, 400, 40));
    settle();
    pressInText();
    click({100, 100});
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(workspace->activatedWindows().size(), 1u);

    // Hidden for an accepted rewrite, the keyboard goes back before the write-back.
    panel->show(rewrite(), QRectF(600, 500, 400, 40));
    settle();
    pressInText();
    panel->hide();
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(workspace->activatedWindows(), (std::vector<std::uint32_t>{appWindow, appWindow}));

    // A double click (a quick second press) takes it too.
    panel->show(rewrite(), QRectF(600, 500, 400, 40));
    settle();
    QWidget* viewport = qobject_cast<MentorRewriteView*>(panel->current())->rewriteTextView()->viewport();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(10, 10),
                            viewport->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(viewport, &doubleClick);
    EXPECT_TRUE(panel->holdsKeyboard());
    panel->dismiss();
    EXPECT_EQ(workspace->activatedWindows().size(), 3u);

    // Without a press nothing was taken, so nothing goes back.
    panel->show(rewrite(), QRectF(600, 500, 400, 40));
    panel->dismiss();
    EXPECT_EQ(workspace->activatedWindows().size(), 3u);
}

// With a compositor the corners are smooth; without one the window is cut to its rounded shape.
// Asked at every show.
TEST_F(MentorPanelTest, CornersFollowTheCompositorAtEachShow) {
    make();
    for (bool compositor : {false, true, false}) {
        SCOPED_TRACE(compositor);
        windowing->compositor = compositor;
        panel->show(State::noText(), std::nullopt);
        settle();
        MentorWindow* window = panel->window();
        EXPECT_EQ(window->isCompositing(), compositor);
        EXPECT_EQ(window->mask().isEmpty(), compositor);
        const QImage picture = grabImage(window);
        // The very corner: transparent with a compositor, outside the cut shape without one.
        if (compositor)
            EXPECT_EQ(pixel(picture, 0, 0).alpha(), 0);
        else
            EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(window->mask().isEmpty() || window->mask().contains(QPoint(160, 90)));
        EXPECT_COLOR_NEAR(pixel(picture, 160, 170), lightOf(QuorrinBrand::surface()));
        panel->hide();
    }
}

// On Wayland it is an ordinary frameless window that takes the focus to hear Esc; losing the focus
// stands in for the click outside.
TEST_F(MentorPanelTest, WaylandPanelClosesWhenItLosesTheFocus) {
    make(true).show(rewrite(), std::nullopt);
    settle();
    const Qt::WindowFlags flags = panel->window()->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->window()));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(workspace->activatedWindows().empty());

    make(true).show(rewrite(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->window()));
    QTest::keyClick(qobject_cast<MentorRewriteView*>(panel->current())->rewriteTextView(), Qt::Key_W,
                    Qt::ControlModifier);
    EXPECT_EQ(dismissals, 2);
}

// The views' actions lead to the panel's callbacks with the shown state's measure; a released panel
// calls nothing, whatever was still waiting.
TEST_F(MentorPanelTest, ActionsReachTheCallbacksAndAReleasedPanelFiresNothing) {
    make().show(rewrite(QStringLiteral("task_management")), std::nullopt);
    auto* view = qobject_cast<MentorRewriteView*>(panel->current());
    view->chips().at(0)->onTap(QStringLiteral("information_management"));
    EXPECT_EQ(switches, QStringList{"task_management→information_management"});
    view->acceptTapped();
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].measure, "task_management");
    EXPECT_FALSE(accepted[0].edited);
    view->dismissTapped();
    EXPECT_EQ(dismissals, 1);

    dismissals = 0;
    make().show(State::failed(QStringLiteral("Try again.")), std::nullopt);
    panel.reset();
    EXPECT_TRUE(monitor.monitors.empty());
    clock->advance(10);
    click({10, 10});
    EXPECT_EQ(dismissals, 0);
}

} // namespace
