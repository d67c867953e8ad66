#include "AppDelegateHarness.h"
#include "Platform/notifications/testing/FakeUserNotifications.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "shell/AppMenu.h"
#include "shell/DesktopIntegration.h"
#include "shell/LiveWiring.h"
#include "ui/design/BrandControls.h"
#include "ui/panels/AccessibilityPage.h"
#include "ui/panels/FeedbackPage.h"
#include "ui/panels/SettingsPage.h"
#include "shell/MainWindowRuntime.h"
#include "shell/NotificationResponseRouter.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/lab/ThinkingLabView.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mentor/RewritesView.h"
#include "ui/reports/WeeklyHistoryView.h"
#include "ui/reports/WeeklyRecapScrollView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Section = MainWindowSection;

// The delegate hands the window its account once, the first time it asks for the window; neither
// reader waits for the keyring: both answer "no one" until the account has been read.
TEST(MainWindowWiring, TheDelegateHandsTheWindowItsAccountReadersOnce) {
    TempRoot root;
    harness::Harness h(root.path());
    AuthUser ada;
    ada.id = QStringLiteral("u1");
    ada.firstName = QStringLiteral("Ada");
    h.user = ada;
    AppDelegate& delegate = h.make();
    delegate.wireWindowRecapHandlers();
    ASSERT_EQ(h.mainWindow.accountSets, 1);
    ASSERT_TRUE(h.mainWindow.signedIn && h.mainWindow.user);
    EXPECT_FALSE(h.mainWindow.signedIn()) << "the account has not been read yet";
    EXPECT_EQ(h.mainWindow.user(), std::nullopt);

    delegate.applicationDidFinishLaunching();
    harness::pump();
    ASSERT_TRUE(delegate.accountLoaded());
    EXPECT_TRUE(h.mainWindow.signedIn());
    EXPECT_EQ(h.mainWindow.user(), ada);
    h.signedIn = false;
    EXPECT_FALSE(h.mainWindow.signedIn());
    delegate.wireWindowRecapHandlers();
    EXPECT_EQ(h.mainWindow.accountSets, 1);
}

class WindowRuntime : public ::testing::Test {
protected:
    MainWindowRuntime runtime{[this] {
        ++made;
        MainWindowController::Dependencies d;
        d.defaults = &defaults;
        d.bundleIdentifier = [] { return std::optional<QString>(QStringLiteral("com.quorrin.velmorith")); };
        d.track = [](const QString&) {};
        auto controller = std::make_unique<MainWindowController>(d);
        for (const Section section : MainWindowSections::all)
            if (section != Section::dailyRecap)
                controller->setPageFactory(section, [section]() -> std::unique_ptr<MainWindowPage> {
                    auto* view = new QWidget;
                    view->setObjectName(MainWindowSections::name(section));
                    return std::make_unique<FunctionPage>(view);
                });
        controller->setTodayPageFactory([this](const QString&, std::function<void()> share) {
            todayShare = share;
            return std::make_unique<FunctionPage>(new QWidget);
        });
        return controller;
    }};
    TempRoot root;
    UserDefaults defaults;
    int made = 0;
    std::function<void()> todayShare;
};

TEST_F(WindowRuntime, SectionNamesAsTheDelegateSendsThemOpenTheirSections) {
    runtime.orderOut();
    EXPECT_EQ(made, 0) << "hiding a window never made makes nothing";
    runtime.setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    for (const char* name :
         {"rewrites", "dailyRecap", "weekly", "thinkingLab", "measures", "settings", "feedback", "log"}) {
        runtime.show(QLatin1String(name));
        EXPECT_EQ(runtime.controller().currentSection(), MainWindowSections::fromName(QLatin1String(name)))
            << name;
    }
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(runtime.controller().window()->isVisible());
    runtime.show(QStringLiteral("Weekly"));
    EXPECT_EQ(runtime.controller().currentSection(), Section::log) << "an unknown name changes nothing";
    runtime.orderOut();
    EXPECT_FALSE(runtime.controller().window()->isVisible());
}

