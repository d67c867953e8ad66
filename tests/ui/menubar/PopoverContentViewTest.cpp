// The popover's content: the greeting, what a render shows over each kind of store, the column's
// spacing as parts come and go, the measure page and its examples, the banners' taps, the footer,
// the callbacks, and what assistive technology reads.
#include "PopoverContentTestSupport.h"

#include "ui/design/AILabelPill.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/Popover.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/design/ArrangedStack.h"
#include "ui/mainwindow/DailyTileCard.h"
#include "ui/mainwindow/TileDetailPopup.h"
#include "ui/mentor/FirstFiveRewritesCard.h"
#include "ui/menubar/AchievementBanner.h"
#include "ui/reports/MeasureDetailPanelView.h"
#include "ui/reports/WhatWeSeeTeaserView.h"

#include "mentor/FirstFiveRewrites.h"
#include "support/UiTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QUrl>

namespace {

using namespace QuorrinBrand;
using namespace ReadoutFixtures;

class Content : public UiTest, public ContentFixture {
protected:
    std::unique_ptr<PopoverContentView> shown(Database* db = nullptr) {
        auto view = make(db);
        view->onResize = [this](QSize size) { resizes << size; };
        view->show();
        view->render();
        settle();
        return view;
    }
    static QPoint at(const QWidget* w, const PopoverContentView& view) { return w->mapTo(&view, QPoint()); }

    QList<QSize> resizes;
};

TEST(PopoverGreeting, TheTrimmedFirstNameElseTheDisplayNamesFirstWordElseNoName) {
    struct Case {
        std::optional<QString> first, display;
        QString greeting;
    } cases[] = {
        {"  Ada \n", "Ada Lovelace", "Hello Ada, how are you thinking today?"},
        {std::nullopt, "Grace Brewster Hopper", "Hello Grace, how are you thinking today?"},
        {"", "  Grace  Hopper ", "Hello Grace, how are you thinking today?"},
        {" \t", "   ", "Hello, how are you thinking today?"},
        {std::nullopt, std::nullopt, "Hello, how are you thinking today?"},
        {"\n", "\tLin\tMa", "Hello Lin\tMa, how are you thinking today?"}, // split at spaces only
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverContentView::heroGreeting(c.first, c.display), c.greeting);
}

TEST_F(Content, TheGreetingNamesTheSignedInUserAndKeepsToTwoLinesAtTheLargestText) {
    auto view = shown();
    EXPECT_EQ(view->heroLabel()->text(), QStringLiteral("Hello, how are you thinking today?"));
    user = AuthUser{};
    user->firstName = QStringLiteral("Maximiliana-Theodora");
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    view->render();
    settle();
    const BrandLabel* hero = view->heroLabel();
    EXPECT_EQ(hero->text(), QStringLiteral("Hello Maximiliana-Theodora, how are you thinking today?"));
    EXPECT_NEAR(hero->runs().front().font.pointSizeF(), systemFont(22.1).pointSizeF(), 0.01);
    EXPECT_EQ(hero->runs().front().font.weight(), QFont::DemiBold);
    EXPECT_LE(hero->width(), 320);
    EXPECT_EQ(hero->displayedLineCount(), 2);
    EXPECT_FALSE(hero->isTruncated());
}

TEST_F(Content, ARenderShowsWhatEachStoreHolds) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool closedStore;
        bool banner;
        bool teaser;
        bool card;
        QString line;
    } cases[] = {
        {"a new user", [] {}, false, false, false, true, "1 of 5. The onboarding rewrite counts."},
        {"sixty days with milestones", [this] { fillSixtyDays(); }, false, true, true, true,
         "3 of 5. Ctrl+Shift+M in any prompt field adds the next."},
        {"the card done", [this] { defaults.set(QString::fromLatin1(FirstFiveRewrites::doneKey), true); },
         false, true, true, false, ""},
        {"an unreadable milestone queue",
         [this] { defaults.set(QString::fromLatin1(MilestoneStore::pendingKey), QStringLiteral("[{]")); },
         false, false, true, false, ""},
        {"a closed store", [this] { FirstFiveRewrites::clear(defaults); }, true, false, false, true,
         "1 of 5. The onboarding rewrite counts."},
    };
    Database closed(root.path() + QStringLiteral("/never-opened.db"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        auto view = shown(c.closedStore ? &closed : nullptr);
        EXPECT_EQ(view->achievementBanner()->isVisibleTo(view.get()), c.banner);
        EXPECT_EQ(view->whatWeSeeTeaser()->isVisibleTo(view.get()), c.teaser);
        EXPECT_EQ(view->firstFiveCard()->isVisibleTo(view.get()), c.card);
        EXPECT_TRUE(view->measuresPanel()->isVisibleTo(view.get()));
        EXPECT_FALSE(view->axBanner()->isVisibleTo(view.get())) << "the controller's to show";
        if (c.card)
            EXPECT_EQ(view->firstFiveCard()->line()->text(), c.line);
        if (c.banner) {
            EXPECT_EQ(view->achievementBanner()->kickerLabel()->text(), QStringLiteral("MILESTONE"))
                << "the oldest";
            EXPECT_EQ(view->achievementBanner()->verdictLabel()->text(), QStringLiteral("100 PROMPTS"));
        }
        if (c.teaser) {
            EXPECT_EQ(view->whatWeSeeTeaser()->currentDimensionKey(), breadth);
            EXPECT_EQ(
                view->whatWeSeeTeaser()->narrativeLabel()->text(),
                QStringLiteral("Breadth of approach has been showing up more in your prompts lately, and the "
                               "pattern is settling in as a strength."));
        }
    }
}

