#include "LogTestSupport.h"

#include "support/AdwaitaIconTheme.h"
#include "ui/design/BrandSymbols.h"
#include "ui/design/Layer.h"
#include "ui/design/PaintedTexts.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/LogPromptText.h"
#include "ui/mainwindow/LogRowPainter.h"
#include "ui/mainwindow/LogRowView.h"
#include "ui/mainwindow/SymbolButton.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <future>

namespace {

using namespace mainwindow_test;

class PromptLog : public LogTest {};

TEST_F(PromptLog, DaysInTheOrderOfTheirFirstPromptWithTheirCounts) {
    prompt(local(2026, 3, 3, 23, 50), "before midnight");
    prompt(local(2026, 3, 4, 0, 10), "after midnight");
    prompt(local(2026, 3, 4, 9, 0), "this morning");
    prompt(local(2026, 3, 1, 12, 0), "on Sunday"); // stored last: its day comes first
    makeView();
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    load();
    EXPECT_EQ(titles(), (QStringList{"SUN MAR 1  \u00B7  1 PROMPT", "TODAY  \u00B7  2 PROMPTS",
                                     "YESTERDAY  \u00B7  1 PROMPT"}));
    const auto& items = view->model()->items();
    ASSERT_EQ(items.size(), 7u);
    EXPECT_TRUE(items[0].isFirst);
    EXPECT_FALSE(items[2].isFirst);
    // Within a day, newest id first.
    EXPECT_EQ(view->entries()[size_t(items[3].entry)].promptText, QStringLiteral("this morning"));
    EXPECT_EQ(view->entries()[size_t(items[4].entry)].promptText, QStringLiteral("after midnight"));

    EXPECT_EQ(TodayLogModel::dayHeaderTitle(QDate(2026, 1, 5), QDate(2026, 3, 4), 12),
              QStringLiteral("MON JAN 5  \u00B7  12 PROMPTS"));
    EXPECT_EQ(TodayLogModel::dayHeaderTitle(QDate(2026, 3, 3), QDate(2026, 3, 4), 0),
              QStringLiteral("YESTERDAY  \u00B7  0 PROMPTS"));
    // Across the new year, yesterday is still yesterday.
    EXPECT_EQ(TodayLogModel::dayHeaderTitle(QDate(2025, 12, 31), QDate(2026, 1, 1), 1),
              QStringLiteral("YESTERDAY  \u00B7  1 PROMPT"));
}

TEST_F(PromptLog, RowHeightsAreTheMessageTheHeadersAndOneOrTwoLines) {
    makeView(700);
    load();
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->kind(0), TodayLogModel::RowKind::message);
    EXPECT_EQ(view->model()->rowHeight(0), 80);
    EXPECT_EQ(view->model()->data(view->model()->index(0), Qt::DisplayRole).toString(),
              QStringLiteral("Nothing captured yet. Your prompts across apps will appear here as you work."));

    const QString longText = QString(QStringLiteral("lorem ipsum dolor sit amet ")).repeated(40);
    prompt(local(2026, 3, 2, 9, 0), QStringLiteral("yesterday's one-liner"));
    prompt(local(2026, 3, 4, 9, 0), longText);
    prompt(local(2026, 3, 4, 9, 1), QString(50000, QLatin1Char('x')));
    prompt(local(2026, 3, 4, 9, 2), QStringLiteral("short"));
    prompt(local(2026, 3, 4, 9, 3), QStringLiteral("two\nlines"));
    prompt(local(2026, 3, 4, 9, 4), QString());
    load();
    TodayLogModel& model = *view->model();
    const int line = LogPromptText::lineHeight(QuorrinBrand::systemFont(13));
    ASSERT_EQ(line, model.fonts().promptLineHeight);
    const auto heightOf = [&](const QString& text) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (const TodayLogEntry* entry = model.entryAt(row); entry && entry->promptText == text)
                return model.rowHeight(row);
        return -1;
    };
    EXPECT_EQ(model.rowHeight(0), 26);
    EXPECT_EQ(model.items().back().kind, TodayLogModel::LogItem::Kind::row);
    EXPECT_EQ(model.rowHeight(int(model.items().size()) - 2), 34);
    EXPECT_EQ(heightOf(QStringLiteral("short")), line + 46);
    EXPECT_EQ(heightOf(longText), 2 * line + 46);
    EXPECT_EQ(heightOf(QString(50000, QLatin1Char('x'))), 2 * line + 46);
    EXPECT_EQ(heightOf(QStringLiteral("two\nlines")), 2 * line + 46);
    EXPECT_EQ(heightOf(QString()), 46);

    // What a long prompt shows: two rows, the second cut.
    for (int row = 0; row < model.rowCount(); ++row)
        if (const TodayLogEntry* entry = model.entryAt(row); entry && entry->promptText.size() == 50000) {
            const QStringList rows = model.displayedRows(row);
            ASSERT_EQ(rows.size(), 2);
            EXPECT_TRUE(rows[1].endsWith(QChar(0x2026)));
            EXPECT_LT(rows[0].size() + rows[1].size(), 400);
        }
}

