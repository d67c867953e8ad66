#include "TileFixtures.h"

#include "../../store/StoreFixtures.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandSymbols.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/DailyTileCard.h"
#include "ui/mainwindow/TileCanvasView.h"

#include "core/Config.h"
#include "core/DailyTileView.h"
#include "recaps/RecapDataSource.h"
#include "shell/AppDelegate.h"

#include "support/AdwaitaIconTheme.h"
#include "support/UiTestSupport.h"

#include <QIcon>
#include <QScrollArea>
#include <QTest>

namespace {

using namespace TileFixtures;
using Scores = QMap<QString, int>;

// A card over a fixture store in New York, whose "now" is Friday 14 March 2025, 12:00.
class DailyTileCardTest : public StoreFixtures::OpenStoreTest {
protected:
    void SetUp() override { resetUiSettings(); }
    void TearDown() override { resetUiSettings(); }

    std::int64_t scored(const QString& local, const Scores& scores, const std::optional<QString>& rationale,
                        const QString& top = QStringLiteral("information_management")) {
        const std::int64_t id = prompt(local, QStringLiteral("prompt at ") + local);
        db.setTopDimension(id, top, rationale, scores);
        return id;
    }
    void rewriteAt(const QString& local, const QString& measure, const QString& original,
                   const QString& rewritten) {
        const QDateTime before = now;
        setNow(local);
        db.recordRewriteEvent(measure, original, rewritten);
        now = before;
    }
    void callBack(const QString& day, std::int64_t promptId) {
        db.upsertDailyAnalysis(day, QStringLiteral("v0.2"), QStringLiteral("{}"), std::nullopt,
                               QStringLiteral("tip"), std::nullopt, 1,
                               PromptCallback{promptId, QStringLiteral("text"), info, QStringLiteral("why")},
                               std::nullopt);
    }
    static QStringList texts(const std::vector<BrandLabel::Run>& runs) {
        QStringList out;
        for (const BrandLabel::Run& run : runs)
            out << run.text;
        return out;
    }

    AdwaitaIconTheme pin;
};

TEST_F(DailyTileCardTest, HeaderCountSegments) {
    const BrandColor muted = QuorrinBrand::textMuted(), accent = QuorrinBrand::primary();
    struct Case {
        int prompts, pending, rewrites;
        QStringList texts;
        QList<BrandColor> colors;
    } cases[] = {
        {0, 0, 0, {"No prompts yet"}, {muted}},
        {1, 0, 1, {"1 prompt", "   1 rewrite"}, {muted, accent}},
        {5, 2, 3, {"5 prompts", "   2 pending", "   3 rewrites"}, {muted, accent, accent}},
        {1, 1, 0, {"1 prompt", "   1 pending"}, {muted, accent}},
        {0, 0, 2, {"No prompts yet", "   2 rewrites"}, {muted, accent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join('|').toStdString());
        const auto runs = DailyTileCard::buildHeaderCount(c.prompts, c.pending, c.rewrites);
        EXPECT_EQ(texts(runs), c.texts);
        ASSERT_EQ(runs.size(), size_t(c.colors.size()));
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].color, c.colors[qsizetype(i)]) << i;
            EXPECT_EQ(runs[i].font, QuorrinBrand::systemFont(QuorrinBrand::scaled(11))) << i;
        }
    }
}

TEST_F(DailyTileCardTest, TheHintIsForWhoeverNeverPromptedAtAll) {
    {
        SCOPED_TRACE("an empty store");
        DailyTileCard card(db);
        card.render();
        EXPECT_FALSE(card.emptyLabel()->isHidden());
        EXPECT_TRUE(card.countLabel()->isHidden());
        EXPECT_TRUE(card.canvasScroll()->isHidden());
        EXPECT_FALSE(card.legendLine()->isHidden());
        EXPECT_FALSE(card.shareButton()->isHidden());
    }
    {
        SCOPED_TRACE("prompted yesterday, not today");
        prompt(QStringLiteral("2025-03-13 10:00"));
        DailyTileCard card(db);
        card.render();
        EXPECT_TRUE(card.emptyLabel()->isHidden());
        EXPECT_FALSE(card.countLabel()->isHidden());
        EXPECT_FALSE(card.canvasScroll()->isHidden());
        EXPECT_EQ(card.countLabel()->text(), QStringLiteral("No prompts yet"));
        EXPECT_TRUE(card.canvas()->tiles().isEmpty());
    }
    {
        SCOPED_TRACE("a closed store");
        prompt(QStringLiteral("2025-03-14 10:00"));
        db.close();
        DailyTileCard card(db);
        card.render();
        EXPECT_FALSE(card.emptyLabel()->isHidden());
        EXPECT_TRUE(card.canvas()->tiles().isEmpty());
        EXPECT_FALSE(card.buildDetail(1)); // nothing to read back
    }
}

