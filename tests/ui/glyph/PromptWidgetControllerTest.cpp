// The prompt widget controller offscreen: a clock that moves only when told, a scripted mouse
// monitor, in-memory preferences, fixed screens, a windowing double and recorded analytics.
#include "support/Eventually.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphIntroState.h"
#include "ui/glyph/GlyphMarkView.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/HintRootView.h"
#include "ui/glyph/PromptWidgetController.h"

#include "core/Analytics.h"
#include "core/Config.h"
#include "core/DayKeys.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "core/NextDraftNudge.h"
#include "telemetry/Funnel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QFile>
#include <QTimeZone>

#include <functional>

namespace {

using State = PromptWidgetController::State;
using Type = GlobalInputMonitor::EventType;

const QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);
const QRectF screenFrame(0, 0, 1440, 900);
const QRectF screenVisible(0, 0, 1440, 875);

FocusedPromptField composer(const QString& bundle = QStringLiteral("com.openai.chat"),
                            QRectF frame = QRectF(400, 100, 600, 80)) {
    FocusedPromptField f;
    f.bundleID = bundle;
    f.frame = frame;
    return f;
}

class PromptWidgetControllerTest : public UiTest {
public: // the table's scripts drive the fixture
    void SetUp() override {
        UiTest::SetUp();
        previousFunnel = Funnel::setEnvironment({&defaults, &analytics});
        analytics.configureIfConsented();
        screens = std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{
            {screenFrame, screenVisible, 1}, {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1050), 1}});
        make();
    }
    void TearDown() override {
        controller.reset();
        Funnel::setEnvironment(previousFunnel);
        UserDefaults::standard().remove(QStringLiteral("mentorHotkey.keyCode"));
        UserDefaults::standard().remove(QStringLiteral("mentorHotkey.modifierFlags"));
        UiTest::TearDown();
    }

    void make() {
        controller.reset();
        PromptWidgetController::Environment env;
        env.clock = clock;
        env.defaults = &defaults;
        env.analytics = &analytics;
        env.inputMonitor = &monitor;
        env.screens = screens;
        env.windowing = windowing;
        env.config = &config;
        env.mouseLocation = [this] { return mouse; };
        controller = std::make_unique<PromptWidgetController>(env);
        controller->onFrameRefreshRequested = [this] { ++refreshes; };
        controller->onImprovePrompt = [this] { ++improves; };
        controller->onOpenWall = [this] { ++walls; };
    }

    PromptWidgetController& c() { return *controller; }
    GlyphPanel& panel() { return controller->panel(); }
    void press(Type type, QPointF at) {
        mouse = at;
        GlobalInputMonitor::Event event;
        event.type = type;
        event.location = at;
        monitor.inject(event);
    }
    void advance(double seconds) { clock->advance(seconds); }
    QString log() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList events() {
        analytics.waitUntilIdle();
        QStringList names;
        for (const auto& call : analyticsClient->captures())
            names << call.name;
        return names;
    }
    QVariantMap propertiesOf(const QString& event) {
        analytics.waitUntilIdle();
        for (const auto& call : analyticsClient->captures())
            if (call.name == event)
                return call.properties;
        return {};
    }
    void setUserHidden(bool hidden) {
        defaults.set(PromptWidgetController::userHiddenKey, hidden);
        NotificationCenter::shared().post(PromptWidgetController::preferenceChangedNotification);
    }
    // A weak prompt of `lens` recorded now, its measure already introduced.
    void pendingNudge(const QString& lens, bool introduced = true) {
        QMap<QString, int> scores{{"information_management", 2},
                                  {"task_management", 2},
                                  {"breadth_of_approach", 2},
                                  {"quantitative", 2}};
        scores[lens] = 1;
        NextDraftNudge::recordScore(scores, double(clock->now().toSecsSinceEpoch()), defaults);
        if (introduced)
            GlyphIntroState::markIntroduced(lens, defaults);
    }
    QPointF glyphCentre() { return panel().frame().center(); }

    TempRoot root;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    UserDefaults defaults;
    Config config{Config::Values::compiledDefaults()};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    Funnel::Environment previousFunnel;
    FakeGlobalInputMonitor monitor;
    std::shared_ptr<FixedScreenGeometry> screens;
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    QPointF mouse{5, 5};
    int refreshes = 0, improves = 0, walls = 0;
    std::unique_ptr<PromptWidgetController> controller;
};

