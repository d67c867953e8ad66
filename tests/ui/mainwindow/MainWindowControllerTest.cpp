#include "MainWindowTestSupport.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/NotificationCenter.h"
#include "core/PromptCallbackSelector.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "support/Eventually.h"
#include "support/TempRoot.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mainwindow/MainWindowSection.h"
#include "ui/mainwindow/SidebarItemCell.h"
#include "ui/mainwindow/SidebarViewController.h"
#include "ui/mainwindow/TodayLogView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace mainwindow_test;
using Section = MainWindowSection;

TEST(MainWindowSection, RawValuesNamesAndTitlesInTableOrder) {
    const struct {
        int raw;
        Section section;
        const char* name;
        const char* title;
    } table[] = {{0, Section::log, "log", "Prompts"},
                 {1, Section::rewrites, "rewrites", "Rewrites"},
                 {2, Section::dailyRecap, "dailyRecap", "Today"},
                 {3, Section::weekly, "weekly", "This week"},
                 {4, Section::thinkingLab, "thinkingLab", "Thinking Lab"},
                 {5, Section::measures, "measures", "Measures"},
                 {6, Section::settings, "settings", "Settings"},
                 {7, Section::feedback, "feedback", "Feedback"}};
    ASSERT_EQ(MainWindowSections::all.size(), std::size(table));
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MainWindowSections::fromRawValue(row.raw), row.section);
        EXPECT_EQ(MainWindowSections::all[size_t(row.raw)], row.section);
        EXPECT_EQ(MainWindowSections::name(row.section), QLatin1String(row.name));
        EXPECT_EQ(MainWindowSections::fromName(QLatin1String(row.name)), row.section);
        EXPECT_EQ(MainWindowSections::title(row.section), QLatin1String(row.title));
    }
    for (const int raw : {8, -1, 1000})
        EXPECT_EQ(MainWindowSections::fromRawValue(raw), std::nullopt) << raw;
    EXPECT_EQ(MainWindowSections::fromName(QStringLiteral("Log")), std::nullopt);
    EXPECT_EQ(MainWindowSections::fromName(QString()), std::nullopt);
}

class MainWindow : public WindowTest {};

TEST_F(MainWindow, RawValuesOfTheWindowItsSplitAndItsColours) {
    auto window = make();
    CloseOnCommandWWindow* w = window->window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pondrel"));
    EXPECT_EQ(w->size(), QSize(1040, 760));
    EXPECT_EQ(w->minimumSize(), QSize(880, 560));
    window->show(Section::measures);
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(window->sidebar()->width(), 200);
    EXPECT_EQ(window->sidebar()->geometry().left(), 0);
    EXPECT_EQ(window->contentHost()->geometry().left(), 201);
    EXPECT_EQ(window->contentHost()->geometry().right(), w->width() - 1);
    EXPECT_EQ(Layer::of(window->contentHost())->backgroundColor(), lightOf(QuorrinBrand::gray50()));
    const QImage picture = w->grab().toImage();
    EXPECT_COLOR_NEAR(picture.pixelColor(200, 400), lightOf(QuorrinBrand::gray200()));
    switchTo(true);
    EXPECT_EQ(Layer::of(window->contentHost())->backgroundColor(), darkOf(QuorrinBrand::gray50()));
}

TEST_F(MainWindow, SignedOutShowHidesTheWindowAsksForSignInOnceAndMakesNoPage) {
    auto window = make();
    window->setPageFactory(Section::weekly, recording("weekly"));
    window->setPageFactory(Section::log, recording("log"));
    window->show(Section::log);
    ASSERT_TRUE(window->window()->isVisible());

    signedIn = false;
    ReauthCounter reauth;
    window->show(Section::weekly);
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(reauth.count, 1);
    EXPECT_EQ(made["weekly"], 0);
    EXPECT_EQ(window->currentSection(), Section::log);

    // A development build opens anyway, on the section asked for.
    bundleIdentifier = QStringLiteral("com.quorrin.velmorith.dev");
    window->show(Section::weekly);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->currentSection(), Section::weekly);
    EXPECT_EQ(made["weekly"], 1);
    EXPECT_EQ(reauth.count, 1);

    // No identifier at all counts as a release build; an account never set counts as signed out.
    bundleIdentifier = std::nullopt;
    auto fresh = std::make_unique<MainWindowController>(MainWindowController::Dependencies{
        clock, &defaults, [] { return std::optional<QString>(); }, [](const QString&) {}});
    fresh->show(Section::log);
    EXPECT_FALSE(fresh->window()->isVisible());
    EXPECT_EQ(reauth.count, 2);
}