TEST_F(DailyTileCardTest, OneRuleForTheCardTheRecapWallAndTheSnapshot) {
    const std::int64_t litId =
        scored("2025-03-14 09:00", {{info, 2}, {task, 4}, {breadth, 1}, {quant, 4}}, "r");
    const std::int64_t pendingId = prompt(QStringLiteral("2025-03-14 09:30"));
    const std::int64_t zero =
        scored("2025-03-14 10:00", {{info, 0}, {task, 0}, {breadth, 0}, {quant, 0}}, "r");
    const std::int64_t foreign =
        scored("2025-03-14 10:30", {{QStringLiteral("curiosity"), 5}, {breadth, 3}}, "r");
    restoredTile(QStringLiteral("2025-03-14"), quant); // a top measure without scores: 4 on it
    prompt(QStringLiteral("2025-03-14 11:00"), "assisted", QStringLiteral("hotkey_rewrite")); // never a tile
    prompt(QStringLiteral("2025-03-13 23:59"));                                               // yesterday
    rewriteAt("2025-03-14 09:30", task, QStringLiteral("draft"), QStringLiteral("better"));
    rewriteAt("2025-03-14 11:30", QString(), QStringLiteral("d"), QStringLiteral("b"));

    const QList<Database::PromptRow> rows = db.todaysUnassistedPromptsChronological();
    const QList<Database::RewriteEventRow> rewrites = db.todaysRewrites();
    const QMap<QString, int> usage = db.measureUsageCounts(7);
    ASSERT_EQ(rows.size(), 5);
    ASSERT_EQ(rewrites.size(), 2);
    const auto oneByOne = DailyTileView::displayTiles(
        rows, rewrites, usage, [this](std::int64_t id) { return db.promptScores(id); });
    EXPECT_EQ(oneByOne.pendingCount, 1);
    ASSERT_EQ(oneByOne.tiles.size(), 7);
    // Time order: the restored tile at midnight, then 9:00, 9:30 prompt before the 9:30 rewrite, ...
    EXPECT_TRUE(sameTiles(oneByOne.tiles, {lit(rows[0].id, quant, 4), lit(litId, quant, 4),
                                           pending(pendingId), rewrite(-rewrites[0].id, task), neutral(zero),
                                           lit(foreign, breadth, 3), rewrite(-rewrites[1].id, QString())}));
    // The 9:00 tie of task and quant: neither led a real prompt this week (restored tiles do not
    // count), so the key that sorts first wins.
    EXPECT_EQ(db.measureUsageCounts(7).value(quant), 0);

    DailyTileCard card(db);
    card.render();
    EXPECT_TRUE(sameTiles(card.canvas()->tiles(), oneByOne.tiles));
    EXPECT_TRUE(sameTiles(DailyTileView::shareableTiles(
                              rows, rewrites, usage, [this](std::int64_t id) { return db.promptScores(id); }),
                          oneByOne.tiles));
    EXPECT_EQ(card.countLabel()->text(), QStringLiteral("5 prompts   1 pending   2 rewrites"));

    // The recap wall and the shell's snapshot colour the day's prompts alike.
    QList<TileCanvas::Tile> promptTiles;
    for (const TileCanvas::Tile& tile : oneByOne.tiles)
        if (tile.promptId > 0)
            promptTiles.append(tile);
    EXPECT_TRUE(
        sameTiles(RecapDataSource::daily(QStringLiteral("2025-03-14"), db, now).wallTiles, promptTiles));
    EXPECT_TRUE(sameTiles(AppDelegate::todayTilesSnapshot(db), promptTiles));
}