TEST_F(PromptLog, TheTextWidthFollowsTheViewAndNeverDropsBelow120) {
    const QString text = QString(QStringLiteral("word ")).repeated(15); // one line at 900, more at 120
    prompt(local(2026, 3, 4, 9, 0), text);
    makeView(1000);
    view->show();
    load();
    const int line = view->model()->fonts().promptLineHeight;
    EXPECT_EQ(view->textWidth(), LogRowPainter::textWidth(view->listView()->viewport()->width()));
    EXPECT_EQ(view->model()->rowHeight(1), line + 46);

    QSignalSpy remeasured(view->model(), &QAbstractItemModel::layoutChanged);
    view->resize(150, 500);
    if (remeasured.isEmpty())
        ASSERT_TRUE(remeasured.wait(5000));
    EXPECT_EQ(view->textWidth(), 120);
    EXPECT_EQ(view->model()->measuredTextWidth(), 120);
    EXPECT_EQ(view->model()->rowHeight(1), 2 * line + 46);
    EXPECT_EQ(LogRowPainter::textWidth(0), 120);
    EXPECT_EQ(LogRowPainter::textWidth(202), 120);
    EXPECT_EQ(LogRowPainter::textWidth(203), 121);
}

TEST_F(PromptLog, SourcesTheirNamesAndTheirColours) {
    const struct {
        const char* id;
        const char* name;
    } names[] = {{"com.anthropic.claudefordesktop", "Claude Desktop"},
                 {"com.anthropic.Claude", "Claude Desktop"},
                 {"com.openai.chat", "ChatGPT"},
                 {"com.openai.codex", "Codex"},
                 {"com.conductor.app", "Conductor"},
                 {"com.google.Chrome", "Chrome"},
                 {"com.apple.Safari", "Safari"},
                 {"org.mozilla.firefox", "Firefox"},
                 {"company.thebrowser.Browser", "Arc"},
                 {"com.google.chrome", "com.google.chrome"},
                 {"synced", "synced"},
                 {"", ""}};
    for (const auto& row : names)
        EXPECT_EQ(TodayLogEntry::friendlySourceName(QLatin1String(row.id)), QLatin1String(row.name))
            << row.id;

    const BrandColor claude = BrandColor::fixed(QColor(218, 122, 90));
    EXPECT_EQ(LogRowPainter::sourceColor(QStringLiteral("com.anthropic.claudefordesktop")), claude);
    EXPECT_EQ(LogRowPainter::sourceColor(QStringLiteral("COM.ANTHROPIC.CLAUDE")), claude);
    EXPECT_EQ(LogRowPainter::sourceColor(QStringLiteral("com.conductor.app")), QuorrinBrand::primary());
    EXPECT_EQ(LogRowPainter::sourceColor(QStringLiteral("com.openai.chat")), QuorrinBrand::gray500());

    TodayLogEntry entry;
    entry.sourceApp = QStringLiteral("com.openai.chat");
    EXPECT_EQ(LogRowPainter::pillLabel(entry), QStringLiteral("ChatGPT"));
    entry.sourceURL = QString();
    EXPECT_EQ(LogRowPainter::pillLabel(entry), QStringLiteral("ChatGPT"));
    entry.sourceURL = QStringLiteral("claude.ai");
    EXPECT_EQ(LogRowPainter::pillLabel(entry), QStringLiteral("claude.ai"));

    // A restored row and an unknown source show what is stored; a stamp that does not parse reads
    // as the time of the load.
    prompt(local(2026, 3, 4, 9, 0), QStringLiteral("[restored]"), QStringLiteral("synced"));
    store.insertPrompt(QStringLiteral("yesterday-ish"), QStringLiteral("org.example.chat"),
                       QStringLiteral("odd stamp"), QStringLiteral("odd stamp"), QStringLiteral("none"));
    makeView();
    load();
    ASSERT_EQ(view->entries().size(), 2u);
    EXPECT_EQ(view->entries()[0].sourceApp, QStringLiteral("org.example.chat"));
    EXPECT_EQ(view->entries()[0].timestamp, clock->now());
    EXPECT_EQ(view->entries()[1].sourceApp, QStringLiteral("synced"));
    EXPECT_EQ(view->entries()[1].displayTime(), QStringLiteral("09:00"));
    EXPECT_EQ(titles(), QStringList{"TODAY  \u00B7  2 PROMPTS"});
}