TEST_F(Content, TheColumnKeepsItsSpacingAndAHiddenPartTakesItsSpacingWithIt) {
    fillSixtyDays();
    auto view = shown();
    EXPECT_EQ(view->size(), QSize(360, 600));
    ArrangedStack* stack = view->arranged();
    // Banner hidden: the milestone banner leads at the top inset.
    EXPECT_EQ(at(view->achievementBanner(), *view), QPoint(20, 28));
    EXPECT_EQ(stack->spacingAfter(view->axBanner()), 0);
    view->setAccessibilityBannerVisible(true);
    settle();
    EXPECT_EQ(at(view->axBanner(), *view), QPoint(20, 28));
    EXPECT_EQ(view->axBanner()->size(), QSize(320, 34));
    EXPECT_EQ(at(view->achievementBanner(), *view).y(), 28 + 34 + 12);
    const struct {
        QWidget* part;
        int after;
    } spacing[] = {{view->axBanner(), 12},      {view->achievementBanner(), 12}, {view->heroLabel(), 10},
                   {view->measuresPanel(), 12}, {view->whatWeSeeTeaser(), 12},   {view->firstFiveCard(), 12},
                   {view->separator(), 16}};
    for (qsizetype i = 0; i + 1 < qsizetype(std::size(spacing)); ++i) {
        SCOPED_TRACE(i);
        const QWidget* part = spacing[i].part;
        EXPECT_EQ(at(spacing[i + 1].part, *view).y(),
                  at(part, *view).y() + part->height() + spacing[i].after);
        EXPECT_EQ(at(part, *view).x(), 20);
    }
    EXPECT_EQ(at(view->footer(), *view).y(), at(view->separator(), *view).y() + 1 + 16);
    EXPECT_EQ(view->separator()->size(), QSize(320, 1));
    EXPECT_COLOR_NEAR(grabImage(view->separator()).pixelColor(100, 0), lightOf(gray200()));
    EXPECT_LE(at(view->footer(), *view).y() + view->footer()->height(), 600 - 14);

    // Both banners and the teaser gone: the greeting leads and the tiles follow 10 below.
    view->setAccessibilityBannerVisible(false);
    milestones.setPending({});
    FirstFiveRewrites::clear(defaults);
    defaults.set(QString::fromLatin1(FirstFiveRewrites::doneKey), true);
    view->render();
    settle();
    EXPECT_EQ(at(view->heroLabel(), *view), QPoint(20, 28));
    EXPECT_EQ(at(view->measuresPanel(), *view).y(), 28 + view->heroLabel()->height() + 10);
    EXPECT_EQ(at(view->separator(), *view).y(),
              at(view->whatWeSeeTeaser(), *view).y() + view->whatWeSeeTeaser()->height() + 12);
}