TEST_F(PromptWidgetControllerTest, TheGlyphDocksAboveTheComposerInAWindowThatNeverTakesTheKeyboard) {
    EXPECT_EQ(c().state(), State::hidden);
    EXPECT_FALSE(panel().isOrderedIn());
    EXPECT_TRUE(c().hasMouseMonitor());

    c().update(composer());
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_TRUE(panel().isOrderedIn());
    EXPECT_EQ(panel().alphaValue(), 1) << "no compositor: no fade";
    // 8 above the composer's top edge (180), flush with its right edge (1000).
    EXPECT_EQ(panel().frame(), QRectF(970, 188, 30, 30));
    // Qt's coordinates flip about the primary screen's 900.
    EXPECT_EQ(panel().contentGeometry(), QRect(970, 900 - 218, 30, 30));
    EXPECT_EQ(panel().geometry(), panel().contentGeometry()) << "no margin without a compositor";
    EXPECT_TRUE(panel().hasShadow());

    const Qt::WindowFlags flags = panel().windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus, Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(flag)) << std::hex << int(flag);
    EXPECT_TRUE(panel().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel().testAttribute(Qt::WA_AlwaysShowToolTips));
    EXPECT_EQ(panel().focusPolicy(), Qt::NoFocus);

    // The docked look: a surface disc with the mark in the primary colour.
    HintRootView* root = c().glyphRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(Layer::of(root)->cornerRadius(), 15);
    EXPECT_EQ(Layer::of(root)->backgroundColor(), QuorrinBrand::surface().light);
    EXPECT_EQ(Layer::of(root)->borderWidth(), 0) << "a border colour but no line";
    ASSERT_TRUE(c().glyphMark());
    EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::primary());
    EXPECT_EQ(c().glyphMark()->markRect().size(), QSizeF(17, 17));
    EXPECT_EQ(c().glyphMark()->markRect().center(), QPointF(15, 15));
    // The disc's shape cuts the window: the corners are not part of it.
    EXPECT_TRUE(panel().mask().contains(QPoint(15, 15)));
    EXPECT_FALSE(panel().mask().contains(QPoint(1, 1)));
}

TEST_F(PromptWidgetControllerTest, TooltipAndSpokenNameNameTheStoredMentorChord) {
    c().update(composer());
    EXPECT_EQ(c().glyphRoot()->toolTip(), QStringLiteral("Strengthen this prompt (Ctrl+Shift+M)"));
    EXPECT_EQ(c().glyphRoot()->accessibleName(), QStringLiteral("Strengthen this prompt"));

    // A chord of the user's own: Option-Command-K.
    UserDefaults::standard().set(QStringLiteral("mentorHotkey.keyCode"), 40);
    UserDefaults::standard().set(QStringLiteral("mentorHotkey.modifierFlags"),
                                 int(HotkeyManager::carbonCommand | HotkeyManager::carbonOption));
    c().update(std::nullopt);
    advance(0.3);
    c().update(composer());
    const QString chord =
        HotkeyManager::displayString(40, HotkeyManager::carbonCommand | HotkeyManager::carbonOption);
    EXPECT_EQ(chord, QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(c().glyphRoot()->toolTip(), QStringLiteral("Strengthen this prompt (") + chord + u')');
    EXPECT_FALSE(c().glyphRoot()->toolTip().contains(QChar(0x2318)));
}

TEST_F(PromptWidgetControllerTest, BesideTheButtonForStandaloneAppsWithoutShadowAndWithTheHoverDisc) {
    FocusedPromptField f = composer(QStringLiteral("com.anthropic.claudefordesktop"));
    f.trailingAction = QRectF(950, 110, 30, 30); // centred at y 125
    f.usesStandaloneGlyph = true;
    f.standaloneGlyphGap = 6;
    c().update(f);
    EXPECT_EQ(panel().frame(), QRectF(1006, 110, 30, 30));
    EXPECT_FALSE(panel().hasShadow());
    EXPECT_TRUE(c().isStandaloneGlyph());
    EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::gray500());
    EXPECT_EQ(Layer::of(c().glyphRoot())->backgroundColor()->alpha(), 3) << "black at 1 %";

    mouse = glyphCentre();
    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(c().glyphRoot(), &enter);
    EXPECT_TRUE(c().isHovering());
    EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::dark());
    EXPECT_EQ(Layer::of(c().glyphRoot())->backgroundColor(), QuorrinBrand::primarySoft().light);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(c().glyphRoot(), &leave);
    EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::gray500());

    // The same app's composer without a button: docked, the shadow back, the docked look.
    FocusedPromptField docked = f;
    docked.trailingAction.reset();
    docked.usesStandaloneGlyph = false;
    c().update(docked);
    EXPECT_EQ(panel().frame(), QRectF(970, 188, 30, 30));
    EXPECT_TRUE(panel().hasShadow());
    EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::primary());
}

