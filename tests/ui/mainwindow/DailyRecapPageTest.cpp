// The daily recap page: which cards a snapshot gives, its texts and sizes, share and tile clicks.
#include "core/Config.h"
#include "support/Eventually.h"
#include "support/UiTestSupport.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/mainwindow/TileDetailPopup.h"
#include "ui/reports/RecapAccordionView.h"
#include "ui/reports/RecapDailyWallView.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

RecapInsights::LensSummary lens(const QString& dimension, RecapInsights::LensRole role) {
    RecapInsights::LensSummary l;
    l.dimension = dimension;
    l.displayName = RecapInsights::displayName(dimension);
    l.role = role;
    l.promptCount = 3;
    l.sharePercent = 30;
    l.observation = QStringLiteral("An observation about this lens.");
    return l;
}

QList<TileCanvas::Tile> tiles(int count) {
    QList<TileCanvas::Tile> list;
    for (int i = 1; i <= count; ++i)
        list.append({i, TileRenderState::scoredLit(QStringLiteral("task_management"), 1 + i % 5)});
    return list;
}

RecapInsights::Daily fullDay() {
    RecapInsights::Daily day;
    day.headerTitle = QStringLiteral("Tuesday's recap");
    day.headerMeta = QStringLiteral("Jul 1 \u00B7 12 prompts");
    day.wallTiles = tiles(12);
    day.headline.label = QStringLiteral("ORDER FROM CHAOS");
    day.headline.kicker = QStringLiteral("TODAY'S PATTERN");
    day.headline.dominantDimension = QStringLiteral("task_management");
    day.headline.dominantSharePercent = 42;
    day.headline.dominantLensSummary = QStringLiteral("Task management");
    day.headline.observation = QStringLiteral("You broke the work into steps before asking.");
    day.standout = RecapInsights::StandoutCallout{7, QStringLiteral("task_management"),
                                                  QStringLiteral("Your standout prompt"),
                                                  QStringLiteral("It named the order of the work.")};
    day.lenses = {lens(QStringLiteral("task_management"), RecapInsights::LensRole::strongest),
                  lens(QStringLiteral("quantitative"), RecapInsights::LensRole::present),
                  lens(QStringLiteral("breadth_of_approach"), RecapInsights::LensRole::growingEdge)};
    day.carryForward = {QStringLiteral("CARRY FORWARD"), QStringLiteral("Name the goal first."), {}};
    day.isoDate = QStringLiteral("2025-07-01");
    return day;
}