TEST_F(PromptLog, ThePauseMenuAndTheStatusLine) {
    makeView();
    EXPECT_TRUE(view->statusLabel()->text().isEmpty());
    load();
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Capturing"));
    EXPECT_EQ(Layer::of(view->statusDot())->backgroundColor(), lightOf(QuorrinBrand::success()));
    EXPECT_TRUE(view->accessibilityTrusted());

    QMenu* menu = view->showPauseMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text() + QStringLiteral("=") + action->data().toString();
    EXPECT_EQ(items, (QStringList{"Pause 15 minutes=15m", "Pause 1 hour=1h", "Pause until tomorrow=today",
                                  "Resume capture="}));
    menu->close();

    const struct {
        QVariant choice;
        const char* status;
        const char* logLine;
    } table[] = {
        {QStringLiteral(""), "Capturing", "capture resumed by user"}, // resume while running
        {QStringLiteral("15m"), "Paused until 10:15", "capture paused for 15m"},
        {QStringLiteral("1h"), "Paused until 11:00", "capture paused for 1h"},
        {QStringLiteral("today"), "Paused until 00:00", "capture paused for today"},
        {QStringLiteral("2h"), "Paused until 00:00", nullptr}, // no such length: nothing changes
        {QVariant(), "Capturing", "capture resumed by user"},  // not text: resume
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.status);
        const qsizetype before = logText().size();
        view->handlePauseOption(row.choice);
        EXPECT_EQ(view->statusLabel()->text(), QLatin1String(row.status));
        if (row.logLine)
            EXPECT_TRUE(logText().mid(before).contains(QLatin1String(row.logLine)));
        else
            EXPECT_FALSE(logText().mid(before).contains(QStringLiteral("capture ")));
    }
    view->handlePauseOption(QStringLiteral("today"));
    EXPECT_EQ(Layer::of(view->statusDot())->backgroundColor(), lightOf(QuorrinBrand::gray500()));
    // The end is shown as stored, however long ago it passed.
    clock->jumpTo(local(2026, 3, 6, 12, 0));
    load();
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Paused until 00:00"));
}

TEST_F(PromptLog, ForgettingADaysLastPromptAndTheStoresLast) {
    const std::int64_t yesterday = prompt(local(2026, 3, 3, 9, 0), QStringLiteral("yesterday"));
    const std::int64_t today = prompt(local(2026, 3, 4, 9, 0), QStringLiteral("today"));
    makeView();
    load();
    ASSERT_EQ(titles().size(), 2);

    const qsizetype before = logText().size();
    view->forget(yesterday);
    waitForLoad();
    EXPECT_TRUE(
        logText().mid(before).contains(QStringLiteral("forgot prompt %1 via today's log").arg(yesterday)));
    EXPECT_EQ(titles(), QStringList{"TODAY  \u00B7  1 PROMPT"});

    view->forget(today);
    waitForLoad();
    EXPECT_TRUE(view->entries().empty());
    EXPECT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->kind(0), TodayLogModel::RowKind::message);
}

TEST_F(PromptLog, AClosedStoreShowsTheEmptyLogAndTheCaptureState) {
    store.close();
    makeView();
    load();
    EXPECT_EQ(view->model()->kind(0), TodayLogModel::RowKind::message);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Capturing"));
    view->forget(42); // nothing deleted, nothing thrown: the user is told
    waitForLoad();
    EXPECT_EQ(view->model()->kind(0), TodayLogModel::RowKind::message);
    EXPECT_EQ(warnings,
              QStringList{"This prompt could not be forgotten | Your history is not open right now, so "
                          "nothing was deleted. Try again later."});
    EXPECT_TRUE(logText().contains("could not forget prompt 42 via today's log: the store is not open"));
}

