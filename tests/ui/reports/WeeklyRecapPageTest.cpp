// The weekly recap page and the weekly history page: cards, pill, highlights, stepping and sharing.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "recaps/RecapDataSource.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/RecapAccordionView.h"
#include "ui/reports/RecapWeeklyMuralView.h"
#include "ui/reports/WeeklyHistoryView.h"
#include "ui/reports/WeeklyRecapScrollView.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = WeeklyShiftAnnotation::Kind;

RecapInsights::Weekly week(const QString& ending = QStringLiteral("2025-07-06")) {
    RecapInsights::Weekly w;
    w.headerTitle = QStringLiteral("A week of your thinking");
    w.headerRangeLabel = QStringLiteral("Jun 30 \u2014 Jul 6");
    w.headerMeta = QStringLiteral("40 prompts \u00B7 5 of 7 days");
    const QStringList dates = RecapDataSource::sevenISODates(ending);
    for (int i = 0; i < dates.size(); ++i) {
        RecapInsights::DayBlock day;
        day.weekdayShort = WeeklyRecapScrollView::weekdayDisplay(dates[i]);
        day.dateShort = dates[i].right(2);
        day.promptCount = i * 2;
        for (int t = 0; t < i * 2; ++t)
            day.tiles.append(
                {t + 1, TileRenderState::scoredLit(QStringLiteral("task_management"), 1 + t % 5)});
        day.isOffDay = i == 2;
        w.dayBlocks.append(day);
    }
    w.headline.label = QStringLiteral("ORDER FROM CHAOS");
    w.headline.kicker = QStringLiteral("THIS WEEK'S THINKING");
    w.headline.dominantDimension = QStringLiteral("task_management");
    w.headline.dominantSharePercent = 42;
    w.headline.dominantLensSummary = QStringLiteral("led with tasks");
    w.headline.observation = QStringLiteral("Most of the week went into ordering the work.");
    w.shift = WeeklyShiftAnnotation::increase(QStringLiteral("task_management"), 9);
    w.highlights.mostPromptsDay = WeeklyHighlights::MostPrompts{QStringLiteral("2025-07-01"), 14};
    w.highlights.mostVariedDay = QStringLiteral("2025-07-03");
    w.highlights.peakDimensionDay = WeeklyHighlights::PeakDimension{QStringLiteral("2025-07-04"),
                                                                    QStringLiteral("task_management"), 0.456};
    w.rewriteOpportunityLine =
        QStringLiteral("1 of this week's lightest prompts went out without a Ctrl+Shift+M rewrite.");
    RecapInsights::LensSummary lens;
    lens.dimension = QStringLiteral("task_management");
    lens.displayName = QStringLiteral("Task management");
    lens.role = RecapInsights::LensRole::strongest;
    lens.promptCount = 20;
    lens.sharePercent = 50;
    lens.observation = QStringLiteral("Steps before asks.");
    w.lenses = {lens, lens};
    w.carryForward = {QStringLiteral("CARRY INTO NEXT WEEK"), QStringLiteral("Name the goal first."), {}};
    w.weekEndingISO = ending;
    return w;
}

QStringList cards(const WeeklyRecapScrollView& page) {
    QStringList names;
    QLayout* stack = page.contentStack();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* w = stack->itemAt(i)->widget();
        if (!w)
            continue;
        if (qobject_cast<RecapAccordionView*>(w))
            names << QStringLiteral("accordion");
        else if (auto* label = qobject_cast<BrandLabel*>(w))
            names << label->text();
        else
            names << w->objectName();
    }
    return names;
}

QStringList highlightTexts(const WeeklyRecapScrollView& page, const char* name) {
    QStringList texts;
    for (auto* label : page.findChildren<BrandLabel*>(QString::fromLatin1(name)))
        texts << label->text();
    return texts;
}

class WeeklyRecapPage : public UiTest {
protected:
    void TearDown() override {
        WeeklyRecapScrollView::setShareFlow({});
        UiTest::TearDown();
    }
};

