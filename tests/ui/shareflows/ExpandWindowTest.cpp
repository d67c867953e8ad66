#include "ui/sharing/ExpandWindowController.h"

#include "ShareFlowSupport.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/sharing/ExpandWallContentView.h"
#include "ui/sharing/PrimaryActionButton.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

using namespace ShareFlowFixtures;

QString dayKey(int daysFromToday) {
    return QDate::currentDate().addDays(daysFromToday).toString("yyyy-MM-dd");
}

QString shortDate(int daysFromToday) {
    return QLocale().toString(QDate::currentDate().addDays(daysFromToday), "MMM d");
}

class ExpandWindowTest : public ShareFlowTest {
protected:
    std::unique_ptr<ExpandWindowController> open(const QString& day) {
        ExpandWindowController::Dependencies d;
        d.sharing = services();
        d.defaults = &defaults;
        return std::make_unique<ExpandWindowController>(day, std::move(d));
    }
    // Prompts three days ago, yesterday and today; none two days ago.
    void fillThreeDays() {
        prompt(dayKey(-3) + " 09:00", QMap<QString, int>{{info, 4}});
        prompt(dayKey(-1) + " 09:00", QMap<QString, int>{{task, 3}});
        prompt(dayKey(-1) + " 10:00", QMap<QString, int>{{breadth, 5}});
        prompt(dayKey(0) + " 00:01", QMap<QString, int>{{quant, 2}});
    }
};

TEST_F(ExpandWindowTest, StepsThroughTheDaysWithPromptsAndNeverPastTodayOrTheFirstDay) {
    fillThreeDays();
    struct Case {
        const char* name;
        int startAt;             // days from today
        std::vector<int> steps;  // navigate(step) each
        int expected;            // days from today
        std::optional<int> prev; // the previous-day button's day, none: "‹" and disabled
        bool today;
    };
    const std::vector<Case> cases = {
        {"today", 0, {}, 0, -1, true},
        {"forward from yesterday lands on today", -1, {1}, 0, -1, true},
        {"nothing after today", 0, {1, 1}, 0, -1, true},
        {"back from the day after the first lands on it", -2, {-1}, -3, std::nullopt, false},
        {"nothing before the first day", -3, {-1}, -3, std::nullopt, false},
        {"an empty day between is still a day", -1, {-1}, -2, -3, false},
        {"back twice from today", 0, {-1, -1, -1, -1}, -3, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = open(dayKey(c.startAt));
        for (int step : c.steps)
            window->navigate(step);
        ExpandWallContentView* wall = window->wallContent();
        EXPECT_EQ(window->displayedDate(), dayKey(c.expected));
        EXPECT_EQ(wall->prevButton()->isEnabled(), c.prev.has_value());
        const QString prevTitle =
            c.prev ? QStringLiteral("\u2039 ") +
                         QLocale().toString(QDate::currentDate().addDays(*c.prev), "ddd, MMM d")
                   : QStringLiteral("\u2039");
        EXPECT_EQ(wall->prevButton()->text(), prevTitle);
        EXPECT_EQ(wall->todayButton()->isEnabled(), !c.today);
        EXPECT_EQ(wall->nextButton()->isEnabled(), !c.today);
        EXPECT_EQ(window->window()->windowTitle(),
                  QStringLiteral("Your thinking \u00B7 ") +
                      QLocale().toString(QDate::currentDate().addDays(c.expected), "dddd, MMM d"));
    }

    auto window = open(dayKey(-3));
    window->wallContent()->todayButton()->click();
    EXPECT_EQ(window->displayedDate(), dayKey(0)) << "Today goes back to today";
}

TEST_F(ExpandWindowTest, AKeyThatDoesNotParseIsItsOwnHeadlineAndLeavesNavigationInert) {
    fillThreeDays();
    auto window = open("someday");
    ExpandWallContentView* wall = window->wallContent();
    EXPECT_EQ(wall->titleLabel()->text(), "someday");
    EXPECT_EQ(wall->metaLabel()->text(), QStringLiteral(" \u00B7 no prompts yet"));
    EXPECT_FALSE(wall->prevButton()->isEnabled());
    window->navigate(-1);
    window->navigate(1);
    EXPECT_EQ(window->displayedDate(), "someday");
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("Your thinking \u00B7 someday"));
    EXPECT_FALSE(wall->shareButton()->isEnabled());
}

TEST_F(ExpandWindowTest, WithNoPromptsStoredThereIsNoWayBackAndNothingToShare) {
    auto window = open(dayKey(0));
    ExpandWallContentView* wall = window->wallContent();
    EXPECT_FALSE(wall->prevButton()->isEnabled());
    EXPECT_EQ(wall->metaLabel()->text(), shortDate(0) + QStringLiteral(" \u00B7 no prompts yet"));
    EXPECT_EQ(wall->wallTopLabel()->text(), wall->metaLabel()->text());
    EXPECT_TRUE(wall->canvas()->tiles().isEmpty());
    EXPECT_FALSE(wall->shareButton()->isEnabled());
    window->navigate(-1);
    EXPECT_EQ(window->displayedDate(), dayKey(-1)) << "no lower bound without prompts";
}