// The user forgets a prompt while another program holds the store's write lock: one alert says it
// could not be forgotten, the log says the same, and the row stays; once the lock is gone it goes.
TEST_F(PromptLog, AForgetTheStoreRefusesIsSaidOnceAndTheRowStays) {
    prompt(local(2026, 3, 4, 8, 0), QStringLiteral("the other prompt"));
    const std::int64_t refused = prompt(local(2026, 3, 4, 9, 0), QStringLiteral("kept by the store"));
    ASSERT_TRUE(
        store.setTopDimension(refused, QStringLiteral("task_management"), QString("r"), std::nullopt));
    makeView(700, 500);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    load();
    ASSERT_EQ(view->entries().size(), 2u);
    ASSERT_EQ(view->entries()[0].id, refused);

    // The pointer over the newest row makes it live; its delete button is what the user presses.
    QWidget* viewport = view->listView()->viewport();
    const QRect row = view->listView()->visualRect(view->model()->index(1, 0));
    const auto pressForget = [&] {
        QTest::mouseMove(viewport, row.center() + QPoint(0, row.height())); // from elsewhere
        QTest::mouseMove(viewport, row.center());
        LogRowView* live = view->liveRow();
        ASSERT_NE(live, nullptr);
        ASSERT_EQ(live->entry().id, refused);
        QTest::mouseClick(live->deleteButton(), Qt::LeftButton);
        waitForLoad();
    };
    const qsizetype before = logText().size();
    {
        StoreFixtures::RawDb other(store.fileURL(), QString::fromLatin1(Database::testKey));
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
        pressForget();
    }
    EXPECT_EQ(warnings,
              QStringList{"This prompt could not be forgotten | Your history refused the change "
                          "(database is locked). Still stored: the prompt, its score, its suggested "
                          "rewrite. Try again in a moment."});
    ASSERT_EQ(view->entries().size(), 2u) << "the row stays";
    EXPECT_EQ(view->entries()[0].id, refused);
    EXPECT_EQ(view->entries()[0].dimensionIfAnalyzed, QStringLiteral("task_management"));
    const QString logged = logText().mid(before);
    EXPECT_TRUE(logged.contains(
        QStringLiteral("could not forget prompt %1 via today's log: database is locked").arg(refused)))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("forgot prompt %1").arg(refused)));

    warnings.clear();
    pressForget();
    EXPECT_TRUE(warnings.isEmpty());
    ASSERT_EQ(view->entries().size(), 1u);
    EXPECT_EQ(view->entries()[0].promptText, QStringLiteral("the other prompt"));
    EXPECT_TRUE(
        logText().mid(before).contains(QStringLiteral("forgot prompt %1 via today's log").arg(refused)));
}

TEST_F(PromptLog, AnOlderLoadLandingLateIsDropped) {
    prompt(local(2026, 3, 4, 9, 0), QStringLiteral("kept"));
    const std::int64_t forgotten = prompt(local(2026, 3, 4, 9, 5), QStringLiteral("forgotten"));
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    TodayLogView::Dependencies d = dependencies();
    d.pool = &pool;
    d.load = [&, released](Database& database, const QDateTime& at, const QFont& font,
                           const std::function<int()>& width) {
        auto result = TodayLogLoader::load(database, at, font, width);
        if (calls.fetch_add(1) == 0)
            released.wait(); // the first load, read before the forget, lands last
        return result;
    };
    view = std::make_unique<TodayLogView>(d);
    view->resize(700, 400);
    QSignalSpy landed(view.get(), &TodayLogView::logLoaded);
    view->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 5000);
    store.deletePrompt(forgotten);
    view->refresh();
    ASSERT_TRUE(eventually([&] { return landed.count() == 1; }));
    ASSERT_EQ(view->entries().size(), 1u);
    release.set_value();
    pool.waitForDone();
    settle();
    QTest::qWait(50);
    EXPECT_EQ(landed.count(), 1);
    ASSERT_EQ(view->entries().size(), 1u);
    EXPECT_EQ(view->entries()[0].promptText, QStringLiteral("kept"));
    view.reset();
}