TEST_F(PromptWidgetControllerTest, TheComposersScreenGivesTheVisibleFrame) {
    const struct {
        const char* name;
        QRectF frame;
        QRectF expected;
    } cases[] = {
        {"top-right of the primary: clamped 8 inside its visible frame",
         {1100, 800, 340, 100},
         {1402, 837, 30, 30}},
        {"on the second screen", {2000, 300, 400, 80}, {2370, 388, 30, 30}},
        {"the right edge on the screens' border still belongs to the left one",
         {1040, 100, 400, 80},
         {1402, 188, 30, 30}},
        {"off every screen: the one it meets, else the main one", {-900, -900, 100, 40}, {8, 8, 30, 30}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        c().update(composer(QStringLiteral("com.openai.chat"), cs.frame));
        EXPECT_EQ(panel().frame(), cs.expected);
    }
    // No screen at all: the composer's frame is the visible area.
    screens = std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{});
    make();
    c().update(composer(QStringLiteral("com.openai.chat"), {100, 100, 400, 80}));
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_EQ(panel().frame(), QRectF(462, 142, 30, 30)) << "kept 8 inside the composer's own frame";
}

TEST_F(PromptWidgetControllerTest, AnUnchangedFrameSendsNothingAndADriftedSizeIsRepaired) {
    c().update(composer());
    const int sends = panel().geometrySends(), raises = panel().raises();
    c().update(composer());
    c().update(composer(QStringLiteral("com.openai.chat"), QRectF(400.2, 100.1, 600, 80)));
    EXPECT_EQ(panel().geometrySends(), sends) << "the same pixels: nothing sent";
    EXPECT_EQ(panel().raises(), raises);

    c().update(composer(QStringLiteral("com.openai.chat"), QRectF(420, 100, 600, 80)));
    EXPECT_EQ(panel().geometrySends(), sends + 1);
    EXPECT_EQ(panel().frame(), QRectF(990, 188, 30, 30));

    // Something resized the panel behind the controller's back: the next placement repairs it.
    panel().setContentSize(QSizeF(31, 29.5));
    c().update(composer(QStringLiteral("com.openai.chat"), QRectF(440, 100, 600, 80)));
    EXPECT_EQ(panel().frame(), QRectF(1010, 188, 30, 30));
    EXPECT_TRUE(log().contains(
        QStringLiteral("glyph: panel size drift (31.0, 29.5) at state glyph — repairing to (30.0, 30.0)")))
        << log().toStdString();
}