TEST_F(MainWindow, ShowSelectsSilentlyAndAClickHostsOnce) {
    auto window = make();
    window->setPageFactory(Section::log, recording("log"));
    window->setPageFactory(Section::rewrites, recording("rewrites"));
    window->show(Section::log);
    settle();
    EXPECT_EQ(window->sidebar()->selectedRow(), 5);
    EXPECT_EQ(visits, QStringList{"log 2026-03-04 2026-03-01"});

    QTest::mouseClick(window->sidebar()->cell(6), Qt::LeftButton);
    EXPECT_EQ(window->currentSection(), Section::rewrites);
    EXPECT_EQ(window->sidebar()->selectedRow(), 6);
    EXPECT_EQ(visits.size(), 2);
    EXPECT_EQ(window->hostedView()->objectName(), QStringLiteral("rewrites"));
    // The row already selected: nothing more.
    QTest::mouseClick(window->sidebar()->cell(6), Qt::LeftButton);
    EXPECT_EQ(visits.size(), 2);
    // Showing the section already shown hosts and refreshes it again, once.
    window->show(Section::rewrites);
    EXPECT_EQ(visits.size(), 3);
}

TEST_F(MainWindow, RewritesThreeTimesMakeOneViewAndThreeEvents) {
    auto window = make();
    window->setPageFactory(Section::rewrites, recording("rewrites"));
    for (int i = 0; i < 3; ++i)
        window->show(Section::rewrites);
    EXPECT_EQ(made["rewrites"], 1);
    EXPECT_EQ(visits.size(), 3);
    EXPECT_EQ(tracked, QStringList(3, QStringLiteral("rewrites_view_opened")));
    // No other section sends it.
    window->show(Section::log);
    window->show(Section::measures);
    EXPECT_EQ(tracked.size(), 3);
}

TEST_F(MainWindow, SettingsLeadsToTheAccessibilityPageAndBackToAFreshSettingsPage) {
    auto window = make();
    window->setPageFactory(Section::settings, recording("settings"));
    int accessibilityMade = 0;
    window->setAccessibilityPageFactory([&]() -> std::unique_ptr<MainWindowPage> {
        ++accessibilityMade;
        return std::make_unique<RecordingPage>(QStringLiteral("accessibility"), nullptr);
    });
    window->show(Section::settings);
    MainWindowPage* settings = window->page(Section::settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->onBack);
    ASSERT_TRUE(settings->onAccessibilityTapped);

    settings->onAccessibilityTapped();
    EXPECT_EQ(window->hostedView()->objectName(), QStringLiteral("accessibility"));
    EXPECT_EQ(window->currentSection(), Section::settings);
    EXPECT_EQ(window->sidebar()->selectedRow(), 8);
    ASSERT_TRUE(window->accessibilityPage()->onBack);

    window->accessibilityPage()->onBack();
    EXPECT_EQ(window->hostedView()->objectName(), QStringLiteral("settings"));
    EXPECT_EQ(visits.size(), 2);
    EXPECT_EQ(window->sidebar()->selectedRow(), 8);
    // The link again: the same accessibility page.
    window->page(Section::settings)->onAccessibilityTapped();
    EXPECT_EQ(accessibilityMade, 1);
    // A back control set by the page is cleared on each visit.
    window->page(Section::settings)->onBack = [] {};
    window->show(Section::settings);
    EXPECT_FALSE(window->page(Section::settings)->onBack);
}