TEST_F(WeeklyRecapPage, CardsFollowTheSnapshot) {
    auto bare = week();
    bare.headline.label.reset();
    bare.rewriteOpportunityLine.reset();
    bare.lenses.clear();
    const struct {
        const char* name;
        RecapInsights::Weekly w;
        QStringList cards;
    } table[] = {
        {"full",
         week(),
         {"header", "muralCard", "patternCard", "highlights", "rewriteLineCard", "BY LENS", "accordion",
          "accordion", "carryForwardCard"}},
        {"no label, line or lenses",
         bare,
         {"header", "muralCard", "highlights", "BY LENS", "carryForwardCard"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        WeeklyRecapScrollView page(row.w, {}, {}, {});
        EXPECT_EQ(cards(page), row.cards);
        EXPECT_EQ(page.findChild<QWidget*>("shiftPill") != nullptr, row.w.headline.label.has_value())
            << "no pattern card, no pill";
        const auto accordions = page.findChildren<RecapAccordionView*>();
        for (int i = 0; i < accordions.size(); ++i)
            EXPECT_EQ(accordions[i]->isExpanded(), i == 0);
        ASSERT_EQ(page.mural()->dayViews().size(), 7);
    }
}

TEST_F(WeeklyRecapPage, TheShiftPillNamesTheRisingLens) {
    const struct {
        WeeklyShiftAnnotation shift;
        QString text;
    } table[] = {
        {WeeklyShiftAnnotation::increase("task_management", 9), "+9% TASKS vs last week"},
        {WeeklyShiftAnnotation::increase("quantitative", 12), "+12% QUANTITATIVE REASONING vs last week"},
        {WeeklyShiftAnnotation::increase("information_management", 5), "+5% INFORMATION vs last week"},
        {WeeklyShiftAnnotation::increase("breadth_of_approach", 7), "+7% BREADTH vs last week"},
        {WeeklyShiftAnnotation::steady(), ""},
        {WeeklyShiftAnnotation::firstWeek(), ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text.toStdString());
        auto w = week();
        w.shift = row.shift;
        WeeklyRecapScrollView page(w, {}, {}, {});
        auto* pill = page.findChild<BrandLabel*>("shiftPillLabel");
        if (row.text.isEmpty()) {
            EXPECT_EQ(pill, nullptr);
            continue;
        }
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->text(), row.text);
        EXPECT_EQ(pill->runs().front().color, QuorrinBrand::measureColor(row.shift.dim));
    }
}

TEST_F(WeeklyRecapPage, HighlightsPresentAndAbsent) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        WeeklyRecapScrollView page(week(), {}, {}, {});
        const QString tue = WeeklyRecapScrollView::weekdayDisplay("2025-07-01");
        EXPECT_FALSE(tue.isEmpty());
        EXPECT_EQ(highlightTexts(page, "highlightValue"),
                  QStringList({tue + QStringLiteral(" \u00B7 14"),
                               WeeklyRecapScrollView::weekdayDisplay("2025-07-03"),
                               WeeklyRecapScrollView::weekdayDisplay("2025-07-04")}));
        EXPECT_EQ(highlightTexts(page, "highlightDetail"),
                  QStringList({"Heaviest day of the week", "All four lenses present", "46% tasks"}));
    }
    {
        auto w = week();
        w.highlights.peakDimensionDay->share = 0.125;
        w.highlights.mostPromptsDay->isoDate = QStringLiteral("not a day");
        WeeklyRecapScrollView page(w, {}, {}, {});
        EXPECT_EQ(highlightTexts(page, "highlightDetail").last(), "13% tasks");
        EXPECT_EQ(highlightTexts(page, "highlightValue").first(), QStringLiteral(" \u00B7 14"))
            << "an empty weekday";
    }
    {
        auto w = week();
        w.highlights = {};
        WeeklyRecapScrollView page(w, {}, {}, {});
        EXPECT_EQ(highlightTexts(page, "highlightValue"), QStringList({"\u2014", "\u2014", "\u2014"}));
        EXPECT_EQ(highlightTexts(page, "highlightDetail"),
                  QStringList({"No data yet", "Not enough variety yet", "No clear peak yet"}));
        // The placeholder's gray300 in the shade that still reads on the card.
        for (auto* value : page.findChildren<BrandLabel*>("highlightValue"))
            EXPECT_EQ(value->runs().front().color, QuorrinBrand::textShade(QuorrinBrand::gray300()));
    }
    EXPECT_EQ(WeeklyRecapScrollView::weekdayDisplay("2025-13-40"), "");
    EXPECT_EQ(QLocale::system().toString(QDate(2025, 7, 1), "ddd"),
              WeeklyRecapScrollView::weekdayDisplay("2025-07-01"));
}

