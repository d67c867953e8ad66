#include "LogTestSupport.h"

#include "support/AdwaitaIconTheme.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/mainwindow/ClickableChip.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mainwindow/LogRowView.h"
#include "ui/mainwindow/SidebarViewController.h"
#include "ui/mentor/RewritesView.h"
#include "ui/reports/MeasuresPage.h"

#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

// Pictures for people to look at (build/ui-gallery/mainwindow/): nothing is asserted but that the
// views load and paint.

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

    void fillStore() {
        const struct {
            QDateTime at;
            const char* source;
            const char* text;
            const char* dimension;
        } prompts[] = {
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
            if (p.dimension)
                store.setTopDimension(id, QLatin1String(p.dimension), std::nullopt, std::nullopt);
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
        settleUi();
    }

    AdwaitaIconTheme pin;
    UserDefaults frameDefaults;
    std::optional<AuthUser> account;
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