TEST_F(PromptWidgetControllerTest, EdgeCasesOfFollowingHidingHoveringAndDragging) {
    const FocusedPromptField field = composer();
    const QPointF outside(200, 500);
    const struct {
        const char* name;
        std::function<void(PromptWidgetControllerTest&)> script;
    } cases[] = {
        {"focus leaves and returns within 0.25 s: the glyph never hides",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             const int sends = t.panel().geometrySends();
             t.c().update(std::nullopt);
             t.advance(0.2);
             EXPECT_EQ(t.c().state(), State::glyph);
             t.c().update(field);
             t.advance(1);
             EXPECT_EQ(t.c().state(), State::glyph);
             EXPECT_TRUE(t.panel().isOrderedIn());
             EXPECT_EQ(t.panel().geometrySends(), sends);
             // Gone for 0.25 s: hidden.
             t.c().update(std::nullopt);
             t.advance(0.25);
             EXPECT_EQ(t.c().state(), State::hidden);
             EXPECT_FALSE(t.panel().isOrderedIn());
             EXPECT_FALSE(t.panel().isVisible());
         }},
        {"the user hides the glyph: a composer update hides it at once; showing it again brings it back",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.defaults.set(PromptWidgetController::userHiddenKey, true);
             t.c().update(composer(field.bundleID, QRectF(420, 100, 600, 80)));
             EXPECT_EQ(t.c().state(), State::hidden);
             EXPECT_FALSE(t.panel().isOrderedIn());
             t.c().update(field);
             EXPECT_EQ(t.c().state(), State::hidden) << "stays hidden while the preference says so";
             t.setUserHidden(false);
             EXPECT_EQ(t.c().state(), State::glyph);
             EXPECT_TRUE(t.panel().isOrderedIn());
             t.setUserHidden(true);
             EXPECT_EQ(t.c().state(), State::hidden) << "the notice hides it at once";
         }},
        {"a hover that leaves before 0.35 s opens nothing; one that stays opens the card",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.mouse = t.glyphCentre();
             QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(t.c().glyphRoot(), &enter);
             t.advance(0.3);
             QCoreApplication::sendEvent(t.c().glyphRoot(), &leave);
             t.advance(1);
             EXPECT_EQ(t.c().state(), State::glyph);
             QCoreApplication::sendEvent(t.c().glyphRoot(), &enter);
             t.advance(0.35);
             EXPECT_EQ(t.c().state(), State::card);
             // A plain card 200 wide at its fitting height above the glyph, right edges aligned.
             const double height = t.c().currentCardHeight();
             EXPECT_GE(height, PromptWidgetController::minimumCardHeight);
             EXPECT_LE(height, PromptWidgetController::maximumCardHeight);
             EXPECT_EQ(t.panel().frame(), QRectF(800, 188, 200, height));
         }},
        {"a hover whose pointer has left by the time the intent fires opens nothing",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.mouse = t.glyphCentre();
             QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
             QCoreApplication::sendEvent(t.c().glyphRoot(), &enter);
             t.mouse = QPointF(10, 10);
             t.advance(0.35);
             EXPECT_EQ(t.c().state(), State::glyph);
         }},
        {"a click opens the card; the pointer leaving closes it",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             QPointer<HintRootView> glyph = t.c().glyphRoot();
             QMouseEvent click(QEvent::MouseButtonPress, QPointF(15, 15), QPointF(15, 15), QPointF(15, 15),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(glyph, &click);
             EXPECT_EQ(t.c().state(), State::card);
             EXPECT_TRUE(glyph) << "the clicked view goes later, not under its own click";
             // Qt tells the replaced view the pointer left it; the pointer did not move.
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(glyph, &leave);
             EXPECT_EQ(t.c().state(), State::card);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_FALSE(glyph);
             t.c().closeTapped();
             EXPECT_EQ(t.c().state(), State::glyph);
             EXPECT_EQ(t.panel().frame(), QRectF(970, 188, 30, 30));
         }},
        {"a press outside composer and panel moving 4 points hides the glyph until release",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.press(Type::LeftMouseDown, outside);
             t.press(Type::LeftMouseDragged, outside + QPointF(3.9, 0));
             EXPECT_EQ(t.panel().alphaValue(), 1);
             t.press(Type::LeftMouseDragged, outside + QPointF(0, 4));
             EXPECT_TRUE(t.c().dragTracker().suspended);
             EXPECT_EQ(t.panel().alphaValue(), 0);
             EXPECT_TRUE(t.panel().isOrderedIn()) << "hidden by its alpha only";
             t.press(Type::LeftMouseUp, outside + QPointF(0, 40));
             EXPECT_EQ(t.refreshes, 1) << "a fresh frame is asked for";
             EXPECT_EQ(t.panel().alphaValue(), 0);
             t.advance(0.15);
             EXPECT_EQ(t.panel().alphaValue(), 1);
         }},
        {"after a drag the refreshed composer shows the glyph at once, at its new place",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.press(Type::LeftMouseDown, outside);
             t.press(Type::LeftMouseDragged, outside + QPointF(10, 0));
             t.press(Type::LeftMouseUp, outside + QPointF(10, 0));
             t.c().update(composer(field.bundleID, QRectF(300, 100, 600, 80)));
             EXPECT_EQ(t.panel().alphaValue(), 1);
             EXPECT_EQ(t.panel().frame(), QRectF(870, 188, 30, 30));
             t.advance(0.2);
             EXPECT_EQ(t.panel().alphaValue(), 1);
         }},
        {"a press inside the composer never suspends, however far it drags",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.press(Type::LeftMouseDown, QPointF(500, 120));
             t.press(Type::LeftMouseDragged, QPointF(1300, 700));
             EXPECT_FALSE(t.c().dragTracker().suspended);
             EXPECT_EQ(t.panel().alphaValue(), 1);
             t.press(Type::LeftMouseDown, t.glyphCentre());
             t.press(Type::LeftMouseDragged, t.glyphCentre() + QPointF(40, 40));
             EXPECT_EQ(t.panel().alphaValue(), 1) << "nor one on the glyph";
         }},
        {"presses while hidden change nothing",
         [&](PromptWidgetControllerTest& t) {
             t.press(Type::LeftMouseDown, outside);
             t.press(Type::LeftMouseDragged, outside + QPointF(30, 0));
             EXPECT_FALSE(t.c().dragTracker().suspended);
             EXPECT_FALSE(t.c().dragTracker().pressLocation);
         }},
        {"hiding resets the gesture and the hover",
         [&](PromptWidgetControllerTest& t) {
             t.c().update(field);
             t.press(Type::LeftMouseDown, outside);
             t.press(Type::LeftMouseDragged, outside + QPointF(30, 0));
             t.c().hideNow();
             EXPECT_FALSE(t.c().dragTracker().suspended);
             EXPECT_FALSE(t.c().dragTracker().pressLocation);
             EXPECT_FALSE(t.c().isHovering());
             t.c().update(field);
             EXPECT_EQ(t.panel().alphaValue(), 1);
         }},
        {"a new draft in another app does nothing",
         [&](PromptWidgetControllerTest& t) {
             t.pendingNudge("task_management");
             t.c().update(field);
             t.c().draftStarted(QStringLiteral("com.other.app"));
             EXPECT_EQ(t.c().state(), State::glyph);
             EXPECT_FALSE(t.c().nudgeLens());
         }},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        defaults.removePersistentDomain();
        mouse = QPointF(5, 5);
        refreshes = 0;
        make();
        cs.script(*this);
    }
}