TEST_F(PromptLog, TextIsPlainAndOnlyTheRowUnderThePointerIsAWidget) {
    AdwaitaIconTheme pin;
    // The oldest of all, alone on its day: the log's last row.
    prompt(local(2026, 2, 20, 8, 0), QStringLiteral("<img src=\"x.png\"> <b>bold</b>"));
    {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        ASSERT_TRUE(
            raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                     "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                     "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', '2026-03-04 14:00:00', '-' || i || ' minutes'), "
                     "'com.openai.chat', 'prompt number ' || i, 'prompt number ' || i, 16, 'none' FROM n;"));
    }
    makeView(700, 500);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    load();
    ASSERT_EQ(view->entries().size(), 12001u);

    QWidget* viewport = view->listView()->viewport();
    for (int step = 0; step < 40; ++step) {
        for (int y = 5; y < viewport->height(); y += 23)
            QTest::mouseMove(viewport, QPoint(200, y));
        view->listView()->verticalScrollBar()->setValue(view->listView()->verticalScrollBar()->value() + 300);
    }
    view->listView()->verticalScrollBar()->setValue(view->listView()->verticalScrollBar()->maximum());
    settle();
    QTest::mouseMove(viewport, QPoint(200, viewport->height() - 30));
    EXPECT_LE(view->findChildren<LogRowView*>().size(), 1);
    LogRowView* live = view->liveRow();
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->isHovered());
    EXPECT_TRUE(live->deleteButton()->isVisible());
    EXPECT_EQ(live->deleteButton()->toolTip(), QStringLiteral("Forget this prompt"));
    EXPECT_EQ(live->deleteButton()->size(), QSize(14, 14));
    EXPECT_EQ(live->promptLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(live->promptLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(live->entry().promptText, QStringLiteral("<img src=\"x.png\"> <b>bold</b>"));
    EXPECT_EQ(live->promptLabel()->text(), live->entry().promptText);

    // Its delete button forgets that prompt; the pointer leaving takes the live row away.
    QTest::mouseClick(live->deleteButton(), Qt::LeftButton);
    waitForLoad();
    EXPECT_EQ(view->entries().size(), 12000u);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(view->liveRow(), nullptr);
    EXPECT_LE(view->findChildren<LogRowView*>().size(), 1);
}

// The rows the log paints list their texts where they are painted: each header, and each prompt
// row's time, prompt and pill; a prompt longer than two lines is listed whole and shown cut. The live
// row under the pointer lists the texts it paints beside its label.
TEST_F(PromptLog, ItsPaintedRowsListTheirTextsWhereTheyArePainted) {
    const QString longPrompt =
        QStringLiteral("Estimate how many support tickets we should expect in April ") +
        QStringLiteral("and show every assumption behind the estimate. ").repeated(6);
    prompt(local(2026, 3, 3, 17, 5), QStringLiteral("What would change if the budget were halved?"),
           QStringLiteral("com.anthropic.claudefordesktop"));
    prompt(local(2026, 3, 4, 8, 55), longPrompt);
    makeView(700, 400);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    load();
    QListView* list = view->listView();
    const auto* delegate = dynamic_cast<const PaintedItemTextSource*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QImage picture = grabImage(list->viewport());
    std::vector<PaintedText> texts;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row);
        for (const PaintedText& t : delegate->paintedTexts(list, list->visualRect(index), index))
            texts.push_back(t);
    }
    QStringList listed;
    for (const PaintedText& t : texts)
        listed << t.text;
    ASSERT_EQ(listed.size(), 8) << listed.join(" | ").toStdString();
    EXPECT_TRUE(listed[0].startsWith("TODAY")) << listed[0].toStdString();
    EXPECT_EQ(listed.mid(1, 3), (QStringList{"08:55", longPrompt, "ChatGPT"}));
    EXPECT_TRUE(listed[4].startsWith("YESTERDAY")) << listed[4].toStdString();
    EXPECT_EQ(listed.mid(5),
              (QStringList{"17:05", "What would change if the budget were halved?", "Claude Desktop"}));
    EXPECT_TRUE(texts[2].shown.endsWith(QChar(0x2026))) << texts[2].shown.toStdString();
    EXPECT_EQ(texts[6].shown, texts[6].text) << "a short prompt shows whole";
    EXPECT_EQ(textsWithoutTheirInk(picture, texts), QStringList());

    const QModelIndex second = view->model()->index(3);
    QTest::mouseMove(list->viewport(), list->visualRect(second).center());
    settle();
    LogRowView* live = view->liveRow();
    ASSERT_NE(live, nullptr);
    QStringList painted;
    for (const PaintedText& t : live->paintedTexts())
        painted << t.text;
    EXPECT_EQ(painted, (QStringList{"17:05", "Claude Desktop"})) << "its prompt is a label";
    EXPECT_EQ(textsWithoutTheirInk(grabImage(live), live->paintedTexts()), QStringList());
}