TEST_F(ExpandWindowTest, TheMetaLineCountsPromptsWhileTheShareCountsTilesWithRewrites) {
    prompt(dayKey(0) + " 00:01", QMap<QString, int>{{info, 4}});
    prompt(dayKey(0) + " 00:02");
    store.recordRewriteEvent(task, "before", "after");
    auto window = open(dayKey(0));
    ExpandWallContentView* wall = window->wallContent();
    EXPECT_EQ(wall->titleLabel()->text(),
              QLocale().toString(QDate::currentDate(), "dddd") + QStringLiteral(", the day's thinking."));
    EXPECT_EQ(wall->metaLabel()->text(), shortDate(0) + QStringLiteral(" \u00B7 2 prompts"));
    EXPECT_EQ(wall->lastDateText(), shortDate(0) + QStringLiteral(" \u00B7 3 prompts"));
    EXPECT_EQ(wall->lastDateLabel(), shortDate(0));
    EXPECT_EQ(wall->canvas()->tiles().size(), 3);

    wall->handleShare();
    ASSERT_TRUE(waitForSheetOrAlert());
    const std::vector<QJsonObject> payloads = posts();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0]["promptCount"].toInt(), 3);
    EXPECT_EQ(payloads[0]["dateLabel"].toString(), shortDate(0));
    EXPECT_EQ(logLinesStarting("expand-share: format=png pattern=").size(), 1);
}

TEST_F(ExpandWindowTest, ShareIsIgnoredWhileItRendersAndTheButtonSaysSo) {
    promptsToday(16);
    auto window = open(dayKey(0));
    ExpandWallContentView* wall = window->wallContent();
    ASSERT_TRUE(wall->shareButton()->isEnabled());
    EXPECT_EQ(wall->shareButton()->text(), QStringLiteral("Share your thinking \u2192"));
    wall->shareButton()->click();
    EXPECT_TRUE(wall->isRendering());
    EXPECT_EQ(wall->shareButton()->text(), QStringLiteral("Rendering\u2026"));
    EXPECT_FALSE(wall->shareButton()->isEnabled());
    wall->handleShare();
    window->refresh();
    EXPECT_FALSE(wall->shareButton()->isEnabled()) << "a refresh leaves the button alone";
    ASSERT_TRUE(waitForSheetOrAlert());
    EXPECT_FALSE(wall->isRendering());
    EXPECT_TRUE(wall->shareButton()->isEnabled());
    EXPECT_EQ(wall->shareButton()->text(), QStringLiteral("Share your thinking \u2192"));
    EXPECT_EQ(contextAsks.size(), 1);
    EXPECT_EQ(posts().size(), 1u);

    ASSERT_EQ(sheet->shown.size(), 1u);
    const ShareItem& item = sheet->shown[0].item;
    ASSERT_TRUE(item.isCaption()) << "sixteen lit tiles have a pattern with a caption";
    EXPECT_TRUE(
        item.caption->endsWith(service.baseURL() + "/s/0123456789abcd-" + QString(dayKey(0)).remove('-')));
    const PrimaryActionButton* button = wall->shareButton();
    EXPECT_EQ(sheet->shown[0].anchor.global, QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    ASSERT_EQ(outputFiles().size(), 1u);
    clock->advance(60);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(ExpandWindowTest, AFailedWallShowsItsAlertAndEndsTheRendering) {
    promptsToday(3);
    WallShareRenderer::Testing::Hooks hooks;
    const QString folder = output.path();
    hooks.folder = [folder] { return folder; };
    hooks.fails = [](int code) { return code == 20 || code == 50; };
    WallShareRenderer::Testing::install(hooks);
    auto window = open(dayKey(0));
    window->wallContent()->handleShare();
    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't render your wall");
    EXPECT_TRUE(alerts[0].text.startsWith("The GIF render failed: ")) << alerts[0].text.toStdString();
    EXPECT_FALSE(window->wallContent()->isRendering());
    const std::vector<QJsonObject> payloads = posts();
    ASSERT_EQ(payloads.size(), 1u) << "the page is made without a preview";
    EXPECT_FALSE(payloads[0].contains("ogImagePngBase64"));
    EXPECT_EQ(logLinesStarting("expand-share: OG image render failed: ").size(), 1);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(ExpandWindowTest, ClosedDuringAShareItShowsNothing) {
    promptsToday(3);
    QSemaphore release;
    context = {};
    ShareServices s = services();
    const auto resolve = s.resolveShareContext;
    s.resolveShareContext = [&release, resolve](const QList<TileCanvas::Tile>& tiles, const QString& day) {
        release.tryAcquire(1, 10000);
        return resolve(tiles, day);
    };
    ExpandWindowController::Dependencies d;
    d.sharing = s;
    d.defaults = &defaults;
    auto window = std::make_unique<ExpandWindowController>(dayKey(0), std::move(d));
    window->wallContent()->handleShare();
    window.reset();
    release.release();
    ASSERT_TRUE(eventually([&] {
        client.waitForBackgroundWork();
        return service.callCount("POST", "/api/share-create") == 1;
    })) << "the road runs to its end";
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_TRUE(sheet->shown.empty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ExpandWindowTest, ARefreshKeepsTheShownDayAndReloadsIt) {
    fillThreeDays();
    auto window = open(dayKey(0));
    window->navigate(-1);
    prompt(dayKey(-1) + " 11:00", QMap<QString, int>{{quant, 4}});
    window->refresh();
    EXPECT_EQ(window->displayedDate(), dayKey(-1));
    EXPECT_EQ(window->wallContent()->metaLabel()->text(),
              shortDate(-1) + QStringLiteral(" \u00B7 3 prompts"));
}

TEST_F(ExpandWindowTest, OpensCentredTheFirstTimeAndWhereTheUserLeftItAfterwards) {
    auto first = open(dayKey(0));
    first->present();
    settle();
    CloseOnCommandWWindow* window = first->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(880, 640));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - available.center().x()), 2)
        << "QRect centres round down";
    EXPECT_LE(std::abs(window->frameGeometry().center().y() - available.center().y()), 2);
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));

    window->move(40, 60);
    window->resize(700, 500);
    settle();
    bool closed = false;
    first->onClose = [&closed] { closed = true; };
    window->close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(defaults.dataForKey(ExpandWindowController::frameKey).has_value());

    auto second = open(dayKey(0));
    second->present();
    settle();
    EXPECT_EQ(second->window()->size(), QSize(700, 500));
    EXPECT_EQ(second->window()->pos(), window->pos());
}

