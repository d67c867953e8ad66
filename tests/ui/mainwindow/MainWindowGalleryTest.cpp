#include "LogTestSupport.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "core/Analytics.h"
#include "recaps/RecapDataSource.h"
#include "recaps/WeeklyRecapComputer.h"
#include "support/AdwaitaIconTheme.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/lab/ThinkingLabPage.h"
#include "ui/lab/ThinkingLabView.h"
#include "ui/mainwindow/ClickableChip.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mainwindow/LogRowView.h"
#include "ui/mainwindow/SidebarViewController.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/mainwindow/TodayRecapPage.h"
#include "ui/mentor/RewritesView.h"
#include "ui/panels/AccessibilityPage.h"
#include "ui/panels/FeedbackPage.h"
#include "ui/panels/SettingsPage.h"
#include "ui/reports/MeasuresPage.h"
#include "ui/reports/RecapDailyWallView.h"
#include "ui/reports/WeeklyHistoryView.h"

#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

// Pictures for people to look at (build/ui-gallery/mainwindow/), each through the gallery check:
// nothing else is asserted but that the views load and paint.

namespace {

using namespace mainwindow_test;
using Section = MainWindowSection;

const QString area = QStringLiteral("mainwindow");

class Gallery : public LogTest {
protected:
    Gallery() {
        AuthUser user;
        user.id = QStringLiteral("u1");
        user.firstName = QStringLiteral("Maren");
        account = user;
        clock->jumpTo(local(2026, 3, 4, 16, 20));
    }

    // Scored prompts over three days of this week and two of the last completed one, and two rewrites.
    void fillStore() {
        const struct {
            QDateTime at;
            const char* source;
            const char* text;
            const char* dimension;
        } prompts[] = {
            {local(2026, 2, 24, 10, 15), "com.openai.chat", "Outline a test plan for the export feature.",
             "task_management"},
            {local(2026, 2, 26, 14, 40), "com.google.Chrome", "Compare three ways to cache the search results.",
             "breadth_of_approach"},
            {local(2026, 3, 2, 9, 12), "com.google.Chrome",
             "Summarise the three options we discussed for the caching layer.", "information_management"},
            {local(2026, 3, 3, 11, 40), "com.openai.codex",
             "Refactor this function so the retry loop is testable, then list the edge cases you would test "
             "first.",
             "task_management"},
            {local(2026, 3, 3, 17, 5), "com.anthropic.claudefordesktop",
             "What would change if the budget were halved?", "breadth_of_approach"},
            {local(2026, 3, 4, 8, 55), "com.openai.chat",
             "Given last quarter's numbers, estimate how many support tickets we should expect in April and "
             "show "
             "the assumptions behind the estimate so I can check each one before the planning meeting "
             "tomorrow.",
             "quantitative"},
            {local(2026, 3, 4, 10, 30), "com.conductor.app", "<b>Draft</b> a reply that declines politely.",
             nullptr},
            {local(2026, 3, 4, 15, 2), "com.anthropic.Claude", "Plan the migration in four steps.",
             "task_management"},
        };
        for (const auto& p : prompts) {
            const std::int64_t id = prompt(p.at, QString::fromUtf8(p.text), QLatin1String(p.source));
            if (!p.dimension)
                continue;
            QMap<QString, int> scores{{QStringLiteral("information_management"), 2},
                                      {QStringLiteral("task_management"), 2},
                                      {QStringLiteral("breadth_of_approach"), 1},
                                      {QStringLiteral("quantitative"), 1}};
            scores[QLatin1String(p.dimension)] = 4;
            store.setTopDimension(id, QLatin1String(p.dimension), QStringLiteral("names its steps"), scores);
        }
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        const QString sql =
            QStringLiteral(
                "INSERT INTO rewrite_events (ts, measure, original_text, rewritten_text) VALUES "
                "('%1', 'task_management', 'fix the tests', 'List the three failing tests, what each "
                "one checks, and the smallest change that would make each pass.'),"
                "('%2', 'quantitative', 'how many users', 'Estimate weekly active users from the last "
                "four weeks of sign-ins, and say how confident the estimate is.');")
                .arg(Iso8601::velmor().string(local(2026, 3, 3, 14, 10)),
                     Iso8601::velmor().string(local(2026, 3, 4, 9, 5)));
        raw.exec(sql.toUtf8().constData());
    }

    SettingsPanelView::Services settingsServices() {
        SettingsPanelView::Services s;
        s.currentVersionDisplay = [] { return QStringLiteral("v1.4.2 (57)"); };
        s.isSignedIn = [] { return true; };
        s.user = [this] { return account; };
        s.store = &store;
        s.now = [this] { return clock->now(); };
        s.analytics = &analytics;
        s.capturePause = &pause;
        return s;
    }

