#include "Platform/foundation/UserDefaults.h"
#include "core/HotkeyManager.h"
#include "store/StoreFixtures.h"
#include "support/Eventually.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/RewriteCard.h"
#include "ui/mentor/RewritesView.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

class Rewrites : public UiTest {
protected:
    Rewrites() { store.open(); }

    // A stored rewrite at a local wall-clock time.
    void rewrite(const QString& localTime, const QString& measure, const QString& original,
                 const QString& rewritten) {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        const QString sql =
            QStringLiteral("INSERT INTO rewrite_events (ts, measure, original_text, rewritten_text) "
                           "VALUES ('%1', '%2', '%3', '%4');")
                .arg(StoreFixtures::localTs(localTime), measure, original, rewritten);
        ASSERT_TRUE(raw.exec(sql.toUtf8().constData()));
    }
    std::unique_ptr<RewritesView> make(std::function<QString()> chord = {}) {
        RewritesView::Dependencies d;
        d.database = &store;
        d.chord = std::move(chord);
        return std::make_unique<RewritesView>(d);
    }
    // Waits for the view's reads to land (it reads once when made).
    static void waitForReads(RewritesView& view) {
        ASSERT_TRUE(eventually([&] { return !view.loading(); })) << "the rewrites never loaded";
    }

    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    TempRoot root;
    Database store{root.path() + "/rewrites.db"};
};

TEST_F(Rewrites, NoRewritesShowTheTitleTheSubtitleAndTheEmptyCard) {
    auto view = make([] { return QStringLiteral("\u2303\u2325R"); });
    waitForReads(*view);
    const QList<QWidget*> arranged = view->arrangedViews();
    ASSERT_EQ(arranged.size(), 3);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Rewrites"));
    EXPECT_EQ(view->subtitleLabel()->text(),
              QStringLiteral("What \u2303\u2325R turned your prompts into. Stays on this device."));
    const QList<RewriteCard*> cards = view->cards();
    ASSERT_EQ(cards.size(), 1);
    ASSERT_NE(cards[0]->emptyLabel(), nullptr);
    EXPECT_EQ(cards[0]->emptyLabel()->text(),
              QStringLiteral("No rewrites yet. Press \u2303\u2325R in a prompt field, pick a lens, and your "
                             "before/after will show up here."));
    // A closed store reads as none.
    store.close();
    view->refresh();
    waitForReads(*view);
    EXPECT_EQ(view->cards().size(), 1);
    EXPECT_NE(view->cards()[0]->emptyLabel(), nullptr);
}

TEST_F(Rewrites, TheTextsNameTheChordTheUserStored) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("mentorHotkey.keyCode"), 15);           // R
    defaults.set(QStringLiteral("mentorHotkey.modifierFlags"), 0x1800); // control + option
    auto view = make();
    waitForReads(*view);
    const QString chord = HotkeyManager::displayString(15, 0x1800);
    EXPECT_EQ(view->subtitleLabel()->text(), RewritesView::subtitleText(chord));
    EXPECT_NE(chord,
              HotkeyManager::displayString(HotkeyManager::defaultKeyCode, HotkeyManager::defaultModifiers));
    EXPECT_EQ(view->cards()[0]->emptyLabel()->text(), RewritesView::emptyText(chord));
    defaults.remove(QStringLiteral("mentorHotkey.keyCode"));
    defaults.remove(QStringLiteral("mentorHotkey.modifierFlags"));
    auto plain = make();
    waitForReads(*plain);
    EXPECT_EQ(plain->subtitleLabel()->text(),
              RewritesView::subtitleText(HotkeyManager::displayString(HotkeyManager::defaultKeyCode,
                                                                      HotkeyManager::defaultModifiers)));
}

TEST_F(Rewrites, TheFiftyNewestNewestFirstWithTheirLensAndTime) {
    for (int i = 0; i < 60; ++i)
        rewrite(QStringLiteral("2026-03-01 %1:%2")
                    .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0')),
                QStringLiteral("task_management"), QStringLiteral("draft %1").arg(i),
                QStringLiteral("better %1").arg(i));
    auto view = make();
    waitForReads(*view);
    const QList<RewriteCard*> cards = view->cards();
    ASSERT_EQ(cards.size(), 50);
    EXPECT_EQ(cards.front()->originalLabel()->text(), QStringLiteral("draft 59"));
    EXPECT_EQ(cards.front()->rewrittenLabel()->text(), QStringLiteral("better 59"));
    EXPECT_EQ(cards.back()->originalLabel()->text(), QStringLiteral("draft 10"));
    EXPECT_EQ(cards.front()->pillLabel()->text(), QStringLiteral("Task management"));
    // Teal itself does not read on its own soft fill: the pill's text takes its shade that does.
    EXPECT_EQ(cards.front()->pillLabel()->runs().front().color,
              QuorrinBrand::measureTextColor(QStringLiteral("task_management")));
    EXPECT_NE(cards.front()->pillLabel()->runs().front().color.light, QuorrinBrand::teal().light);
    EXPECT_EQ(cards.front()->timeLabel()->text(), QStringLiteral("Mar 1 \u00B7 8:59 AM"));
}