TEST_F(WindowRuntime, HandlersAndTheAccountSetBeforeTheWindowExistsReachIt) {
    int dailies = 0;
    QStringList carried;
    runtime.setRecapHandlers([&](const std::optional<QRect>&) { ++dailies; }, [] {},
                             [&](const QStringList& days) { carried = days; });
    bool signedIn = false;
    runtime.setAccount([&] { return signedIn; }, [] { return std::optional<AuthUser>(); });
    runtime.show(QStringLiteral("dailyRecap"));
    EXPECT_FALSE(runtime.controller().window()->isVisible()) << "signed out";
    signedIn = true;
    runtime.show(QStringLiteral("dailyRecap"));
    ASSERT_TRUE(todayShare);
    todayShare();
    EXPECT_EQ(dailies, 1);
    runtime.controller().onCarryWeekly({QStringLiteral("2026-03-01")});
    EXPECT_EQ(carried, QStringList{"2026-03-01"});
    // Replaced handlers reach the window that exists.
    runtime.setRecapHandlers([&](const std::optional<QRect>&) { dailies += 10; }, {}, {});
    todayShare();
    EXPECT_EQ(dailies, 11);
    EXPECT_FALSE(runtime.controller().onShareWeekly);
}

// The production controller has the log's, the rewrites', the measures', the settings', the
// feedback and the accessibility pages.
TEST(MainWindowWiring, TheProductionWindowHasTheLogTheRewritesTheMeasuresAndTheSettings) {
    TempRoot root;
    std::unique_ptr<MainWindowController> window = LiveWiring::makeMainWindowController();
    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    window->show(Section::log);
    auto* log = dynamic_cast<LogPanelView*>(window->page(Section::log));
    ASSERT_NE(log, nullptr);
    window->show(Section::rewrites);
    auto* rewrites = dynamic_cast<RewritesView*>(window->page(Section::rewrites));
    ASSERT_NE(rewrites, nullptr);
    EXPECT_EQ(window->hostedView(), rewrites);
    EXPECT_TRUE(eventually([&] { return !log->logView()->loading() && !rewrites->loading(); }));
    window->show(Section::measures);
    ASSERT_NE(window->page(Section::measures), nullptr);
    EXPECT_EQ(window->hostedView(), window->page(Section::measures)->view());
    // Settings: the page over its panel, refreshed at each visit (a voice chosen elsewhere shows).
    window->show(Section::settings);
    auto* settings = dynamic_cast<SettingsPage*>(window->page(Section::settings));
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->panel(), nullptr);
    EXPECT_EQ(window->hostedView(), settings->panel());
    EXPECT_EQ(settings->panel()->voicePopup()->title(), QStringLiteral("Socratic"));
    UserDefaults::standard().set(QStringLiteral("coachingVoice"), QStringLiteral("minimal"));
    window->show(Section::log);
    window->show(Section::settings);
    EXPECT_EQ(window->page(Section::settings), settings);
    EXPECT_EQ(settings->panel()->voicePopup()->title(), QStringLiteral("Minimal"));
    // Feedback: one panel, its form reset at every visit.
    window->show(Section::feedback);
    auto* feedback = dynamic_cast<FeedbackPage*>(window->page(Section::feedback));
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(window->hostedView(), feedback->panel());
    feedback->panel()->starTapped(4);
    window->show(Section::log);
    window->show(Section::feedback);
    EXPECT_EQ(window->page(Section::feedback), feedback);
    EXPECT_EQ(feedback->panel()->rating(), 0);
    // Accessibility: the settings row leads to it, its back button to Settings again.
    window->show(Section::settings);
    ASSERT_TRUE(settings->panel()->onAccessibilityTapped);
    settings->panel()->onAccessibilityTapped();
    auto* accessibility = dynamic_cast<AccessibilityPage*>(window->accessibilityPage());
    ASSERT_NE(accessibility, nullptr);
    EXPECT_EQ(window->hostedView(), accessibility->panel());
    accessibility->panel()->backButton()->click();
    EXPECT_EQ(window->hostedView(), settings->panel());
    window.reset();
}