TEST_F(MainWindow, ThisWeekIsTheLastCompletedWeekOnASundayAndAMonday) {
    auto window = make();
    window->setPageFactory(Section::weekly, recording("weekly"));
    const struct {
        QDateTime now;
        const char* expected;
    } table[] = {
        {local(2026, 3, 8, 10, 0),
         "weekly 2026-03-08 2026-03-01"}, // Sunday: the week that ended 7 days before
        {local(2026, 3, 9, 0, 5), "weekly 2026-03-09 2026-03-08"}, // Monday: yesterday's
        {local(2026, 3, 14, 23, 59), "weekly 2026-03-14 2026-03-08"},
    };
    for (const auto& row : table) {
        clock->jumpTo(row.now);
        window->show(Section::weekly);
        EXPECT_EQ(visits.back(), QLatin1String(row.expected));
    }
    EXPECT_EQ(made["weekly"], 1);
}

TEST_F(MainWindow, TheWeeklyPagesRequestsLeaveThroughTheWindowsCallbacks) {
    auto window = make();
    window->setPageFactory(Section::weekly, recording("weekly"));
    window->show(Section::weekly);
    MainWindowPage* weekly = window->page(Section::weekly);
    ASSERT_TRUE(weekly->onShare && weekly->onCarry);
    weekly->onShare(QStringLiteral("2026-03-01")); // unset: nothing happens
    QStringList seen;
    window->onShareWeekly = [&](const QString& iso) { seen << "share " + iso; };
    window->onCarryWeekly = [&](const QStringList& days) { seen << "carry " + days.join(','); };
    weekly->onShare(QStringLiteral("2026-03-01"));
    weekly->onCarry({QStringLiteral("2026-02-23"), QStringLiteral("2026-03-01")});
    EXPECT_EQ(seen, (QStringList{"share 2026-03-01", "carry 2026-02-23,2026-03-01"}));
    // Gone with the window, the callbacks do nothing.
    auto share = weekly->onShare;
    window.reset();
    share(QStringLiteral("2026-03-01"));
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(MainWindow, TodayIsMadeAnewOnEveryVisitAndSharesItsOwnDay) {
    auto window = make();
    QStringList days;
    std::vector<std::function<void()>> shares;
    window->setTodayPageFactory(
        [&](const QString& today, std::function<void()> share) -> std::unique_ptr<MainWindowPage> {
            days << today;
            shares.push_back(share);
            return std::make_unique<RecordingPage>(QStringLiteral("today ") + today, nullptr);
        });
    window->show(Section::dailyRecap);
    QPointer<QWidget> first = window->hostedView();
    clock->jumpTo(local(2026, 3, 5, 0, 1));
    window->show(Section::dailyRecap);
    settle();
    EXPECT_EQ(days, (QStringList{"2026-03-04", "2026-03-05"}));
    EXPECT_TRUE(first.isNull()) << "the earlier Today page is released";
    EXPECT_EQ(window->hostedView()->objectName(), QStringLiteral("today 2026-03-05"));

    shares.front()(); // unset: nothing
    QStringList shared;
    window->onShareDaily = [&](const QString& iso) { shared << iso; };
    shares.front()();
    shares.back()();
    EXPECT_EQ(shared, (QStringList{"2026-03-04", "2026-03-05"}));
}

// The privacy gate withholds every example on this thread until the name data is loaded: Today and
// the week shown before then are built again when it is, other pages and a hidden window are left.
TEST_F(MainWindow, TodayAndTheWeekShownBeforeTheNameDataLoadedAreBuiltAgainOnceItHas) {
    auto window = make();
    int todays = 0;
    window->setTodayPageFactory(
        [&](const QString& today, std::function<void()>) -> std::unique_ptr<MainWindowPage> {
            ++todays;
            return std::make_unique<RecordingPage>(QStringLiteral("today ") + today, nullptr);
        });
    window->setPageFactory(Section::weekly, recording("weekly"));
    window->setPageFactory(Section::log, recording("log"));
    window->show(Section::dailyRecap);
    NotificationCenter::shared().post(PromptCallbackSelector::nameDataDidLoad);
    EXPECT_EQ(todays, 2);
    EXPECT_EQ(window->hostedView()->objectName(), QStringLiteral("today 2026-03-04"));
    window->show(Section::weekly);
    const qsizetype weeklyVisits = visits.size();
    NotificationCenter::shared().post(PromptCallbackSelector::nameDataDidLoad);
    EXPECT_EQ(visits.size(), weeklyVisits + 1) << "the week is visited again";
    EXPECT_EQ(todays, 2);
    window->show(Section::log);
    const qsizetype logVisits = visits.size();
    NotificationCenter::shared().post(PromptCallbackSelector::nameDataDidLoad);
    EXPECT_EQ(visits.size(), logVisits);
    window->show(Section::dailyRecap);
    window->orderOut();
    NotificationCenter::shared().post(PromptCallbackSelector::nameDataDidLoad);
    EXPECT_EQ(todays, 3) << "a hidden window builds nothing";
}

TEST_F(MainWindow, ASectionWithoutAPageIsSelectedLeftEmptyAndLoggedOnce) {
    auto window = make();
    window->setPageFactory(Section::log, recording("log"));
    window->show(Section::log);
    const qsizetype before = logText().size();
    window->show(Section::measures);
    window->show(Section::log);
    window->show(Section::measures);
    window->show(Section::dailyRecap);
    EXPECT_EQ(window->currentSection(), Section::dailyRecap);
    EXPECT_EQ(window->sidebar()->selectedRow(), 0);
    EXPECT_EQ(window->hostedView(), nullptr);
    for (QWidget* child : window->contentHost()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
    const QString log = logText().mid(before);
    EXPECT_EQ(log.count(QStringLiteral("main window: no page for measures")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("main window: no page for dailyRecap")), 1);
}

TEST_F(MainWindow, CtrlWHidesAndShowLogBringsBackTheSamePanelRefreshed) {
    TempRoot root;
    Database store(root.path() + "/store.db");
    store.open();
    store.insertPrompt(Iso8601::velmor().string(clock->now()), "com.openai.chat", "first", "first", "none");
    auto window = make();
    window->setPageFactory(Section::log, [&]() -> std::unique_ptr<MainWindowPage> {
        TodayLogView::Dependencies log;
        log.database = &store;
        log.clock = clock;
        return std::make_unique<LogPanelView>(log);
    });
    window->show(Section::log);
    auto* panel = dynamic_cast<LogPanelView*>(window->page(Section::log));
    ASSERT_NE(panel, nullptr);
    const auto loaded = [panel] { return eventually([panel] { return !panel->logView()->loading(); }); };
    ASSERT_TRUE(loaded());
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Your history"));
    EXPECT_EQ(panel->logView()->entries().size(), 1u);

    QTest::keyClick(window->window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->window()->isVisible());
    panel->setTitle(QStringLiteral("changed"));
    store.insertPrompt(Iso8601::velmor().string(clock->now()), "com.openai.chat", "second", "second", "none");

    window->show(Section::log);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->page(Section::log), panel);
    EXPECT_EQ(window->hostedView(), panel);
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Your history"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(panel->logView()->entries().size(), 2u);
    window.reset();
}

TEST_F(MainWindow, TheFrameTheUserLeftComesBackInTheNextWindow) {
    QRect left;
    {
        auto window = make();
        window->show(Section::measures);
        window->window()->setGeometry(120, 90, 960, 640);
        settle();
        left = window->window()->geometry();
        window->window()->close();
    }
    ASSERT_TRUE(defaults.dataForKey(MainWindowController::frameDefaultsKey));
    auto next = make();
    EXPECT_EQ(next->window()->geometry(), left);
    // A window never shown leaves the stored frame alone.
    defaults.remove(MainWindowController::frameDefaultsKey);
    { auto unseen = make(); }
    EXPECT_FALSE(defaults.dataForKey(MainWindowController::frameDefaultsKey));
}

} // namespace
