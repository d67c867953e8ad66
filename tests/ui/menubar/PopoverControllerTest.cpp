#include "MenuBarTestSupport.h"

#include "Platform/foundation/NotificationCenter.h"
#include "analysis/InstantScorer.h"
#include "core/HotkeyManager.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/menubar/PopoverKeyMonitor.h"
#include "ui/menubar/PopoverPlacement.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr quint32 xKeycodeM = 58; // the M key
constexpr quint32 xKeycodeE = 26;
constexpr quint32 capsLock = 0x2;

QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// The pixel at the dot's place in the 22-px pixmap of the item's icon.
QColor dotPixel(const QIcon& icon) {
    return icon.pixmap(QSize(22, 22)).toImage().pixelColor(2 + 15, 2 + 15);
}

class PopoverControllerTest : public UiTest {
protected:
    void TearDown() override {
        controller.reset();
        settle();
        UiTest::TearDown();
    }
    PopoverController& make() {
        controller = harness.make();
        return *controller;
    }
    qsizetype logCount(const QString& line) const { return menubarLogText().count(line); }

    TempRoot root;
    PopoverHarness harness;
    std::unique_ptr<PopoverController> controller;
};

} // namespace

TEST_F(PopoverControllerTest, WithoutATrayHostThereIsNoButtonUntilOneComesAndTheChordStillOpensAtTheCorner) {
    harness.hosts->setXEmbedHost(false);
    PopoverController& c = make();
    EXPECT_FALSE(c.hasButton());
    EXPECT_EQ(harness.icon, nullptr) << "no tray call before a host exists";

    ASSERT_TRUE(harness.keys.press(46, 0x900));
    settle();
    EXPECT_TRUE(c.isShown());
    EXPECT_EQ(logCount("showSummoned: enter (summon_hotkey)"), 1);
    EXPECT_EQ(logCount("showSummoned: NO button"), 1);
    EXPECT_EQ(harness.take(), (QStringList{"popover_opened summon_hotkey", "activate"}));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(c.anchorRect(), QRectF(available.right() + 1 - 24, available.top() + 24, 0, 0));
    c.closePopover();

    // The tray arrives: one button, shown, with the menu and an image.
    harness.hosts->setXEmbedHost(true);
    ASSERT_TRUE(c.hasButton());
    FakeTrayIcon* icon = harness.icon;
    EXPECT_TRUE(icon->shown);
    EXPECT_EQ(icon->menu, &harness.menu);
    EXPECT_GE(icon->iconSets, 1);
    EXPECT_EQ(titles(harness.menu), (QStringList{"Settings…", "Quit Pondrel"}))
        << "XEmbed trays open the menu themselves";
    harness.hosts->setXEmbedHost(false);
    harness.hosts->setXEmbedHost(true);
    EXPECT_EQ(harness.icon, icon) << "a tray that leaves and comes back keeps the one button";
    EXPECT_EQ(logCount("hotkey registered (keyCode=46 mods=2304)"), 1);
}

TEST_F(PopoverControllerTest, ClicksOnTheButtonToggleAndOnlyTheLeftOneCounts) {
    PopoverController& c = make();
    FakeTrayIcon& icon = *harness.icon;
    struct Step {
        QSystemTrayIcon::ActivationReason reason;
        bool shownAfter;
        QStringList events;
    };
    const Step steps[] = {
        {QSystemTrayIcon::Context, false, {}},
        {QSystemTrayIcon::MiddleClick, false, {}},
        {QSystemTrayIcon::Trigger, true, {"popover_opened menu_bar", "activate"}},
        {QSystemTrayIcon::DoubleClick, true, {}},
        {QSystemTrayIcon::Trigger, false, {}},
        {QSystemTrayIcon::Trigger, true, {"popover_opened menu_bar", "activate"}},
    };
    for (const Step& step : steps) {
        icon.click(step.reason);
        settle();
        EXPECT_EQ(c.isShown(), step.shownAfter) << int(step.reason);
        EXPECT_EQ(harness.take(), step.events) << int(step.reason);
    }
    EXPECT_EQ(logCount("togglePopover fired (isShown=false)"), 2);
    EXPECT_EQ(logCount("togglePopover fired (isShown=true)"), 1);
    // Hung 4 px below the item, centred on it, inside the screen.
    EXPECT_EQ(c.anchorRect(), QRectF(harness.iconPlace));
    EXPECT_EQ(c.window()->geometry(), PopoverPlacement::placement(QRectF(harness.iconPlace), QSize(360, 600),
                                                                  PopoverPlacement::currentScreens()));
    EXPECT_EQ(c.window()->size(), QSize(360, 600));
}