// The content stack's cards, named: objectName, or the label's text, or "accordion".
QStringList cards(const DailyRecapScrollView& page) {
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

class DailyRecapPage : public UiTest {};

TEST_F(DailyRecapPage, TheSnapshotChoosesTheCards) {
    auto partial = fullDay();
    partial.partialDay = true;
    auto noLabel = fullDay();
    noLabel.headline.label.reset();
    noLabel.standout.reset();
    auto noLenses = fullDay();
    noLenses.lenses.clear();
    const struct {
        const char* name;
        RecapInsights::Daily day;
        QStringList cards;
    } table[] = {
        {"full",
         fullDay(),
         {"header", "wallCard", "patternCard", "standoutCard", "BY LENS", "accordion", "accordion",
          "accordion", "carryForwardCard"}},
        {"partial day", partial, {"header", "wallCard", "partialDayCard"}},
        {"no label, no standout",
         noLabel,
         {"header", "wallCard", "BY LENS", "accordion", "accordion", "accordion", "carryForwardCard"}},
        {"no lenses",
         noLenses,
         {"header", "wallCard", "patternCard", "standoutCard", "BY LENS", "carryForwardCard"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        DailyRecapScrollView page(row.day, {});
        EXPECT_EQ(cards(page), row.cards);
        const auto accordions = page.findChildren<RecapAccordionView*>();
        for (int i = 0; i < accordions.size(); ++i)
            EXPECT_EQ(accordions[i]->isExpanded(), i == 0) << "only the first starts open";
    }
}

TEST_F(DailyRecapPage, TextsAndSizesFollowTheTextScale) {
    const struct {
        Config::TextScaleOverride scale;
        double title, figure;
    } table[] = {{Config::TextScaleOverride::default_, 22, 28},
                 {Config::TextScaleOverride::largest, 28.6, 36.4}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.title);
        Config::shared().setTextScaleOverride(row.scale);
        DailyRecapScrollView page(fullDay(), {});
        auto* title = page.findChild<BrandLabel*>(QStringLiteral("headerTitle"));
        auto* figure = page.findChild<BrandLabel*>(QStringLiteral("shareFigure"));
        ASSERT_TRUE(title && figure);
        EXPECT_EQ(figure->text(), "42%");
        EXPECT_DOUBLE_EQ(title->runs().front().font.pointSizeF(),
                         QuorrinBrand::systemFont(row.title, 600).pointSizeF());
        EXPECT_DOUBLE_EQ(figure->runs().front().font.pointSizeF(),
                         QuorrinBrand::systemFont(row.figure, 600).pointSizeF());
    }
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);

    DailyRecapScrollView page(fullDay(), {});
    const QStringList shown = [&] {
        QStringList all;
        for (auto* l : page.findChildren<BrandLabel*>())
            all << l->text();
        return all;
    }();
    const int breadth = shown.indexOf("BREADTH");
    ASSERT_GE(breadth, 0);
    EXPECT_EQ(shown.mid(breadth, 4), QStringList({"BREADTH", "INFORMATION", "TASKS", "QUANTITATIVE"}));
    EXPECT_EQ(page.standoutCard()->toolTip(), "7");
}

TEST_F(DailyRecapPage, ShareCallsTheActionOncePerClick) {
    int shares = 0;
    DailyRecapScrollView page(fullDay(), [&] { ++shares; });
    page.resize(840, 760);
    page.show();
    settle();
    EXPECT_EQ(page.shareButton()->text(), QStringLiteral("Share today \u2192"));
    QTest::mouseClick(page.shareButton(), Qt::LeftButton);
    EXPECT_EQ(shares, 1);
    QTest::mouseClick(page.shareButton(), Qt::LeftButton);
    EXPECT_EQ(shares, 2);
}

TEST_F(DailyRecapPage, AnEmptyDayStillHasAWallOneHundredEightyHigh) {
    RecapInsights::Daily empty;
    DailyRecapScrollView page(empty, {});
    page.resize(840, 760);
    page.show();
    settle();
    ASSERT_NE(page.wallView(), nullptr);
    EXPECT_GE(page.wallView()->height(), 180);
    EXPECT_LE(page.scrollArea()->widget()->width(), page.scrollArea()->viewport()->width())
        << "never wider than the viewport";
}

TEST_F(DailyRecapPage, TilesOpenTheirDetailAboveThemAndALookupMissShowsNothing) {
    auto day = fullDay();
    day.wallTiles = tiles(60);
    QList<qint64> asked;
    day.detailLookup = [&](qint64 id) -> std::optional<TileDetailPopover::Detail> {
        asked << id;
        if (id == 999)
            return std::nullopt;
        TileDetailPopover::Detail detail;
        detail.dayName = QStringLiteral("Tuesday");
        detail.promptText = QStringLiteral("Prompt %1").arg(id);
        return detail;
    };
    DailyRecapScrollView page(day, {});
    page.resize(840, 760);
    page.show();
    settle();
    TileCanvasView* canvas = page.wallView()->canvas();
    ASSERT_TRUE(eventually([&] { return canvas->tileFrames().size() == 60; }, 2000));

    for (int index : {0, 59}) {
        SCOPED_TRACE(index);
        const QRectF frame = canvas->tileFrames()[index];
        canvas->onTileClick(day.wallTiles[index].promptId, frame);
        ASSERT_TRUE(page.detailPopup()->isShown());
        const QRect shown = page.detailPopup()->popover()->geometry();
        const QPoint tileTop = canvas->mapToGlobal(frame.topLeft().toPoint());
        EXPECT_LE(shown.bottom(), tileTop.y()) << "above the tile";
        EXPECT_LE(shown.left(), tileTop.x() + int(frame.width()));
        EXPECT_GE(shown.right(), tileTop.x());
        page.detailPopup()->close();
    }

    page.openTile(999, canvas->tileFrames()[1]);
    EXPECT_FALSE(page.detailPopup()->isShown());
    EXPECT_EQ(asked.back(), 999);

    // The standout card reads its prompt.
    QTest::mouseClick(page.standoutCard(), Qt::LeftButton, {}, page.standoutCard()->rect().center());
    EXPECT_EQ(asked.back(), 7);
    EXPECT_TRUE(page.detailPopup()->isShown());
    page.detailPopup()->close();
}

TEST_F(DailyRecapPage, AStandoutTheLookupDoesNotKnowShowsNothing) {
    auto day = fullDay();
    day.detailLookup = [](qint64) { return std::optional<TileDetailPopover::Detail>(); };
    DailyRecapScrollView page(day, {});
    page.show();
    settle();
    page.standoutTapped();
    EXPECT_FALSE(page.detailPopup()->isShown());
}

TEST_F(DailyRecapPage, AClickAfterThePageIsGoneDoesNothing) {
    auto page = std::make_unique<DailyRecapScrollView>(fullDay(), [] {});
    const auto handler = page->wallView()->canvas()->onTileClick;
    page.reset();
    handler(1, QRectF(0, 0, 10, 10)); // must not touch the freed page
}

TEST_F(DailyRecapPage, Gallery) {
    const auto make = [](RecapInsights::Daily day) {
        return [day]() -> std::unique_ptr<QWidget> {
            auto page = std::make_unique<DailyRecapScrollView>(day, [] {});
            page->resize(840, 760);
            page->wallView()->canvas()->setSettleProgress(1); // the settled wall, not a frame of its fade
            return page;
        };
    };
    saveGalleryVariants(make(fullDay()), QStringLiteral("recaps"), QStringLiteral("daily"));
    auto partial = fullDay();
    partial.partialDay = true;
    saveGalleryVariants(make(partial), QStringLiteral("recaps"), QStringLiteral("daily-partial"));
    RecapInsights::Daily empty;
    empty.headerTitle = QStringLiteral("Today");
    empty.headerMeta = QStringLiteral("0 prompts");
    empty.carryForward = {QStringLiteral("CARRY FORWARD"), QStringLiteral("Start with one prompt."), {}};
    saveGalleryVariants(make(empty), QStringLiteral("recaps"), QStringLiteral("daily-empty"));
    // The page scrolled to its end, so the lenses and the carry-forward show.
    auto page = make(fullDay())();
    page->show();
    settle();
    auto* scroll = static_cast<DailyRecapScrollView*>(page.get())->scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    saveGallery(page.get(), QStringLiteral("recaps"), QStringLiteral("daily-scrolled"));
}

} // namespace