// A mouse up while no composer is followed used to be dropped: the drag never ended and the glyph
// stayed invisible when the composer came back within the grace.
TEST_F(PromptWidgetControllerTest, AReleaseWhileTheComposerIsBrieflyGoneStillEndsTheDrag) {
    c().update(composer());
    press(Type::LeftMouseDown, {200, 500});
    press(Type::LeftMouseDragged, {200, 520});
    ASSERT_EQ(panel().alphaValue(), 0);
    c().update(std::nullopt); // the app republishes its composer while the user drags
    press(Type::LeftMouseUp, {200, 520});
    EXPECT_FALSE(c().dragTracker().suspended);
    EXPECT_EQ(refreshes, 1);
    advance(0.1);
    c().update(composer()); // back within 0.25 s
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_EQ(panel().alphaValue(), 1);
    advance(1);
    EXPECT_EQ(panel().alphaValue(), 1);
    EXPECT_EQ(c().state(), State::glyph);
}

TEST_F(PromptWidgetControllerTest, TheNextDraftNudgeIsShownHeldOrDismissedForAWeek) {
    // Shown: a weak prompt's measure, already introduced, on the next draft in the followed app.
    pendingNudge("task_management");
    c().update(composer());
    c().draftStarted(QStringLiteral("com.openai.chat"));
    EXPECT_EQ(c().nudgeLens(), QStringLiteral("task_management"));
    EXPECT_EQ(c().state(), State::card);
    EXPECT_TRUE(log().contains(QStringLiteral("glyph: next-draft nudge shown (task_management)")));
    EXPECT_TRUE(events().contains(QStringLiteral("next_draft_nudge_shown")));
    EXPECT_EQ(propertiesOf(QStringLiteral("next_draft_nudge_shown")).value("lens"),
              QStringLiteral("task_management"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("nextDraftNudge.shownDay")),
              Analyzer::todayISODate(start, QTimeZone::systemTimeZone()));
    EXPECT_FALSE(defaults.contains(QStringLiteral("nextDraftNudge.pendingLens")));

    // Dismissed: a week from now, the lens dropped, back to the glyph.
    advance(12);
    c().nudgeCloseTapped();
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_FALSE(c().nudgeLens());
    EXPECT_TRUE(log().contains(QStringLiteral("glyph: next-draft nudge dismissed for a week")));
    EXPECT_DOUBLE_EQ(*defaults.optionalDouble(QStringLiteral("nextDraftNudge.dismissedUntil")),
                     double(start.toSecsSinceEpoch()) + 12 + 604800);

    // Held: a measure never introduced is only logged.
    defaults.removePersistentDomain();
    pendingNudge("quantitative", false);
    c().draftStarted(QStringLiteral("com.openai.chat"));
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_FALSE(c().nudgeLens());
    EXPECT_TRUE(
        log().contains(QStringLiteral("glyph: next-draft nudge held (quantitative not introduced yet)")));
    EXPECT_TRUE(defaults.contains(QStringLiteral("nextDraftNudge.pendingLens"))) << "still pending";

    // Nothing while the glyph is hidden, and a cleared draft forgets a deferred nudge.
    c().setNudgeDeferred(true);
    c().hideNow();
    EXPECT_FALSE(c().nudgeDeferred());
    GlyphIntroState::markIntroduced("quantitative", defaults);
    c().draftStarted(QStringLiteral("com.openai.chat"));
    EXPECT_FALSE(c().nudgeLens());
}