// The header is read whole at every text size in the popover's 320: the count beside the title,
// a "·" between them, where all three fit before the share button, else the count on a line of its
// own under the title and no "·" (a line never opens with it); nothing overlaps and the canvas
// starts below the header.
TEST_F(DailyTileCardTest, TheHeaderCountIsReadWholeAtEveryTextSize) {
    for (int i = 0; i < 20; ++i)
        prompt(QStringLiteral("2025-03-14 09:%1").arg(i, 2, 10, QLatin1Char('0')));
    setNow(QStringLiteral("2025-03-14 08:20"));
    db.recordRewriteEvent(task, QStringLiteral("draft"), QStringLiteral("rewrite"));
    db.recordRewriteEvent(task, QStringLiteral("draft 2"), QStringLiteral("rewrite 2"));
    setNow(QStringLiteral("2025-03-14 12:00"));
    const struct {
        Config::TextScaleOverride scale;
        int width;
        bool oneLine;
    } cases[] = {
        {Config::TextScaleOverride::default_, 400, true},  // room for all three
        {Config::TextScaleOverride::default_, 320, false}, // "20 pending" does not fit beside the title
        {Config::TextScaleOverride::larger, 320, false},
        {Config::TextScaleOverride::largest, 320, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("scale %1 at %2").arg(int(c.scale)).arg(c.width).toStdString());
        Config::shared().setTextScaleOverride(c.scale);
        DailyTileCard card(db);
        card.render();
        card.resize(c.width, card.heightForWidth(c.width));
        card.show();
        settleUi();
        EXPECT_EQ(card.countLabel()->text(), QStringLiteral("20 prompts   20 pending   2 rewrites"));
        const auto box = [&card](QWidget* part) { return QRect(part->mapTo(&card, QPoint()), part->size()); };
        const QRect title = box(card.titleLabel()), dot = box(card.separatorLabel()),
                    count = box(card.countLabel()), share = box(card.shareButton()),
                    canvas = box(card.canvasScroll());
        for (BrandLabel* label : {card.titleLabel(), card.countLabel()}) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_FALSE(label->isTruncated());
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
        EXPECT_FALSE(count.intersects(title));
        EXPECT_LE(std::max(title.right(), count.right()) + 1, share.left());
        EXPECT_GT(canvas.top(), std::max(count.bottom(), title.bottom()));
        EXPECT_EQ(count.top() > title.bottom(), !c.oneLine);
        EXPECT_EQ(card.separatorLabel()->isVisible(), c.oneLine);
        if (c.oneLine) {
            EXPECT_EQ(dot.left(), title.right() + 1 + 8);
            EXPECT_EQ(count.left(), dot.right() + 1 + 8);
        } else {
            EXPECT_EQ(count.left(), title.left());
        }
        // Resized to the other case's width and back: the "·" follows where the count goes.
        for (const int width : {c.oneLine ? 320 : 400, c.width}) {
            card.resize(width, card.heightForWidth(width));
            settleUi();
            const bool beside = box(card.countLabel()).top() <= box(card.titleLabel()).bottom();
            EXPECT_EQ(card.separatorLabel()->isVisible(), beside) << "at " << width;
        }
        EXPECT_EQ(card.separatorLabel()->isVisible(), c.oneLine);
    }
}