TEST_F(WeeklyRecapPage, LargestTextAndTheShareFlowGetsItsPage) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    {
        WeeklyRecapScrollView page(week(), {}, {}, {});
        EXPECT_DOUBLE_EQ(page.findChild<BrandLabel*>("headerTitle")->runs().front().font.pointSizeF(),
                         QuorrinBrand::systemFont(28.6, 600).pointSizeF());
        EXPECT_DOUBLE_EQ(page.findChild<BrandLabel*>("shareFigure")->runs().front().font.pointSizeF(),
                         QuorrinBrand::systemFont(36.4, 600).pointSizeF());
        EXPECT_DOUBLE_EQ(page.findChild<BrandLabel*>("highlightValue")->runs().front().font.pointSizeF(),
                         QuorrinBrand::systemFont(22.1, 600).pointSizeF());
    }
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);

    int stored = 0;
    WeeklyRecapScrollView page(
        week(), [&] { ++stored; }, [&] { ++stored; }, [&] { ++stored; });
    page.resize(840, 760);
    page.show();
    settle();
    EXPECT_EQ(page.shareButton()->text(), QStringLiteral("Share your week \u2192"));
    QTest::mouseClick(page.shareButton(), Qt::LeftButton); // no flow: nothing happens
    std::vector<std::pair<WeeklyRecapScrollView*, BrandButton*>> flows;
    WeeklyRecapScrollView::setShareFlow(
        [&](WeeklyRecapScrollView& p, BrandButton& button) { flows.emplace_back(&p, &button); });
    QTest::mouseClick(page.shareButton(), Qt::LeftButton);
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0].first, &page);
    EXPECT_EQ(flows[0].second, page.shareButton());
    EXPECT_EQ(stored, 0) << "the stored actions are never called";
}

class WeeklyHistory : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        analytics.setOptedIn(true);
    }
    void TearDown() override {
        WeeklyRecapScrollView::setShareFlow({});
        QLocale::setDefault(QLocale::c());
        UiTest::TearDown();
    }
    static Config::Values withAnalyticsKey() {
        Config::Values values = Config::Values::compiledDefaults();
        values.analyticsProjectKey = QStringLiteral("project-key");
        values.analyticsHost = QStringLiteral("https://insights.invalid");
        return values;
    }
    int viewedEvents() {
        analytics.waitUntilIdle();
        int n = 0;
        for (const auto& call : client->captures())
            if (call.name == "weekly_recap_viewed") {
                EXPECT_EQ(call.properties.value("variant").toString(), "full");
                ++n;
            }
        return n;
    }
    std::unique_ptr<WeeklyHistoryView> make(const QString& latest) {
        return std::make_unique<WeeklyHistoryView>(
            latest,
            [this](const QString& ending) {
                asked << ending;
                return week(ending);
            },
            &analytics);
    }

    TempRoot root;
    Config config{withAnalyticsKey()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    QStringList asked;
};

TEST_F(WeeklyHistory, ArrowsAndHintOverTheLatestWeekBackAndForward) {
    auto history = make("2025-07-06");
    const struct {
        void (WeeklyHistoryView::*step)();
        const char* ending;
        bool nextEnabled, hint;
        const char* range;
    } steps[] = {
        {nullptr, "2025-07-06", false, true, "Jun 30 \u2013 Jul 6"},
        {&WeeklyHistoryView::nextWeek, "2025-07-06", false, true, "Jun 30 \u2013 Jul 6"},
        {&WeeklyHistoryView::prevWeek, "2025-06-29", true, false, "Jun 23 \u2013 Jun 29"},
        {&WeeklyHistoryView::prevWeek, "2025-06-22", true, false, "Jun 16 \u2013 Jun 22"},
        {&WeeklyHistoryView::nextWeek, "2025-06-29", true, false, "Jun 23 \u2013 Jun 29"},
        {&WeeklyHistoryView::nextWeek, "2025-07-06", false, true, "Jun 30 \u2013 Jul 6"},
    };
    int expectedEvents = 0;
    for (const auto& row : steps) {
        SCOPED_TRACE(row.ending);
        const QPointer<WeeklyRecapScrollView> before = history->hostedPage();
        if (row.step)
            (history.get()->*row.step)();
        const bool moved = !row.step || before != history->hostedPage();
        if (moved)
            ++expectedEvents;
        EXPECT_EQ(history->endingISO(), row.ending);
        EXPECT_EQ(history->nextButton()->isEnabled(), row.nextEnabled);
        EXPECT_FALSE(history->nextButton()->isHidden());
        EXPECT_TRUE(history->prevButton()->isEnabled());
        EXPECT_EQ(!history->hint()->isHidden(), row.hint);
        EXPECT_EQ(history->rangeText()->text(), QString::fromUtf8(row.range));
        ASSERT_NE(history->hostedPage(), nullptr);
        EXPECT_EQ(history->hostedPage()->snapshot().weekEndingISO, row.ending);
        if (row.step && moved)
            EXPECT_TRUE(before.isNull()) << "each rebuild replaces the hosted page";
        EXPECT_EQ(viewedEvents(), expectedEvents) << "one event per step";
    }
    EXPECT_EQ(asked.size(), expectedEvents);

    history->prevWeek();
    history->prevWeek();
    history->reset("2025-07-06");
    EXPECT_EQ(history->endingISO(), "2025-07-06");
    EXPECT_FALSE(history->nextButton()->isEnabled());
}