TEST_F(PromptLog, ToolbarSymbolsTheirTipsAndTheirFallbacks) {
    {
        AdwaitaIconTheme pin;
        makeView();
        EXPECT_TRUE(view->pauseButton()->showsSymbol());
        EXPECT_TRUE(view->exportButton()->showsSymbol());
    }
    EXPECT_EQ(view->pauseButton()->toolTip(), QStringLiteral("Pause capture"));
    EXPECT_EQ(view->pauseButton()->accessibleName(), QStringLiteral("Pause capture"));
    EXPECT_EQ(view->exportButton()->toolTip(), QStringLiteral("Export the whole history as JSON"));
    EXPECT_EQ(view->exportButton()->accessibleName(), view->exportButton()->toolTip());
    EXPECT_EQ(view->pauseButton()->size(), QSize(22, 22));
    EXPECT_EQ(view->exportButton()->geometry().left(), 30);
    EXPECT_EQ(view->statusDot()->geometry(), QRect(64, 8, 5, 5));
    EXPECT_EQ(view->listView()->geometry().top(), 34);
    // Without an icon theme (the bare offscreen platform) the program's own copies are drawn.
    makeView();
    EXPECT_TRUE(view->pauseButton()->showsSymbol());
    EXPECT_TRUE(view->exportButton()->showsSymbol());
    // Where no symbol can be had at all, the text glyphs stand in.
    BrandSymbols::setBuiltInCopiesForTesting(false);
    EXPECT_FALSE(view->pauseButton()->showsSymbol());
    EXPECT_FALSE(view->exportButton()->showsSymbol());
    BrandSymbols::setBuiltInCopiesForTesting(true);
    EXPECT_EQ(view->pauseButton()->fallbackText(), QStringLiteral("\u23F8"));
    EXPECT_EQ(view->exportButton()->fallbackText(), QStringLiteral("\u2191"));
}

TEST_F(PromptLog, AViewGoneBeforeItsLoadLandsDropsIt) {
    prompt(local(2026, 3, 4, 9, 0));
    makeView();
    view->show();
    view->refresh();
    view->resize(400, 300); // a new width: the counts are measured again too
    QThreadPool::globalInstance()->waitForDone();
    view.reset(); // the workers are done, their results not yet delivered
    settle();
    makeView();
    load();
    EXPECT_EQ(view->entries().size(), 1u);
}

// The counts the heights come from agree with the rows the layout shows, wherever a text ends near the
// row's width, in Latin text (measured from the width table) and in other scripts (shaped).
TEST(LogPromptText, CountsAgreeWithTheLaidOutRows) {
    const QFont font = QuorrinBrand::systemFont(13);
    QStringList texts{QStringLiteral("short"),
                      QStringLiteral("caf\u00E9 na\u00EFve r\u00E9sum\u00E9 \u00E5ngstr\u00F6m"),
                      QStringLiteral("\u6F22\u5B57\u306E\u30D7\u30ED\u30F3\u30D7\u30C8\u3067\u3059"),
                      QStringLiteral("emoji \U0001F600 and e\u0301 accents"),
                      QStringLiteral("   "),
                      QStringLiteral("trailing newline\n"),
                      QStringLiteral("AVAVAVAV WAWAWA To Ty Yo kerning pairs")};
    for (int n = 1; n <= 90; n += 3)
        texts << QString(n, QLatin1Char('m')) << QString(QStringLiteral("word ")).repeated(n / 3 + 1)
              << QString(n, QChar(0x05D0)); // Hebrew
    for (const double width : {120.0, 200.0, 333.0, 678.0}) {
        LogPromptText::LineCounter counter(font, width);
        for (const QString& text : texts) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(text).arg(width).toStdString());
            const int shown =
                int(std::min<qsizetype>(2, LogPromptText::displayedRows(text, font, width).size()));
            const int counted = counter.count(text);
            EXPECT_EQ(counted, LogPromptText::lineCount(text, font, width));
            if (text.trimmed().isEmpty())
                EXPECT_EQ(counted, 1);
            else
                EXPECT_EQ(counted, shown);
        }
    }
}

} // namespace
