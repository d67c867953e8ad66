#include "AppDelegateHarness.h"
#include "Platform/notifications/testing/FakeUserNotifications.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "shell/AppMenu.h"
#include "shell/DesktopIntegration.h"
#include "shell/LiveWiring.h"
#include "ui/design/BrandControls.h"
#include "ui/panels/SettingsPage.h"
#include "shell/MainWindowRuntime.h"
#include "support/Eventually.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/lab/ThinkingLabView.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mentor/RewritesView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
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
    runtime.setRecapHandlers([&] { ++dailies; }, [] {}, [&](const QStringList& days) { carried = days; });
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
    runtime.setRecapHandlers([&] { dailies += 10; }, {}, {});
    todayShare();
    EXPECT_EQ(dailies, 11);
    EXPECT_FALSE(runtime.controller().onShareWeekly);
}

// The production controller has the log's, the rewrites', the measures' and the settings' pages; the
// other sections stay empty until their pages are registered.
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
    window->show(Section::feedback);
    EXPECT_EQ(window->page(Section::feedback), nullptr);
    EXPECT_EQ(window->hostedView(), nullptr);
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