// The Thinking Lab section hosts one lab view, made at the first visit, and every visit reloads it
// (over a store that is not open here: the gate with no prompts).
TEST(MainWindowWiring, TheThinkingLabSectionShowsOneLabViewThatEachVisitReloads) {
    TempRoot root;
    std::unique_ptr<MainWindowController> window = LiveWiring::makeMainWindowController();
    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    window->show(Section::thinkingLab);
    ASSERT_NE(window->page(Section::thinkingLab), nullptr);
    auto* lab = dynamic_cast<ThinkingLabView*>(window->page(Section::thinkingLab)->view());
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(window->hostedView(), lab);
    EXPECT_EQ(lab->page().kind, ThinkingLabState::Page::Kind::gate);
    EXPECT_EQ(lab->metaLabel()->text(), "You're at 0");

    lab->metaLabel()->setText(QStringLiteral("stale"), lab->metaLabel()->runs().front().font,
                              lab->metaLabel()->runs().front().color);
    window->show(Section::measures);
    window->show(Section::thinkingLab);
    EXPECT_EQ(dynamic_cast<ThinkingLabView*>(window->page(Section::thinkingLab)->view()), lab)
        << "the same view at every visit";
    EXPECT_EQ(window->hostedView(), lab);
    EXPECT_EQ(lab->metaLabel()->text(), "You're at 0") << "the visit drew the page again";
    window.reset();
}

// Today shows a new daily recap page on every visit (over a store that is not open here: an empty
// day), and its share button reaches the window's daily share with the day shown.
TEST(MainWindowWiring, TodayShowsAFreshDailyRecapPageOnEveryVisit) {
    TempRoot root;
    std::unique_ptr<MainWindowController> window = LiveWiring::makeMainWindowController();
    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    QStringList shared;
    window->onShareDaily = [&](const QString& day) { shared << day; };
    window->show(Section::dailyRecap);
    ASSERT_NE(window->page(Section::dailyRecap), nullptr);
    QPointer<DailyRecapScrollView> first = dynamic_cast<DailyRecapScrollView*>(window->hostedView());
    ASSERT_NE(first, nullptr);
    first->shareTapped();
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.front().size(), 10) << shared.front().toStdString();

    window->show(Section::measures);
    window->show(Section::dailyRecap);
    auto* second = dynamic_cast<DailyRecapScrollView*>(window->hostedView());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.isNull()) << "the previous Today page went with its visit";
    window.reset();
}

// The Today page's share reaches the delegate's handler with the place of the button pressed, so
// that its menu can open there when there is no tray item to hang it from.
TEST(MainWindowWiring, TodaysShareCarriesThePressedButtonsPlaceOnTheScreen) {
    TempRoot root;
    MainWindowRuntime runtime(LiveWiring::makeMainWindowController);
    std::vector<std::optional<QRect>> pressed;
    runtime.setRecapHandlers([&](const std::optional<QRect>& button) { pressed.push_back(button); }, {}, {});
    runtime.setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    runtime.show(QStringLiteral("dailyRecap"));
    auto* today = dynamic_cast<DailyRecapScrollView*>(runtime.controller().hostedView());
    ASSERT_NE(today, nullptr);
    QApplication::processEvents();
    BrandButton* share = today->shareButton();
    ASSERT_TRUE(share->isVisible());
    share->click();
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_TRUE(pressed[0].has_value());
    EXPECT_EQ(*pressed[0], QRect(share->mapToGlobal(QPoint(0, 0)), share->size()));
    EXPECT_FALSE(pressed[0]->isEmpty());

    // A page whose button is not on screen gives no place (the menu then opens at the corner).
    runtime.orderOut();
    today->shareTapped();
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[1], std::nullopt);
}