TEST_F(PromptWidgetControllerTest, ImproveAndWallActionsLogReportAndCallTheShell) {
    c().update(composer());
    c().invoke(QStringLiteral("next_draft_nudge"));
    EXPECT_EQ(improves, 1);
    EXPECT_TRUE(log().contains(QStringLiteral("rewrite hint: invoked (next_draft_nudge)")));
    EXPECT_EQ(propertiesOf(QStringLiteral("rewrite_hint_invoked")).value("source"),
              QStringLiteral("next_draft_nudge"));
    c().openWall();
    EXPECT_EQ(walls, 1);
    EXPECT_TRUE(log().contains(QStringLiteral("glyph: open wall from card")));
    const QVariantMap wall = propertiesOf(QStringLiteral("glyph_wall_opened"));
    EXPECT_EQ(wall.value("source"), QStringLiteral("unified_card"));
    EXPECT_EQ(wall.value("is_win"), false);
    EXPECT_FALSE(wall.contains("measure"));
    // Without the shell's callbacks nothing is called.
    c().onImprovePrompt = {};
    c().onOpenWall = {};
    c().invoke(QStringLiteral("unified_card"));
    c().openWall();
    EXPECT_EQ(improves, 1);
    EXPECT_EQ(walls, 1);
}

TEST_F(PromptWidgetControllerTest, TimersAndCallbacksAfterReleaseDoNothing) {
    c().update(composer());
    mouse = glyphCentre();
    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(c().glyphRoot(), &enter);
    press(Type::LeftMouseDown, {200, 500});
    press(Type::LeftMouseDragged, {200, 520});
    press(Type::LeftMouseUp, {200, 520});
    c().update(std::nullopt); // a hide timer too
    controller.reset();
    EXPECT_EQ(clock->armedCount(), 0u) << "every timer cancelled";
    EXPECT_TRUE(monitor.monitors.empty()) << "the monitor removed";
    press(Type::LeftMouseDown, {200, 500});
    setUserHidden(false);
    advance(5);
}

TEST_F(PromptWidgetControllerTest, ACompositorComingAndGoingRebuildsTheWindowAndKeepsItsState) {
    c().update(composer());
    ASSERT_FALSE(panel().compositing());
    windowing->setCompositorActive(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel().compositing());
    EXPECT_EQ(panel().rebuilds(), 1);
    EXPECT_TRUE(panel().testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel().isOrderedIn());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().frame(), QRectF(970, 188, 30, 30));
    // The window grows by the shadow's margin; the content stays where it was.
    EXPECT_EQ(panel().geometry(), panel().contentGeometry().adjusted(-14, -14, 14, 14));
    EXPECT_EQ(panel().mask(), QRegion()) << "the shape is an input shape now";
    const auto shape = windowing->inputShapes.find(panel().winId());
    ASSERT_NE(shape, windowing->inputShapes.end());
    ASSERT_TRUE(shape->second);
    EXPECT_TRUE(shape->second->contains(QPoint(14 + 15, 14 + 15)));
    EXPECT_FALSE(shape->second->contains(QPoint(14 + 1, 14 + 1))) << "the disc's corner passes clicks";
    EXPECT_FALSE(shape->second->contains(QPoint(3, 3))) << "the margin passes clicks";

    // At alpha 0 nothing takes clicks; a fade runs to 1 in 0.12 s.
    press(Type::LeftMouseDown, {200, 500});
    press(Type::LeftMouseDragged, {200, 520});
    EXPECT_EQ(windowing->inputShapes[panel().winId()], QRegion());
    press(Type::LeftMouseUp, {200, 520});
    advance(0.15);
    EXPECT_EQ(panel().targetAlpha(), 1);
    EXPECT_TRUE(eventually([&] { return panel().alphaValue() == 1; }, 2000));
    EXPECT_NE(windowing->inputShapes[panel().winId()], QRegion());

    windowing->setCompositorActive(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel().compositing());
    EXPECT_EQ(panel().rebuilds(), 2);
    EXPECT_EQ(panel().geometry(), panel().contentGeometry());
    EXPECT_FALSE(panel().mask().isEmpty());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(c().state(), State::glyph);
}

} // namespace