TEST_F(PopoverControllerTest,
       SignedOutALeftClickClosesThePopoverAndOpensSettingsWhileOtherSourcesStillOpenIt) {
    PopoverController& c = make();
    c.setSignedOutRecoveryMode(true);
    c.showSummoned("deep_link");
    ASSERT_TRUE(c.isShown());
    harness.take();
    harness.icon->click();
    settle();
    EXPECT_FALSE(c.isShown());
    EXPECT_EQ(harness.take(), (QStringList{"activate", "show settings"}));
    EXPECT_EQ(logCount("status menu: Pondrel Settings selected"), 1);
    c.setSignedOutRecoveryMode(false);
    EXPECT_TRUE(c.signedOutRecoveryMode()) << "never cleared on the same controller";
}

TEST_F(PopoverControllerTest, OnAStatusNotifierHostTheMenuStartsWithOpenPondrelWhichActsAsALeftClick) {
    harness.hosts->setXEmbedHost(false);
    harness.hosts->setStatusNotifierHost(true);
    harness.iconPlace = QRect();
    PopoverController& c = make();
    ASSERT_EQ(titles(harness.menu), (QStringList{"Open Pondrel", "-", "Settings…", "Quit Pondrel"}));
    harness.menu.actions().front()->trigger();
    settle();
    EXPECT_TRUE(c.isShown());
    EXPECT_EQ(harness.take(), (QStringList{"popover_opened menu_bar", "activate"}));
    // Opening the menu closes the popover.
    emit harness.menu.aboutToShow();
    EXPECT_FALSE(c.isShown());

    // A click reported without the item's place hangs the popover from the pointer.
    harness.icon->click();
    settle();
    EXPECT_TRUE(c.isShown());
    const QRect place = PopoverPlacement::placement(QRectF(harness.cursor, QSizeF()), QSize(360, 600),
                                                    PopoverPlacement::currentScreens());
    EXPECT_EQ(c.window()->geometry(), place);

    controller.reset();
    EXPECT_EQ(titles(harness.menu), (QStringList{"Settings…", "Quit Pondrel"}))
        << "removed with its controller";
}

TEST_F(PopoverControllerTest, TwoSummonsKeepOneTimerOneObserverAndOneKeyMonitorExactlyWhileShown) {
    PopoverController& c = make();
    EXPECT_EQ(c.liveRefreshParts(), 0);
    c.showSummoned("glyph_card");
    c.showSummoned("summon_hotkey");
    EXPECT_TRUE(c.isShown());
    EXPECT_EQ(harness.take(), (QStringList{"popover_opened glyph_card", "activate",
                                           "popover_opened summon_hotkey", "activate"}));
    EXPECT_EQ(harness.content->renders, 2);
    EXPECT_EQ(c.liveRefreshParts(), 3);
    EXPECT_EQ(harness.clock->armedCount(), 1u);

    NotificationCenter::shared().post(InstantScorer::scoringDidLandNotification);
    EXPECT_EQ(harness.content->tileRefreshes, 1);
    harness.clock->advance(29);
    EXPECT_EQ(harness.content->tileRefreshes, 1);
    harness.clock->advance(1);
    EXPECT_EQ(harness.content->tileRefreshes, 2);
    harness.clock->advance(30);
    EXPECT_EQ(harness.content->tileRefreshes, 3);
    // One key monitor: Ctrl+E opens one expand window.
    QKeyEvent expand(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier, xKeycodeE, 0, 0);
    QCoreApplication::sendEvent(harness.content, &expand);
    settle();
    EXPECT_EQ(harness.take(),
              (QStringList{"expand made " + PopoverController::todayLocalISO(harness.clock->now()),
                           "expand present"}));

    // Closed (the expand request closed it): nothing of the live refresh is left.
    EXPECT_FALSE(c.isShown());
    EXPECT_EQ(c.liveRefreshParts(), 0);
    EXPECT_EQ(harness.clock->armedCount(), 0u);
    NotificationCenter::shared().post(InstantScorer::scoringDidLandNotification);
    harness.clock->advance(60);
    EXPECT_EQ(harness.content->tileRefreshes, 3);
}