TEST_F(WeeklyHistory, RangesAreEnglishAndBadDaysLeaveTheWeekAlone) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(WeeklyHistoryView::rangeLabel(RecapDataSource::sevenISODates("2025-07-06")),
              "Jun 30 \u2013 Jul 6");
    EXPECT_EQ(WeeklyHistoryView::rangeLabel(RecapDataSource::sevenISODates("2026-01-04")),
              "Dec 29 \u2013 Jan 4");
    EXPECT_EQ(WeeklyHistoryView::rangeLabel({}), "");
    EXPECT_EQ(WeeklyHistoryView::rangeLabel({"2025-07-01", "July"}), "");
    EXPECT_EQ(WeeklyHistoryView::shift("2025-12-29", 7), "2026-01-05");
    EXPECT_EQ(WeeklyHistoryView::shift("soon", -7), "soon");

    auto history = make("soon");
    EXPECT_EQ(history->rangeText()->text(), "");
    history->prevWeek();
    EXPECT_EQ(history->endingISO(), "soon");
    EXPECT_NE(history->hostedPage(), nullptr) << "the page shows what the source gives";
}

TEST_F(WeeklyHistory, AnEarlierWeeksPageSharesThatWeek) {
    auto history = make("2025-07-06");
    QStringList shared;
    QList<QStringList> carried;
    history->onShare = [&](const QString& ending) { shared << ending; };
    history->onCarry = [&](const QStringList& dates) { carried << dates; };
    QStringList flowWeeks;
    WeeklyRecapScrollView::setShareFlow(
        [&](WeeklyRecapScrollView& page, BrandButton&) { flowWeeks << page.snapshot().weekEndingISO; });
    history->resize(840, 800);
    history->show();
    settle();
    history->prevWeek();
    settle();
    QTest::mouseClick(history->hostedPage()->shareButton(), Qt::LeftButton);
    EXPECT_EQ(flowWeeks, QStringList{"2025-06-29"});
    EXPECT_TRUE(shared.isEmpty() && carried.isEmpty()) << "the page never calls its stored actions";
}

TEST_F(WeeklyHistory, Gallery) {
    const auto page = [](RecapInsights::Weekly w) {
        return [w]() -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<WeeklyRecapScrollView>(
                w, [] {}, [] {}, [] {});
            view->resize(840, 760);
            return view;
        };
    };
    saveGalleryVariants(page(week()), "recaps", "weekly");
    RecapInsights::Weekly empty;
    empty.headerTitle = QStringLiteral("A week of your thinking");
    for (const QString& day : RecapDataSource::sevenISODates("2025-07-06"))
        empty.dayBlocks.append({WeeklyRecapScrollView::weekdayDisplay(day), day.right(2), 0, {}, true});
    empty.carryForward = {
        QStringLiteral("CARRY INTO NEXT WEEK"), QStringLiteral("Start with one prompt a day."), {}};
    saveGalleryVariants(page(empty), "recaps", "weekly-empty");
    auto scrolled = page(week())();
    scrolled->show();
    settle();
    auto* bar = static_cast<WeeklyRecapScrollView*>(scrolled.get())->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    saveGallery(scrolled.get(), "recaps", "weekly-scrolled");

    saveGalleryVariants(
        [this]() -> std::unique_ptr<QWidget> {
            auto h = make("2025-07-06");
            h->resize(840, 760);
            return h;
        },
        "recaps", "history-latest");
    saveGalleryVariants(
        [this]() -> std::unique_ptr<QWidget> {
            auto h = make("2025-07-06");
            h->prevWeek();
            h->resize(840, 760);
            return h;
        },
        "recaps", "history-back");
}

} // namespace