struct MendCase {
    const char* zone;
    const char* firstPromptLocal; // days before today and a time
    int firstDay;                 // days from today of the first prompt's local day
};

TEST_F(ExpandWindowTest, TheFirstDayIsTheLocalDayOfTheFirstPrompt) {
    const std::vector<MendCase> cases = {
        {"America/New_York", "21:00", -5}, // after 19:00 the UTC date is already the next day
        {"Asia/Tokyo", "08:00", -5},       // before 09:00 the UTC date is still the day before
    };
    for (const MendCase& c : cases) {
        SCOPED_TRACE(c.zone);
        StoreFixtures::ScopedTimeZone zone(c.zone);
        store.forgetEverything();
        prompt(dayKey(c.firstDay) + " " + c.firstPromptLocal, QMap<QString, int>{{info, 3}});
        prompt(dayKey(-1) + " 12:00", QMap<QString, int>{{info, 3}});
        auto window = open(dayKey(c.firstDay + 1));
        EXPECT_TRUE(window->wallContent()->prevButton()->isEnabled());
        window->navigate(-1);
        EXPECT_EQ(window->displayedDate(), dayKey(c.firstDay)) << "the first prompt's day is shown";
        EXPECT_EQ(window->wallContent()->metaLabel()->text(),
                  shortDate(c.firstDay) + QStringLiteral(" \u00B7 1 prompt"));
        EXPECT_FALSE(window->wallContent()->prevButton()->isEnabled());
        window->navigate(-1);
        EXPECT_EQ(window->displayedDate(), dayKey(c.firstDay)) << "and no empty day before it";
    }
}

TEST_F(ExpandWindowTest, TheShareButtonIsGreyWhenDisabledItsHoverShadeOverItAndTheBrandOtherwise) {
    CloseOnCommandWWindow host;
    auto* button = new PrimaryActionButton(QStringLiteral("Share your thinking \u2192"), &host);
    host.resize(300, 80);
    button->move(20, 20);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(eventually([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    settle();
    const auto middle = [&] {
        const QImage picture = grabImage(button);
        return picture.pixelColor(4, picture.height() / 2);
    };
    EXPECT_EQ(button->height(), 32);
    EXPECT_COLOR_NEAR(middle(), lightOf(QuorrinBrand::primary()));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(25, 25));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovering());
    EXPECT_COLOR_NEAR(middle(), lightOf(QuorrinBrand::primaryHover()));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovering());
    button->setEnabled(false);
    EXPECT_COLOR_NEAR(middle(), lightOf(QuorrinBrand::gray300()));
    ASSERT_TRUE(button->brandedTitle().has_value());
    EXPECT_NEAR(button->brandedTitle()->color.light.alphaF(), 0.6, 0.01);
    switchTo(true);
    EXPECT_COLOR_NEAR(middle(), darkOf(QuorrinBrand::gray300()));
    button->setEnabled(true);
    EXPECT_COLOR_NEAR(middle(), darkOf(QuorrinBrand::primary()));
    EXPECT_EQ(button->brandedTitle()->color.light, QColor(Qt::white));
}

} // namespace