TEST_F(DailyTileCardTest, DetailsOfPromptsRewritesAndTheDaysBest) {
    const std::int64_t best = scored("2025-03-14 09:05", {{info, 5}}, "Clear constraints.");
    const std::int64_t plain = scored("2025-03-14 10:15", {{task, 3}}, std::nullopt, task);
    rewriteAt("2025-03-14 11:45", breadth, QStringLiteral("  my draft \n"), QStringLiteral("the rewrite"));
    callBack(QStringLiteral("2025-03-14"), best);
    callBack(QStringLiteral("2025-03-13"), plain); // another day's best is not this day's
    DailyTileCard card(db);
    card.render();
    const std::int64_t rewriteTile = -db.todaysRewrites().first().id;

    const auto bestDetail = card.buildDetail(best);
    ASSERT_TRUE(bestDetail);
    EXPECT_EQ(bestDetail->dayName, QStringLiteral("Friday"));
    EXPECT_EQ(bestDetail->date, QStringLiteral("2025-03-14"));
    EXPECT_EQ(bestDetail->time, QStringLiteral("9:05 AM"));
    EXPECT_TRUE(bestDetail->isBestOfDay);
    EXPECT_EQ(bestDetail->promptText, QStringLiteral("prompt at 2025-03-14 09:05"));
    EXPECT_EQ(bestDetail->scores.value(info), 5);
    EXPECT_EQ(bestDetail->rationale, QStringLiteral("Clear constraints."));
    EXPECT_FALSE(bestDetail->rewrite);

    const auto plainDetail = card.buildDetail(plain);
    ASSERT_TRUE(plainDetail);
    EXPECT_FALSE(plainDetail->isBestOfDay);
    EXPECT_FALSE(plainDetail->rationale);
    EXPECT_EQ(plainDetail->time, QStringLiteral("10:15 AM"));

    const auto rewriteDetail = card.buildDetail(rewriteTile);
    ASSERT_TRUE(rewriteDetail);
    EXPECT_EQ(rewriteDetail->time, QStringLiteral("11:45 AM"));
    EXPECT_EQ(rewriteDetail->dayName, QStringLiteral("Friday"));
    EXPECT_FALSE(rewriteDetail->isBestOfDay);
    EXPECT_TRUE(rewriteDetail->promptText.isEmpty());
    EXPECT_TRUE(rewriteDetail->scores.isEmpty());
    ASSERT_TRUE(rewriteDetail->rewrite);
    EXPECT_EQ(rewriteDetail->rewrite->measure, breadth);
    EXPECT_EQ(rewriteDetail->rewrite->rewrittenText, QStringLiteral("the rewrite"));
    EXPECT_EQ(rewriteDetail->rewrite->originalText, QStringLiteral("  my draft \n"));

    EXPECT_FALSE(card.buildDetail(999));  // vanished
    EXPECT_FALSE(card.buildDetail(-999)); // no such rewrite
    db.deletePrompt(plain);               // gone from the store since the render
    const auto stale = card.buildDetail(plain);
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->scores.isEmpty());
}

TEST_F(DailyTileCardTest, AClickHandsTheDetailAndTheTileInTheScrollAreasCoordinates) {
    scored("2025-03-14 09:05", {{info, 5}}, "why");
    prompt(QStringLiteral("2025-03-14 09:10")); // pending: no detail asked for
    DailyTileCard card(db);
    card.resize(320, 200);
    std::optional<TileDetailPopover::Detail> shown;
    QWidget* anchorView = nullptr;
    QRectF anchor;
    card.onTileClick = [&](const TileDetailPopover::Detail& d, QWidget* view, const QRectF& rect) {
        shown = d;
        anchorView = view;
        anchor = rect;
    };
    card.render();
    card.show();
    QTest::qWait(20);
    grabImage(&card); // lays out the canvas's frames
    const QList<QRectF> frames = card.canvas()->tileFrames();
    ASSERT_EQ(frames.size(), 2);
    QTest::mouseClick(card.canvas(), Qt::LeftButton, {}, frames[1].center().toPoint());
    EXPECT_FALSE(shown);
    QTest::mouseClick(card.canvas(), Qt::LeftButton, {}, frames[0].center().toPoint());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->promptText, QStringLiteral("prompt at 2025-03-14 09:05"));
    EXPECT_EQ(anchorView, card.canvasScroll());
    EXPECT_EQ(anchor,
              QRectF(card.canvas()->mapTo(card.canvasScroll(), frames[0].topLeft()), frames[0].size()));
    EXPECT_EQ(card.canvasScroll()->height(), int(card.canvas()->computedHeight()));
}