namespace {

// Records the keys that reach it.
class KeyTarget final : public QWidget {
public:
    void keyPressEvent(QKeyEvent* event) override { received.append(event->key()); }
    QList<int> received;
};

} // namespace

TEST_F(PopoverControllerTest, WhileShownTheSummonChordAndExactlyCtrlEAreAnsweredAndOtherKeysPassOn) {
    PopoverController& c = make();
    KeyTarget target;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        quint32 nativeModifiers;
        bool autoRepeat;
        QStringList events; // empty: the key reached the target
    };
    const QString today = PopoverController::todayLocalISO(harness.clock->now());
    const Case cases[] = {
        {"Ctrl+E",
         Qt::Key_E,
         Qt::ControlModifier,
         xKeycodeE,
         0,
         false,
         {"expand made " + today, "expand present"}},
        {"Ctrl+Shift+E", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, xKeycodeE, 0, false, {}},
        {"Ctrl+Alt+E", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, xKeycodeE, 0, false, {}},
        {"Ctrl+E with Caps Lock", Qt::Key_E, Qt::ControlModifier, xKeycodeE, capsLock, false, {}},
        {"E", Qt::Key_E, Qt::NoModifier, xKeycodeE, 0, false, {}},
        {"the summon chord",
         Qt::Key_M,
         Qt::ControlModifier | Qt::AltModifier,
         xKeycodeM,
         0,
         false,
         {"popover_opened summon_hotkey", "activate"}},
        {"the mentor's chord", Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, xKeycodeM, 0, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (c.expandWindow())
            harness.expand->close();
        settle();
        c.showSummoned("menu_bar");
        harness.take();
        target.received.clear();
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, 0, k.nativeModifiers, QString(),
                        k.autoRepeat);
        QCoreApplication::sendEvent(&target, &event);
        settle();
        EXPECT_EQ(harness.take(), k.events);
        EXPECT_EQ(target.received.isEmpty(), !k.events.isEmpty());
    }

    // A held chord's repeats are swallowed without summoning again; closed, nothing is answered.
    c.showSummoned("menu_bar");
    harness.take();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier, xKeycodeM, 0, 0,
                     QString(), true);
    QCoreApplication::sendEvent(&target, &repeat);
    settle();
    EXPECT_TRUE(harness.take().isEmpty());
    c.closePopover();
    target.received.clear();
    QKeyEvent expand(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier, xKeycodeE, 0, 0);
    QCoreApplication::sendEvent(&target, &expand);
    EXPECT_EQ(target.received, QList<int>{Qt::Key_E});
}