TEST_F(Rewrites, OddLensesTimesAndMarkupShowAsStored) {
    rewrite(QStringLiteral("2026-03-04 21:05"), QString(), QStringLiteral("<img src=x>"),
            QStringLiteral("<b>bold</b>"));
    rewrite(QStringLiteral("2026-03-04 21:06"), QStringLiteral("curiosity"), QStringLiteral("a"),
            QStringLiteral("b"));
    {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        ASSERT_TRUE(raw.exec("INSERT INTO rewrite_events (ts, measure, original_text, rewritten_text) "
                             "VALUES ('not a time', 'quantitative', 'c', 'd');"));
    }
    auto view = make();
    waitForReads(*view);
    const QList<RewriteCard*> cards = view->cards();
    ASSERT_EQ(cards.size(), 3);
    // "not a time" sorts after the instants.
    EXPECT_EQ(cards[0]->pillLabel()->text(), QStringLiteral("Strategic quantitative reasoning"));
    EXPECT_TRUE(cards[0]->timeLabel()->text().isEmpty());
    EXPECT_EQ(cards[1]->pillLabel()->text(), QStringLiteral("curiosity"));
    EXPECT_EQ(cards[1]->pillLabel()->runs().front().color, QuorrinBrand::gray500());
    EXPECT_EQ(cards[2]->pillLabel()->text(), QString());
    EXPECT_EQ(cards[2]->pillLabel()->runs().front().color, QuorrinBrand::gray500());
    EXPECT_EQ(cards[2]->timeLabel()->text(), QStringLiteral("Mar 4 \u00B7 9:05 PM"));
    cards[2]->resize(500, 300);
    EXPECT_EQ(cards[2]->originalLabel()->displayedText(), QStringLiteral("<img src=x>"));
    EXPECT_EQ(cards[2]->rewrittenLabel()->displayedText(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(RewriteCard::timeText(QStringLiteral("2026-03-04T02:05:00.000Z")),
              QStringLiteral("Mar 3 \u00B7 9:05 PM"));
}

TEST_F(Rewrites, QuickRefreshesSettleOnOneHeaderAndOneSetOfCards) {
    rewrite(QStringLiteral("2026-03-04 09:00"), QStringLiteral("breadth_of_approach"), QStringLiteral("a"),
            QStringLiteral("b"));
    auto view = make();
    view->refresh();
    view->refresh();
    view->visit(QStringLiteral("2026-03-04"), QStringLiteral("2026-03-01"));
    waitForReads(*view);
    QTest::qWait(100);
    const QList<QWidget*> arranged = view->arrangedViews();
    ASSERT_EQ(arranged.size(), 3);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Rewrites"));
    EXPECT_EQ(view->cards().size(), 1);
}

TEST_F(Rewrites, TheLargestTextSizeScalesTitleAndBody) {
    rewrite(QStringLiteral("2026-03-04 09:00"), QStringLiteral("information_management"), QStringLiteral("a"),
            QStringLiteral("b"));
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    auto view = make();
    waitForReads(*view);
    EXPECT_DOUBLE_EQ(view->titleLabel()->runs().front().font.pointSizeF(),
                     QuorrinBrand::systemFont(28.6, 600).pointSizeF());
    EXPECT_DOUBLE_EQ(view->subtitleLabel()->runs().front().font.pointSizeF(),
                     QuorrinBrand::systemFont(16.9).pointSizeF());
    RewriteCard* card = view->cards()[0];
    EXPECT_DOUBLE_EQ(card->originalLabel()->runs().front().font.pointSizeF(),
                     QuorrinBrand::systemFont(16.9).pointSizeF());
    EXPECT_DOUBLE_EQ(card->rewrittenLabel()->runs().front().font.pointSizeF(),
                     QuorrinBrand::systemFont(16.9).pointSizeF());
    EXPECT_DOUBLE_EQ(card->pillLabel()->runs().front().font.pointSizeF(),
                     QuorrinBrand::systemFont(14.3, 500).pointSizeF());
}

TEST_F(Rewrites, LongTextsWrapInFullAndTheCardsKeepTheirHeight) {
    const QString longer =
        QStringLiteral("List the three failing tests, what each one checks, and the smallest change "
                       "that would make each pass without touching the fixtures.");
    rewrite(QStringLiteral("2026-03-04 09:00"), QStringLiteral("task_management"),
            QStringLiteral("fix the tests"), longer);
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    auto view = make();
    view->resize(420, 900);
    view->show();
    waitForReads(*view);
    settleUi();
    RewriteCard* card = view->cards()[0];
    EXPECT_GE(card->rewrittenLabel()->displayedLineCount(), 3);
    EXPECT_FALSE(card->rewrittenLabel()->isTruncated());
    EXPECT_EQ(card->rewrittenLabel()->height(),
              card->rewrittenLabel()->heightForWidth(card->rewrittenLabel()->width()));
    EXPECT_LT(card->height(), 500) << "the card does not stretch to fill the view";
    EXPECT_EQ(card->width(), 420 - 60);
}

TEST_F(Rewrites, AViewGoneBeforeItsReadLandsDropsIt) {
    auto view = make();
    view->refresh();
    QThreadPool::globalInstance()->waitForDone();
    view.reset();
    settleUi();
    auto next = make();
    waitForReads(*next);
    EXPECT_EQ(next->cards().size(), 1);
}

} // namespace