    std::unique_ptr<MainWindowController> makeWindow() {
        MainWindowController::Dependencies d;
        d.clock = clock;
        d.defaults = &frameDefaults;
        d.bundleIdentifier = [] { return std::optional<QString>(QStringLiteral("com.quorrin.velmorith")); };
        d.track = [](const QString&) {};
        auto window = std::make_unique<MainWindowController>(d);
        window->setAccount([] { return true; }, [this] { return account; });
        window->setPageFactory(Section::log,
                               [this] { return std::make_unique<LogPanelView>(dependencies()); });
        window->setPageFactory(Section::measures, makeMeasuresPage);
        window->setPageFactory(Section::rewrites, [this] {
            RewritesView::Dependencies r;
            r.database = &store;
            return std::make_unique<RewritesView>(r);
        });
        // Every other section as the program registers it, over this test's store and clock.
        window->setTodayPageFactory([this](const QString& today, std::function<void()> share) {
            return makeTodayRecapPage(today, std::move(share), store);
        });
        window->setPageFactory(Section::weekly, [this] {
            return std::make_unique<WeeklyHistoryView>(
                WeeklyRecapComputer::mostRecentCompletedWeekEndingISO(clock->now().toLocalTime())
                    .value_or(QString()),
                [this](const QString& ending) { return RecapDataSource::weekly(ending, store); });
        });
        window->setPageFactory(Section::thinkingLab, [this] {
            return makeThinkingLabPage([this] {
                return new ThinkingLabView(
                    labDefaults, [this] { return clock->now(); }, QTimeZone::systemTimeZone(), store, analytics);
            });
        });
        window->setPageFactory(Section::settings, [this] { return makeSettingsPage(settingsServices()); });
        window->setPageFactory(Section::feedback, [] { return makeFeedbackPage(); });
        window->setAccessibilityPageFactory([] { return makeAccessibilityPage(); });
        return window;
    }

    // Each gallery variant, on fresh views.
    void eachVariant(const std::function<void(const QString& suffix)>& picture) {
        for (const GalleryVariant& v : galleryVariants()) {
            applyGalleryVariant(v);
            picture(QLatin1String(v.suffix));
        }
        resetUiSettings();
    }

    static void waitForPage(MainWindowPage* page) {
        if (auto* log = dynamic_cast<LogPanelView*>(page))
            eventually([log] { return !log->logView()->loading(); });
        if (auto* rewrites = dynamic_cast<RewritesView*>(page))
            eventually([rewrites] { return !rewrites->loading(); });
        // Today's wall settled, not a frame of its fade.
        if (auto* today = page ? dynamic_cast<DailyRecapScrollView*>(page->view()) : nullptr)
            today->wallView()->canvas()->setSettleProgress(1);
        settleUi();
    }

    AdwaitaIconTheme pin;
    UserDefaults frameDefaults;
    UserDefaults labDefaults;
    std::optional<AuthUser> account;
    Config config{Config::Values::compiledDefaults()};
    Analytics analytics{std::make_shared<RecordingAnalyticsClient>(), config};
};

TEST_F(Gallery, TheWindowOnEverySection) {
    fillStore();
    eachVariant([&](const QString& suffix) {
        auto window = makeWindow();
        for (const Section section : MainWindowSections::all) {
            window->show(section);
            waitForPage(window->page(section));
            saveGallery(window->window(), area,
                        QStringLiteral("window-") + MainWindowSections::name(section) + QLatin1Char('-') +
                            suffix);
        }
    });
}

TEST_F(Gallery, TheSidebarItsSelectionsAndTheChipHovered) {
    eachVariant([&](const QString& suffix) {
        for (const Section section : {Section::dailyRecap, Section::log, Section::settings}) {
            SidebarViewController sidebar;
            sidebar.setUserReader([this] { return account; });
            sidebar.resize(200, 560);
            sidebar.select(section);
            sidebar.show();
            settleUi();
            saveGallery(&sidebar, area,
                        QStringLiteral("sidebar-") + MainWindowSections::name(section) + QLatin1Char('-') +
                            suffix);
        }
        SidebarViewController sidebar;
        sidebar.setUserReader([this] { return account; });
        sidebar.resize(200, 560);
        sidebar.show();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(sidebar.accountChip(), &enter);
        settleUi();
        saveGallery(&sidebar, area, QStringLiteral("sidebar-chip-hover-") + suffix);
    });
}

TEST_F(Gallery, TheLogWithDaysAHoveredRowAndEmpty) {
    eachVariant([&](const QString& suffix) {
        makeView(760, 420);
        view->show();
        load();
        saveGallery(view.get(), area, QStringLiteral("log-empty-") + suffix);
    });
    fillStore();
    eachVariant([&](const QString& suffix) {
        makeView(760, 520);
        view->show();
        view->activateWindow();
        QTest::qWaitForWindowActive(view.get());
        load();
        saveGallery(view.get(), area, QStringLiteral("log-days-") + suffix);
        // The pointer over the long prompt: the live row with its fill and delete button.
        QListView* list = view->listView();
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (const TodayLogEntry* entry = view->model()->entryAt(row);
                entry && entry->promptText.size() > 100) {
                QTest::mouseMove(list->viewport(), list->visualRect(view->model()->index(row)).center());
                break;
            }
        settleUi();
        saveGallery(view.get(), area, QStringLiteral("log-hovered-row-") + suffix);
    });
}

TEST_F(Gallery, RewritesFullAndEmpty) {
    const auto picture = [&](const QString& name) {
        eachVariant([&](const QString& suffix) {
            RewritesView::Dependencies r;
            r.database = &store;
            RewritesView rewrites(r);
            rewrites.resize(760, 620);
            rewrites.show();
            eventually([&] { return !rewrites.loading(); });
            settleUi();
            saveGallery(&rewrites, area, name + QLatin1Char('-') + suffix);
        });
    };
    picture(QStringLiteral("rewrites-empty"));
    fillStore();
    picture(QStringLiteral("rewrites-full"));
}

} // namespace