TEST_F(PopoverControllerTest, TheImageShowsTheRecapBeforeTheTrustStateAndFollowsTrustChanges) {
    harness.trusted = false;
    PopoverController& c = make();
    EXPECT_EQ(c.state(), MenuBarState::error);
    EXPECT_TRUE(harness.content->banner);
    const BrandColor& label = QuorrinBrand::labelColor();
    ASSERT_EQ(c.currentLabelColour(), label.light);
    EXPECT_COLOR_NEAR(dotPixel(c.currentIcon()), QuorrinBrand::systemRed().light);

    c.recapPending = true;
    c.refreshMenuBarIcon();
    EXPECT_EQ(c.shownState(), MenuBarState::recapPending);
    EXPECT_COLOR_NEAR(dotPixel(c.currentIcon()), QuorrinBrand::primary().light);
    c.recapPending = false;
    c.refreshMenuBarIcon();
    EXPECT_COLOR_NEAR(dotPixel(c.currentIcon()), QuorrinBrand::systemRed().light);

    // Trust granted while closed: capturing, banner gone, the deferral forgotten, the funnel told.
    harness.defaults.set("onboarding.captureDeferred", true);
    ASSERT_TRUE(harness.trustHandler);
    harness.trustHandler(true);
    EXPECT_EQ(c.state(), MenuBarState::capturing);
    EXPECT_FALSE(harness.content->banner);
    EXPECT_FALSE(harness.defaults.contains("onboarding.captureDeferred"));
    EXPECT_EQ(harness.take(), QStringList{"capture_enabled"});
    EXPECT_COLOR_NEAR(dotPixel(c.currentIcon()), QuorrinBrand::systemBlue().light);
    // Revoked: the error image and the banner at once.
    harness.trustHandler(false);
    EXPECT_EQ(c.state(), MenuBarState::error);
    EXPECT_TRUE(harness.content->banner);
    EXPECT_TRUE(harness.take().isEmpty());
    // A summon reads the trust again.
    harness.trusted = true;
    c.showSummoned("app_menu");
    EXPECT_EQ(c.state(), MenuBarState::capturing);
}

TEST_F(PopoverControllerTest, TheLabelColourComesFromTheTrayThenThePanelRoundTheItemThenTheAppearance) {
    PopoverController& c = make();
    const BrandColor& label = QuorrinBrand::labelColor();
    const QColor amber(240, 190, 30);
    struct Step {
        const char* name;
        std::optional<QColor> foreground;
        std::optional<double> ring;
        bool dark;
        QColor expected;
    };
    const Step steps[] = {
        {"the tray's foreground", amber, 0.05, false, amber},
        {"a dark panel", std::nullopt, 0.1, false, label.dark},
        {"a light panel in dark mode", std::nullopt, 0.8, true, label.light},
        {"nothing known of the panel", std::nullopt, std::nullopt, true, label.dark},
    };
    for (const Step& step : steps) {
        harness.panel->foreground = step.foreground;
        harness.panel->luminance = step.ring;
        const int sets = harness.icon->iconSets;
        // An appearance change redraws.
        harness.appearance->setDark(!step.dark);
        harness.appearance->setDark(step.dark);
        EXPECT_GT(harness.icon->iconSets, sets) << step.name;
        EXPECT_EQ(c.currentLabelColour(), step.expected) << step.name;
    }
    // The ring is read round the item's place on the screen.
    EXPECT_EQ(harness.panel->ringsAsked.back(), harness.iconPlace);
}

TEST_F(PopoverControllerTest, TheExpandedWallIsMadeOnceRefreshedWhileOpenAndMadeAgainAfterItCloses) {
    PopoverController& c = make();
    const QString today = PopoverController::todayLocalISO(harness.clock->now());
    c.showSummoned("menu_bar");
    harness.take();
    c.openExpandWindowImpl();
    EXPECT_FALSE(c.isShown());
    EXPECT_EQ(harness.take(), (QStringList{"expand made " + today, "expand present"}));
    EXPECT_EQ(logCount("expand window opened"), 1);
    c.openExpandWindowImpl();
    EXPECT_EQ(harness.take(), (QStringList{"expand refresh", "expand present"}));
    harness.expand->close();
    EXPECT_EQ(c.expandWindow(), nullptr);
    settle();
    c.openExpandWindowImpl();
    EXPECT_EQ(harness.take(), (QStringList{"expand made " + today, "expand present"}));
    EXPECT_EQ(logCount("expand window opened"), 2);
}