TEST_F(Content, TheSurfaceShowsThroughTheColumnAndTheMeasurePageInLightAndDark) {
    fillSixtyDays();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        switchTo(dark);
        auto view = shown();
        const QColor surfaceColor = dark ? darkOf(surface()) : lightOf(surface());
        EXPECT_COLOR_NEAR(pixel(view->grab().toImage(), 4, 596), surfaceColor);
        view->whatWeSeeTeaser()->accessibilityPerformPress();
        settle();
        EXPECT_COLOR_NEAR(pixel(view->grab().toImage(), 4, 596), surfaceColor);
    }
}

TEST_F(Content, TheTeaserOpensTheMeasureAndBackReturnsEachTimeAskingFor360By600) {
    fillSixtyDays();
    auto view = shown();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mousePress(view->whatWeSeeTeaser(), Qt::LeftButton, {}, QPoint(10, 10));
        settle();
        EXPECT_FALSE(view->mainStack()->isVisibleTo(view.get()));
        EXPECT_TRUE(view->measureDetailPanel()->isVisibleTo(view.get()));
        EXPECT_EQ(view->measureDetailPanel()->geometry(), view->rect());
        EXPECT_EQ(view->measureDetailPanel()->currentDimensionKey(), breadth);
        EXPECT_EQ(view->measureDetailPanel()->titleLabel()->text(), QStringLiteral("Breadth of approach"));
        EXPECT_EQ(view->measureDetailPanel()->readoutLabel()->text(),
                  view->whatWeSeeTeaser()->narrativeLabel()->text());
        QTest::mouseClick(view->measureDetailPanel()->backButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(view->mainStack()->isVisibleTo(view.get()));
        EXPECT_FALSE(view->measureDetailPanel()->isVisibleTo(view.get()));
    }
    EXPECT_EQ(resizes, QList<QSize>(4, QSize(360, 600)));
    view->onResize = nullptr;
    view->whatWeSeeTeaser()->accessibilityPerformPress(); // unset: the page opens, nothing is asked
    EXPECT_TRUE(view->measureDetailPanel()->isVisibleTo(view.get()));
}

TEST_F(Content, TheExampleAskedForFollowsTheReadoutAndWhatIsStored) {
    // Information management is strong (did well), task management quiet (could grow).
    const QString long1 = QStringLiteral("please break this release plan into ordered steps with owners");
    struct Case {
        const char* what;
        QString key;
        bool history;
        bool stored;
        QString prompt, eyebrow, body;
    } cases[] = {
        {"no readout", task, false, true, "", "", ""},
        {"could grow, stored", task, true, true, "\u201C" + long1 + "\u201D", "ONE WAY TO GROW THIS",
         "\u201CName the outcome first, then the steps.\u201D\n\n It names the outcome. "},
        {"could grow, none stored", task, true, false, "", "", ""},
        {"did well, stored", info, true, true, "\u201C" + long1 + "\u201D", "WHY THIS LANDED",
         "  because it asks why "},
        {"did well, none stored", info, true, false, "", "", ""},
    };
    const QString noExample = QStringLiteral("We don't have an example to show for this measure yet \u2014 "
                                             "it'll appear after the next analysis runs.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixtures::RawDb(store.fileURL(), QString::fromLatin1(Database::testKey))
            .exec("DELETE FROM daily_analyses; DELETE FROM prompts; DELETE FROM prompt_top_dimensions; "
                  "DELETE FROM prompt_growth_rewrites;");
        if (c.history)
            writeAnalyses(store, days(10, {{info, 4}, {task, 2}}));
        if (c.stored) {
            const std::int64_t id = store.insertPrompt(
                StoreFixtures::localTs(QStringLiteral("2025-03-13 09:00")), QStringLiteral("com.openai.chat"),
                "\n\n  " + long1 + "  \n", long1, QStringLiteral("none"));
            if (c.key == task)
                store.setGrowthRewrite(id, task,
                                       QStringLiteral("  Name the outcome first, then the steps.\n"),
                                       QStringLiteral(" It names the outcome. "));
            else
                store.setTopDimension(id, info, QStringLiteral("  because it asks why "), std::nullopt);
        }
        auto view = shown();
        view->whatWeSeeTeaser()->onTap(c.key); // as the teaser hands a measure over
        MeasureDetailPanelView* panel = view->measureDetailPanel();
        EXPECT_EQ(panel->exampleButton()->isVisibleTo(panel), c.history);
        panel->handleExampleRequest();
        settle();
        EXPECT_TRUE(panel->exampleContainer()->isVisibleTo(panel));
        const bool shownExample = c.history && c.stored;
        EXPECT_EQ(panel->examplePromptLabel()->text(), shownExample ? c.prompt : QString());
        EXPECT_EQ(panel->exampleEyebrow()->text(), shownExample ? c.eyebrow : QString());
        EXPECT_EQ(panel->exampleBodyLabel()->text(), shownExample ? c.body : noExample);
    }
}