// This week shows one kept history page; each showing returns it to the latest week, and its share
// and carry requests reach the window's.
TEST(MainWindowWiring, ThisWeekShowsTheKeptHistoryPageOnTheLatestWeek) {
    TempRoot root;
    std::unique_ptr<MainWindowController> window = LiveWiring::makeMainWindowController();
    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    QStringList shared;
    window->onShareWeekly = [&](const QString& ending) { shared << ending; };
    window->show(Section::weekly);
    auto* history = dynamic_cast<WeeklyHistoryView*>(window->page(Section::weekly));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(window->hostedView(), history);
    ASSERT_NE(history->hostedPage(), nullptr);
    const QString latest = history->endingISO();
    EXPECT_EQ(latest, history->currentISO());
    history->prevWeek();
    EXPECT_NE(history->endingISO(), latest);
    ASSERT_TRUE(history->onShare);
    history->onShare(history->endingISO());
    EXPECT_EQ(shared, QStringList{history->endingISO()});

    window->show(Section::measures);
    window->show(Section::weekly);
    EXPECT_EQ(window->page(Section::weekly), history) << "kept";
    EXPECT_EQ(history->endingISO(), latest) << "back on the latest week";
    window.reset();
}

// A recap notification's tap lands on the recap pages of the production window.
TEST(MainWindowWiring, RecapTapsLandOnTheRecapPages) {
    TempRoot root;
    std::unique_ptr<MainWindowController> window = LiveWiring::makeMainWindowController();
    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    ShellRoutes routes;
    routes.showMainWindow = [&](Section section) { window->show(section); };
    NotificationResponseRouter router({routes, {}, {}, {}});
    router.didReceive({{"recap_kind", "weekly"}, {"notif_kind", "weekly_recap"}});
    EXPECT_NE(dynamic_cast<WeeklyHistoryView*>(window->hostedView()), nullptr);
    router.didReceive({{"recap_kind", "daily"}});
    EXPECT_NE(dynamic_cast<DailyRecapScrollView*>(window->hostedView()), nullptr);
    window.reset();
}

// The menu's sections and the recap links reach the window by the names it knows.
TEST(MainWindowWiring, TheMenusSectionsAndTheDailyLinkOpenTheirSections) {
    TempRoot root;
    FakeSingleInstance instance; // outlive the delegate, which holds the desktop integration
    FakeUserNotifications notifications;
    harness::Harness h(root.path());
    DesktopIntegration* desktop = nullptr;
    AppDelegate::Dependencies d = h.dependencies();
    d.makeDesktopIntegration = [&](const ShellRoutes& routes, std::function<void()> quit) {
        DesktopIntegration::Dependencies dd;
        dd.routes = routes;
        dd.quit = std::move(quit);
        dd.checkForUpdates = [] {};
        dd.instance = &instance;
        dd.notifications = &notifications;
        dd.busName = QStringLiteral("com.quorrin.velmorith");
        dd.urls.captureAttribution = [](const QUrl&) {};
        dd.urls.syncGoogleConsent = [] {};
        dd.urls.handleCallback = [](const QUrl&) {};
        dd.urls.accessibilityTrusted = [](bool) { return true; };
        dd.registerSchemes = false;
        auto made = std::make_unique<DesktopIntegration>(std::move(dd));
        desktop = made.get();
        return made;
    };
    h.delegate = std::make_unique<AppDelegate>(std::move(d));
    h.delegate->applicationDidFinishLaunching();
    harness::pump();
    ASSERT_NE(desktop, nullptr);

    desktop->urls().handleGetURLEvent(QStringLiteral("quorrin-velmorith://daily"));
    desktop->urls().handleGetURLEvent(QStringLiteral("quorrin-velmorith://weekly"));
    harness::pump();
    EXPECT_EQ(h.trace.count("main.show:dailyRecap"), 1);
    EXPECT_EQ(h.trace.count("main.show:weekly"), 1);

    desktop->menu().installAppMainMenu();
    QStringList opened;
    for (QAction* item : desktop->menu().menu()->actions())
        if (QMenu* sub = item->menu())
            for (QAction* entry : sub->actions())
                if (entry->data().isValid()) {
                    const int before = int(h.trace.steps.size());
                    entry->trigger();
                    for (const QString& step : h.trace.steps.mid(before))
                        if (step.startsWith(QLatin1String("main.show:")))
                            opened << step.mid(10);
                }
    EXPECT_EQ(opened, (QStringList{"log", "rewrites", "dailyRecap", "weekly", "thinkingLab", "measures"}));
}

} // namespace