TEST_F(PopoverControllerTest, WithoutAnExpandWindowTheRequestOnlyClosesThePopover) {
    PopoverController::Dependencies d = harness.dependencies();
    d.makeExpandWindow = nullptr;
    controller = std::make_unique<PopoverController>(std::move(d));
    controller->showSummoned("menu_bar");
    harness.take();
    controller->content()->onExpandRequested();
    EXPECT_FALSE(controller->isShown());
    EXPECT_TRUE(harness.take().isEmpty());
}

TEST_F(PopoverControllerTest, TheContentsRequestsReachTheMainWindowTheWindowSizeAndTheShare) {
    PopoverController& c = make();
    c.showSummoned("menu_bar");
    harness.take();
    c.content()->onResize(QSize(360, 480));
    EXPECT_EQ(c.window()->size(), QSize(360, 480));
    c.content()->onShareRequested(nullptr);
    EXPECT_EQ(harness.take(), QStringList{"share daily"});
    c.content()->onOpenWindow();
    EXPECT_FALSE(c.isShown());
    EXPECT_EQ(harness.take(), QStringList{"show dailyRecap"});
    c.shareToday(QRect(40, 700, 120, 32));
    EXPECT_EQ(harness.take(), QStringList{"share daily"});

    // The main window's share is made without a tray too: it no longer needs the item's button.
    harness.hosts->setXEmbedHost(false);
    PopoverHarness buttonless;
    buttonless.hosts->setXEmbedHost(false);
    PopoverController without(buttonless.dependencies());
    without.shareToday(std::nullopt);
    EXPECT_EQ(buttonless.take(), QStringList{"share daily"});
}

// Where a share's menu opens: the item's place while the tray says where it is; else where the item
// was clicked; else the pressed button of the main window's share; else the corner. On Wayland the
// pointer, while one of our windows has the focus.
TEST_F(PopoverControllerTest, TheShareMenuOpensAtTheItemElseThePressedButtonElseTheCorner) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect corner(available.right() + 1 - 24, available.top() + 24, 0, 0);
    const QRect pressed(40, 700, 120, 32);
    struct Case {
        const char* name;
        bool xembed;
        QRect iconPlace;
        bool clicked;
        std::optional<QRect> pressedButton;
        QRect expected;
    };
    const Case cases[] = {
        {"tray item with a place, window share", true, QRect(1000, 0, 24, 24), false, pressed,
         QRect(1000, 0, 24, 24)},
        {"tray item with a place, popover share", true, QRect(1000, 0, 24, 24), false, std::nullopt,
         QRect(1000, 0, 24, 24)},
        {"no tray, window share", false, QRect(), false, pressed, pressed},
        {"no tray, popover share", false, QRect(), false, std::nullopt, corner},
        {"no tray, an empty button", false, QRect(), false, QRect(), corner},
        {"item without a place, clicked before", true, QRect(), true, pressed, QRect(700, 500, 0, 0)},
        {"item without a place, never clicked", true, QRect(), false, pressed, pressed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PopoverHarness h;
        h.hosts->setXEmbedHost(k.xembed);
        h.iconPlace = k.iconPlace;
        PopoverController c(h.dependencies());
        if (k.clicked) {
            ASSERT_NE(h.icon, nullptr);
            h.icon->click();
            settle();
            c.closePopover();
        }
        EXPECT_EQ(c.shareAnchorRect(k.pressedButton), std::optional<QRect>(k.expected));
    }

    PopoverHarness wayland;
    wayland.hosts->setXEmbedHost(false);
    PopoverController::Dependencies d = wayland.dependencies();
    d.isWayland = [] { return true; };
    PopoverController onWayland(std::move(d));
    EXPECT_EQ(onWayland.shareAnchorRect(pressed), std::nullopt) << "none of our windows has the focus";
}