TEST_F(Content, TheAccessibilityBannerAsksForTrustAndOpensTheSettingsOnlyWhenStillWithout) {
    struct Case {
        bool granted;
        int opened;
        int offers;
    } cases[] = {{true, 0, 1}, {false, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.granted);
        accessibility->setTrusted(false);
        accessibility->grantOnPrompt = c.granted;
        accessibility->prompts = 0;
        launcherOffers = 0;
        const size_t before = workspace->openedURLs().size();
        auto view = shown();
        view->setAccessibilityBannerVisible(true);
        settle();
        QTest::mouseClick(view->axBanner(), Qt::LeftButton);
        EXPECT_EQ(accessibility->prompts, 1);
        EXPECT_EQ(int(workspace->openedURLs().size() - before), c.opened);
        if (c.opened)
            EXPECT_EQ(workspace->openedURLs().back(), QUrl(Workspace::accessibilitySettingsURL));
        EXPECT_EQ(launcherOffers, c.offers);
    }
}

// The banner reads whole at every text size: one line in its 34 px where that holds it, a taller
// banner with the title wrapped where it does not (the largest text), never "…" over the instruction.
TEST_F(Content, TheAccessibilityBannerReadsWholeAtEveryTextSize) {
    const QString title = QStringLiteral("Accessibility access is off \u2014 tap to fix  \u203A");
    const struct {
        Config::TextScaleOverride scale;
        double size;
        int lines;
    } cases[] = {
        {Config::TextScaleOverride::default_, 13, 1},
        {Config::TextScaleOverride::larger, 14.95, 1},
        {Config::TextScaleOverride::largest, 16.9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Config::shared().setTextScaleOverride(c.scale);
        auto view = shown();
        view->setAccessibilityBannerVisible(true);
        settle();
        BrandButton* banner = view->axBanner();
        BrandLabel* label = view->axBannerTitle();
        EXPECT_EQ(label->text(), title);
        EXPECT_EQ(label->displayedLineCount(), c.lines);
        EXPECT_FALSE(label->isTruncated());
        EXPECT_NEAR(label->runs().front().font.pointSizeF(), systemFont(c.size).pointSizeF(), 0.01);
        EXPECT_EQ(banner->width(), 320);
        if (c.lines == 1)
            EXPECT_EQ(banner->height(), 34);
        else
            EXPECT_GT(banner->height(), 34);
        // The title sits inside the banner, centred, 10 px from either side.
        EXPECT_EQ(label->geometry().left(), 10);
        EXPECT_EQ(label->geometry().right() + 1, 310);
        EXPECT_NEAR(label->geometry().center().y(), banner->rect().center().y(), 1);
        EXPECT_GE(label->geometry().top(), 0);
        EXPECT_LE(label->geometry().bottom(), banner->height() - 1);
        // What comes below keeps its 12 px after the banner, however tall it has grown.
        EXPECT_EQ(at(view->heroLabel(), *view).y(), at(banner, *view).y() + banner->height() + 12);
        EXPECT_TRUE(banner->toolTip().contains(QStringLiteral("--force-renderer-accessibility")));
        EXPECT_TRUE(banner->toolTip().startsWith(
            QStringLiteral("Quorrin can't read your prompts until the desktop's")));
        EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(Content, EveryCallbackReachesTheControllerAndNoneIsNeeded) {
    fillSixtyDays();
    auto view = shown();
    QStringList calls;
    QWidget* shareAnchor = nullptr;
    std::optional<PendingMilestone> shared;
    view->onOpenWindow = [&] { calls << "open"; };
    view->onExpandRequested = [&] { calls << "expand"; };
    view->onShareRequested = [&](QWidget* anchor) {
        calls << "share";
        shareAnchor = anchor;
    };
    view->onMilestoneShareRequested = [&](const PendingMilestone& m, QWidget* anchor) {
        calls << "milestone";
        shared = m;
        EXPECT_EQ(anchor, view->achievementBanner()->shareButton());
    };
    QTest::mouseClick(view->openButton(), Qt::LeftButton);
    view->measuresPanel()->onExpandClick();
    view->measuresPanel()->onShareClick(view->openButton());
    QTest::mouseClick(view->achievementBanner()->shareButton(), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"open", "expand", "share", "milestone"}));
    EXPECT_EQ(shareAnchor, view->openButton());
    EXPECT_EQ(shared->kind, MilestoneKind::totalPrompts(100));

    // None set: nothing happens.
    view->onOpenWindow = nullptr;
    view->onExpandRequested = nullptr;
    view->onShareRequested = nullptr;
    view->onMilestoneShareRequested = nullptr;
    view->handleOpenWindowTap();
    view->measuresPanel()->onExpandClick();
    view->measuresPanel()->onShareClick(nullptr);
    view->achievementBanner()->shareTapped();

    // The view gone: what it installed on its parts does nothing.
    auto expand = view->measuresPanel()->onExpandClick;
    auto tap = view->whatWeSeeTeaser()->onTap;
    auto back = view->measureDetailPanel()->onBack;
    view.reset();
    expand();
    tap(info);
    back();
    EXPECT_EQ(calls.size(), 4);
}

TEST_F(Content, TheFooterShowsTheWordmarkAndOpensTheMainWindow) {
    auto view = shown();
    EXPECT_EQ(view->openButton()->text(), QStringLiteral("Open Pondrel  \u2197"));
    const QPixmap mark = view->wordmark()->pixmap();
    ASSERT_FALSE(mark.isNull());
    const QSizeF shownSize = QSizeF(mark.size()) / mark.devicePixelRatio();
    EXPECT_NEAR(shownSize.height(), 14, 1);
    EXPECT_LE(shownSize.width(), 110);
    EXPECT_EQ(at(view->openButton(), *view).x() + view->openButton()->width(), 340) << "flush right";
    const QImage image = mark.toImage();
    int maxAlpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            maxAlpha = std::max(maxAlpha, image.pixelColor(x, y).alpha());
    EXPECT_NEAR(maxAlpha, 153, 3) << "60 % opacity";
}

TEST_F(Content, ATileOpensItsDetailAboveItOverThePopoverAndEscClosesItFirst) {
    auto view = shown();
    view->move(200, 300); // room above the tiles
    settle();
    TileDetailPopover::Detail detail;
    detail.dayName = QStringLiteral("Friday");
    detail.date = QStringLiteral("March 14");
    detail.time = QStringLiteral("9:00 AM");
    detail.promptText = QStringLiteral("a prompt");
    const QRectF tile(40, 20, 24, 24);
    view->measuresPanel()->onTileClick(detail, view->measuresPanel(), tile);
    settle();
    ASSERT_TRUE(view->tileDetailPopover()->isShown());
    const QRect popup = view->tileDetailPopover()->popover()->geometry();
    const QPoint tileTop = view->measuresPanel()->mapToGlobal(QPoint(40, 20));
    EXPECT_LE(popup.bottom(), tileTop.y()) << "above the tile";
    QTest::keyClick(view->tileDetailPopover()->popover(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->tileDetailPopover()->isShown());
    EXPECT_TRUE(view->isVisible());
}

TEST_F(Content, AssistiveTechnologyReadsEachPartsRoleAndName) {
    fillSixtyDays();
    auto view = shown();
    view->setAccessibilityBannerVisible(true);
    settle();
    struct Case {
        QWidget* part;
        QAccessible::Role role;
        QString name;
    } cases[] = {
        {view->axBanner(), QAccessible::Button, "Accessibility access is off \u2014 tap to fix  \u203A"},
        {view->openButton(), QAccessible::Button, "Open Pondrel  \u2197"},
        {view->achievementBanner()->closeButton(), QAccessible::Button, "Dismiss milestone"},
        {view->whatWeSeeTeaser(), QAccessible::Button,
         "What we see today: " + view->whatWeSeeTeaser()->narrativeLabel()->text()},
        {view->firstFiveCard(), QAccessible::Grouping,
         "Your first 5 rewrites. 3 of 5. Ctrl+Shift+M in any prompt field adds the next."},
        {view->heroLabel(), QAccessible::StaticText, "Hello, how are you thinking today?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(c.part);
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->role(), c.role);
        EXPECT_EQ(a11y->text(QAccessible::Name), c.name);
    }
}

} // namespace