TEST_F(DailyTileCardTest, TheScrollAreaFollowsTheCanvasUpTo320) {
    prompt(QStringLiteral("2025-03-13 10:00")); // the canvas shows, not the hint
    DailyTileCard card(db);
    card.resize(320, 400);
    card.render();
    card.show();
    for (const int count : {12, 700}) {
        SCOPED_TRACE(count);
        card.canvas()->setTiles(mixedDay(count));
        card.canvas()->updateIntrinsicHeight(0, DailyTileCard::maxScrollHeight);
        QTest::qWait(20);
        const double height = card.canvas()->computedHeight();
        EXPECT_EQ(card.canvasScroll()->height(), int(std::min(height, 320.0)));
        if (count > 483) {
            EXPECT_GT(height, 320); // the smallest tiles scroll
        }
    }
}

TEST_F(DailyTileCardTest, ANightPromptShowsItsOwnEveningAndItsBadge) {
    // 21:30 in New York is 01:30 the next day in UTC: the local day holds it.
    const std::int64_t late = scored("2025-03-14 21:30", {{quant, 4}}, "late");
    callBack(QStringLiteral("2025-03-14"), late);
    DailyTileCard card(db);
    card.render();
    const auto detail = card.buildDetail(late);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->date, QStringLiteral("2025-03-14"));
    EXPECT_EQ(detail->dayName, QStringLiteral("Friday"));
    EXPECT_EQ(detail->time, QStringLiteral("9:30 PM"));
    EXPECT_TRUE(detail->isBestOfDay);
}

TEST_F(DailyTileCardTest, TimeAndDayFallbacks) {
    struct Case {
        const char* input;
        const char* time;
        const char* date;
    } cases[] = {
        {"2025-03-14T14:05:09.250Z", "10:05 AM", "2025-03-14"},
        {"2025-03-14T14:05:09Z", "10:05 AM", "2025-03-14"},      // without fractional seconds
        {"2025-03-15T03:59:59.999Z", "11:59 PM", "2025-03-14"},  // still Friday in New York
        {"2025-03-14 14:05 not a stamp", "14:05", "2025-03-14"}, // characters 11 to 15
        {"abc", "abc", "abc"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DailyTileCard::prettyTime(QString::fromUtf8(c.input)), QString::fromUtf8(c.time));
        EXPECT_EQ(DailyTileCard::localDate(QString::fromUtf8(c.input)), QString::fromUtf8(c.date));
    }
    EXPECT_EQ(DailyTileCard::weekdayName(QStringLiteral("2025-03-14")), QStringLiteral("Friday"));
    for (const char* bad : {"2025-02-30", "14/03/2025", "", "2025-03-14T10:00"})
        EXPECT_EQ(DailyTileCard::weekdayName(QString::fromLatin1(bad)), QString()) << bad;
}

TEST_F(DailyTileCardTest, TheShareButtonAnchorsTheShareAndFallsBackToAnArrow) {
    DailyTileCard card(db);
    QWidget* anchor = nullptr;
    card.onShareClick = [&anchor](QWidget* a) { anchor = a; };
    EXPECT_EQ(card.shareButton()->toolTip(), QStringLiteral("Share your wall"));
    EXPECT_EQ(card.shareButton()->accessibleName(), QStringLiteral("Share your wall"));
    EXPECT_TRUE(card.shareButton()->image());
    EXPECT_EQ(card.shareButton()->size(), QSize(22, 22));
    card.show();
    QTest::mouseClick(card.shareButton(), Qt::LeftButton);
    EXPECT_EQ(anchor, card.shareButton());
    bool expanded = false;
    card.onExpandClick = [&expanded] { expanded = true; };
    card.handleExpandClick();
    EXPECT_TRUE(expanded);

    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    BrandSymbols::setBuiltInCopiesForTesting(false);
    DailyTileCard plain(db);
    BrandSymbols::setBuiltInCopiesForTesting(true);
    QIcon::setThemeName(theme);
    EXPECT_FALSE(plain.shareButton()->image());
    ASSERT_TRUE(plain.shareButton()->brandedTitle());
    EXPECT_EQ(plain.shareButton()->brandedTitle()->text, QStringLiteral("\u2197"));
}

} // namespace