TEST_F(PopoverControllerTest, ReleasedWhileShownItUnregistersItsChordAndLaterPressesDoNothing) {
    PopoverController& c = make();
    ASSERT_EQ(harness.keys.registered.size(), 1u);
    c.showSummoned("menu_bar");
    ASSERT_TRUE(harness.keys.press(46, 0x900)); // queued, then the controller goes
    controller.reset();
    settle();
    EXPECT_TRUE(harness.keys.registered.empty());
    EXPECT_EQ(logCount("showSummoned: enter (summon_hotkey)"), 0);
    EXPECT_FALSE(harness.keys.press(46, 0x900));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(harness.clock->armedCount(), 0u);
}

TEST_F(PopoverControllerTest, EachSummonEndsWithTheOnDemandAnalysisGate) {
    QStringList analysed;
    QThreadPool pool;
    PopoverController::Dependencies d = harness.dependencies();
    d.analysis.hasCompletedAnalysis = [](const QString&) { return false; };
    d.analysis.countUnassistedPromptsToday = [] { return 4; };
    d.analysis.analyze = [&analysed](const QString& day) { analysed.append(day); };
    d.analysis.pool = &pool;
    controller = std::make_unique<PopoverController>(std::move(d));
    controller->showSummoned("menu_bar");
    pool.waitForDone();
    settle();
    controller->showSummoned("menu_bar");
    pool.waitForDone();
    EXPECT_EQ(analysed, QStringList{PopoverController::todayLocalISO(harness.clock->now())});
}

TEST(PopoverKeyMonitorRules, TheSummonChordIsMatchedByKeyPositionAndExactModifiers) {
    const Config::Hotkey chord{46, 0x900};
    struct Case {
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        bool matches;
    };
    for (const Case& c : {Case{xKeycodeM, Qt::ControlModifier | Qt::AltModifier, true},
                          Case{xKeycodeM, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, true},
                          Case{xKeycodeM, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false},
                          Case{xKeycodeM, Qt::ControlModifier, false},
                          Case{xKeycodeE, Qt::ControlModifier | Qt::AltModifier, false},
                          Case{0, Qt::ControlModifier | Qt::AltModifier, false}}) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_M, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(PopoverKeyMonitor::isSummonChord(&event, chord), c.matches)
            << c.scanCode << " " << int(c.modifiers);
    }
}

TEST_F(PopoverControllerTest, OnWaylandThePointerIsNotAskedAndTheCompositorPlacesThePopover) {
    harness.hosts->setXEmbedHost(false);
    harness.hosts->setStatusNotifierHost(true);
    harness.iconPlace = QRect();
    PopoverController::Dependencies d = harness.dependencies();
    d.isWayland = [] { return true; };
    int cursorReads = 0;
    d.cursorPosition = [&cursorReads] {
        ++cursorReads;
        return QPoint(5, 5);
    };
    controller = std::make_unique<PopoverController>(std::move(d));
    harness.icon->click();
    settle();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(cursorReads, 0);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(controller->anchorRect(), QRectF(available.right() + 1 - 24, available.top() + 24, 0, 0));
}

TEST_F(PopoverControllerTest, TheImageIsRedrawnWhenTheTrayDocksTheItemElsewhereAndWhenATrayComesBack) {
    PopoverController& c = make();
    harness.panel->luminance = 0.1;
    const QRect docked(1100, 2, 22, 22);
    harness.icon->place = docked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !harness.panel->ringsAsked.isEmpty() && harness.panel->ringsAsked.back() == docked; },
        2000));
    EXPECT_EQ(c.currentLabelColour(), QuorrinBrand::labelColor().dark);

    // The tray leaves and another docks the item on a light panel.
    harness.hosts->setXEmbedHost(false);
    harness.hosts->setXEmbedHost(true);
    harness.panel->luminance = 0.9;
    harness.icon->place = QRect(1150, 2, 22, 22);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.currentLabelColour() == QuorrinBrand::labelColor().light; }, 2000));
}
