#include "DeckTestSupport.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace QuorrinBrand;
using Deck = MeasureScienceDeck;

class ScienceDeck : public UiTest {
protected:
    ScriptedWorkspaceScope workspace;
};

TEST(ScienceDeckNearestIndex, RoundsHalvesAwayFromZeroAndKeepsToTheCards) {
    struct Case {
        double x;
        int count;
        int expected;
    } cases[] = {
        {0, 4, 0},    {235, 4, 0},  {236, 4, 1},  {700, 4, 1},  {-30, 4, 0},
        {-400, 4, 0}, {1416, 4, 3}, {5000, 4, 3}, {1e12, 4, 3}, {707, 4, 1},
        {708, 4, 2},  {0, 0, 0},    {944, 0, 0},  {-944, 0, 0}, {944, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " of " << c.count);
        EXPECT_EQ(Deck::nearestIndex(c.x, c.count), c.expected);
    }
}

TEST_F(ScienceDeck, CardsStandAtAFixedStrideAllAsTallAsTheTallestAndEveryOneIsReachable) {
    for (int width : {300, 640, 1400}) {
        SCOPED_TRACE(width);
        DeckHost host(width);
        const auto& cards = host.deck->cards();
        ASSERT_EQ(cards.size(), 4u);
        const int viewport = host.deck->carousel()->viewport()->width();
        EXPECT_EQ(viewport, width);
        int tallest = 0;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i]->width(), Deck::cardWidth);
            EXPECT_EQ(cards[i]->x(), int(i) * Deck::stride);
            EXPECT_EQ(cards[i]->y(), 0);
            tallest = std::max(tallest, cards[i]->sizeHint().height());
        }
        for (const auto* card : cards)
            EXPECT_EQ(card->height(), host.deck->track()->height());
        EXPECT_GE(host.deck->track()->height(), tallest);
        EXPECT_EQ(host.deck->carousel()->height(), host.deck->track()->height());
        // The trailing inset brings the last card's offset into range.
        EXPECT_EQ(host.deck->track()->width(), 4 * 460 + 3 * 12 + std::max(0, viewport - 460));
        for (int n = 0; n < 4; ++n) {
            host.bar()->setValue(n * Deck::stride);
            EXPECT_EQ(host.bar()->value(), n * Deck::stride) << "card " << n;
        }
    }
}

TEST_F(ScienceDeck, AResizeRenewsTheTrailingInset) {
    DeckHost host(1400);
    host.window.resize(700, 1000);
    settleUi();
    EXPECT_EQ(host.deck->track()->width(), 4 * 460 + 3 * 12 + 240);
    host.bar()->setValue(3 * Deck::stride);
    EXPECT_EQ(host.bar()->value(), 3 * Deck::stride);
}

TEST_F(ScienceDeck, ScrollingFollowsLiveAndComesToRestOnTheNearestCard) {
    DeckHost host;
    QSignalSpy moves(host.deck, &Deck::moveFinished);
    QElapsedTimer clock;
    clock.start();
    host.bar()->setValue(700);
    EXPECT_EQ(host.deck->currentIndex(), 1); // 700 / 472 = 1.48
    EXPECT_FALSE(host.deck->isSnapping());
    EXPECT_EQ(host.deck->dots()[1]->maximumWidth(), Deck::dotActiveWidth);
    EXPECT_TRUE(host.deck->prevButton()->isEnabled());

    ASSERT_TRUE(eventually([&] { return host.deck->isSnapping(); }, 2000));
    EXPECT_GE(clock.elapsed(), 100); // the 0.12 s settle delay, less the coarse timer's slack
    ASSERT_TRUE(eventually([&] { return !host.deck->isSnapping(); }, 2000));
    EXPECT_GE(clock.elapsed(), 100 + 250);
    EXPECT_EQ(host.bar()->value(), 472);
    EXPECT_EQ(host.deck->currentIndex(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0).at(0).toInt(), 1);
}

TEST_F(ScienceDeck, ScrollingAgainInsideTheDelayGivesOneSnap) {
    DeckHost host;
    QSignalSpy moves(host.deck, &Deck::moveFinished);
    QElapsedTimer clock;
    // The second movement must come inside the first one's delay: a loaded machine that oversleeps
    // the 60 ms wait tries again.
    bool inside = false;
    for (int attempt = 0; attempt < 5 && !inside; ++attempt) {
        host.rest(0);
        moves.clear();
        QElapsedTimer first;
        first.start();
        host.bar()->setValue(700);
        QTest::qWait(60);
        inside = first.elapsed() < 100 && !host.deck->isSnapping();
        if (!inside)
            continue;
        clock.start();
        host.bar()->setValue(1100);
    }
    ASSERT_TRUE(inside) << "the machine never woke within the settle delay";
    EXPECT_EQ(host.deck->currentIndex(), 2);
    ASSERT_TRUE(eventually([&] { return host.deck->isSnapping(); }, 2000));
    EXPECT_GE(clock.elapsed(), 100) << "the delay started again at the second movement";
    ASSERT_TRUE(eventually([&] { return moves.count() > 0; }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(host.bar()->value(), 944);
}

TEST_F(ScienceDeck, TheSnapsOwnMovementMovesNothing) {
    DeckHost host;
    QSignalSpy moves(host.deck, &Deck::moveFinished);
    std::vector<int> indexesSeen;
    QObject::connect(host.bar(), &QScrollBar::valueChanged, host.deck,
                     [&](int) { indexesSeen.push_back(host.deck->currentIndex()); });
    host.deck->nextTapped();
    host.deck->nextTapped();
    host.deck->nextTapped();
    ASSERT_TRUE(eventually([&] { return moves.count() > 0; }, 2000));
    QTest::qWait(300); // a settle the snap re-armed would run meanwhile
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(host.bar()->value(), 3 * Deck::stride);
    ASSERT_FALSE(indexesSeen.empty());
    for (int index : indexesSeen)
        EXPECT_EQ(index, 3);
}

TEST_F(ScienceDeck, ArrowsAndDotsShowTheCurrentCard) {
    DeckHost host;
    struct Case {
        int card;
        bool prevEnabled;
        bool nextEnabled;
    } cases[] = {{0, false, true}, {1, true, true}, {3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        host.rest(c.card);
        EXPECT_EQ(host.deck->currentIndex(), c.card);
        for (auto [arrow, enabled] : {std::pair{host.deck->prevButton(), c.prevEnabled},
                                      std::pair{host.deck->nextButton(), c.nextEnabled}}) {
            EXPECT_EQ(arrow->isEnabled(), enabled);
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(arrow->graphicsEffect());
            EXPECT_EQ(effect != nullptr, !enabled);
            if (effect) {
                EXPECT_DOUBLE_EQ(effect->opacity(), 0.35);
            }
            // The round's fill beside the glyph, as its row paints it: full, or at 0.35 alpha.
            QWidget* row = arrow->parentWidget();
            const QImage picture = grabImage(row);
            const QPoint at = arrow->mapTo(row, QPoint(5, 18));
            const QColor fill = pixel(picture, at.x(), at.y());
            EXPECT_TRUE(near(QColor(fill.red(), fill.green(), fill.blue()), lightOf(gray100()), 4))
                << fill.name(QColor::HexArgb).toStdString();
            EXPECT_NEAR(fill.alpha(), enabled ? 255 : 89, 3);
        }
        for (std::size_t i = 0; i < host.deck->dots().size(); ++i) {
            QWidget* dot = host.deck->dots()[i];
            const bool current = int(i) == c.card;
            EXPECT_EQ(dot->width(), current ? 20 : 7) << "dot " << i;
            EXPECT_EQ(dot->height(), 7);
            const QImage picture = grabImage(dot);
            EXPECT_COLOR_NEAR(pixel(picture, dot->width() / 2, 3),
                              current ? lightOf(primary()) : lightOf(gray300()));
            // Rounded ends: the corner stays clear.
            EXPECT_LT(pixel(picture, 0, 0).alpha(), 128);
        }
    }
}

TEST_F(ScienceDeck, AClickOnADotGlidesToItsCard) {
    DeckHost host;
    QSignalSpy moves(host.deck, &Deck::moveFinished);
    QWidget* third = host.deck->dots()[2];
    // A press that ends outside the dot is no click.
    QTest::mousePress(third, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(third, Qt::LeftButton, {}, QPoint(40, 3));
    settleUi();
    EXPECT_EQ(host.deck->currentIndex(), 0);
    EXPECT_FALSE(host.deck->isSnapping());

    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(host.deck->currentIndex(), 2);
    EXPECT_TRUE(host.deck->isSnapping());
    ASSERT_TRUE(eventually([&] { return moves.count() > 0; }, 2000));
    EXPECT_EQ(host.bar()->value(), 944);
    settleUi();
    EXPECT_EQ(third->width(), 20);
    EXPECT_EQ(host.deck->dots()[0]->width(), 7);
}

TEST_F(ScienceDeck, ArrowsStepAndStopAtTheEnds) {
    DeckHost host;
    host.deck->prevTapped();
    EXPECT_EQ(host.deck->currentIndex(), 0);
    host.rest(3);
    host.deck->nextTapped();
    EXPECT_EQ(host.deck->currentIndex(), 3);
    host.deck->go(-5, false);
    EXPECT_EQ(host.deck->currentIndex(), 0);
    host.deck->go(99, true);
    EXPECT_EQ(host.deck->currentIndex(), 3);
    ASSERT_TRUE(eventually([&] { return !host.deck->isSnapping(); }, 2000));
    EXPECT_EQ(host.bar()->value(), 3 * Deck::stride);
}

TEST_F(ScienceDeck, CardsShowUpToThreeSignalsAndTheirPlaceInTheDeck) {
    auto longName =
        guideWithSignals(QStringLiteral("quantitative"), 0,
                         QStringLiteral("A measure whose name is far too long to fit on one card row"));
    DeckHost host(640, std::vector{guideWithSignals(QStringLiteral("information_management"), 5),
                                   guideWithSignals(QStringLiteral("task_management"), 2), longName});
    const auto& cards = host.deck->cards();
    ASSERT_EQ(cards.size(), 3u);
    auto texts = [](const MeasureCardView* card) {
        QStringList out;
        for (const BrandLabel* label : card->signalLabels())
            out << label->text();
        return out;
    };
    EXPECT_EQ(texts(cards[0]), (QStringList{"signal 1", "signal 2", "signal 3"}));
    EXPECT_EQ(texts(cards[1]), (QStringList{"signal 1", "signal 2"}));
    EXPECT_TRUE(texts(cards[2]).isEmpty());
    EXPECT_EQ(cards[0]->positionLabel()->text(), QStringLiteral("1 / 3"));
    EXPECT_EQ(cards[2]->positionLabel()->text(), QStringLiteral("3 / 3"));
    EXPECT_EQ(host.deck->dots().size(), 3u);

    // A name too long for the row is cut at its tail; the position keeps its size.
    BrandLabel* name = cards[2]->nameLabel();
    EXPECT_TRUE(name->isTruncated());
    EXPECT_TRUE(name->displayedText().startsWith(QStringLiteral("A measure whose")));
    EXPECT_TRUE(name->displayedText().endsWith(QChar(0x2026)));
    EXPECT_EQ(cards[2]->positionLabel()->width(), cards[2]->positionLabel()->sizeHint().width());
    EXPECT_LE(cards[2]->positionLabel()->geometry().right(), Deck::cardWidth - 14);

    // A signal's wrapped lines start under its text: the bullet hangs in its 14 px column.
    const BrandLabel* first = cards[0]->signalLabels()[0];
    EXPECT_EQ(first->mapTo(cards[0], QPoint(0, 0)).x(), 14 + 14);
}

TEST_F(ScienceDeck, TheCatalogsLastCardReadsFourOfFour) {
    DeckHost host;
    const auto& cards = host.deck->cards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0]->positionLabel()->text(), QStringLiteral("1 / 4"));
    EXPECT_EQ(cards[3]->positionLabel()->text(), QStringLiteral("4 / 4"));
    EXPECT_EQ(cards[3]->nameLabel()->text(), QStringLiteral("Strategic quantitative reasoning"));
    EXPECT_FALSE(cards[3]->nameLabel()->isTruncated());
    EXPECT_EQ(cards[0]->signalLabels().size(), 3u); // of six
}

TEST_F(ScienceDeck, WithoutGuidesEverythingKeepsToCardZero) {
    DeckHost host(640, std::vector<MeasureGuideCatalog::Guide>{});
    EXPECT_TRUE(host.deck->cards().empty());
    EXPECT_TRUE(host.deck->dots().empty());
    EXPECT_EQ(host.deck->currentIndex(), 0);
    EXPECT_FALSE(host.deck->prevButton()->isEnabled());
    EXPECT_FALSE(host.deck->nextButton()->isEnabled());
    host.deck->nextTapped();
    host.deck->dotTapped(0);
    host.deck->go(2, true);
    EXPECT_EQ(host.deck->currentIndex(), 0);
    EXPECT_EQ(host.deck->nearestIndex(), 0);
    ASSERT_TRUE(eventually([&] { return !host.deck->isSnapping(); }, 2000));
    EXPECT_EQ(host.bar()->value(), 0);
}

TEST_F(ScienceDeck, TabReachesTheLinksThenTheArrowsAndSpacePressesThem) {
    DeckHost host;
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    EXPECT_EQ(host.deck->carousel()->focusPolicy(), Qt::NoFocus);
    for (QWidget* dot : host.deck->dots())
        EXPECT_EQ(dot->focusPolicy(), Qt::NoFocus);

    const auto& links = host.deck->linkButtons();
    ASSERT_EQ(links.size(), 2u);
    // On the first card the disabled ‹ is passed over.
    links[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), links[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), host.deck->nextButton());

    QTest::keyClick(host.deck->nextButton(), Qt::Key_Space);
    EXPECT_EQ(host.deck->currentIndex(), 1);
    ASSERT_TRUE(eventually([&] { return !host.deck->isSnapping(); }, 2000));

    links[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), host.deck->prevButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), host.deck->nextButton());
    // Space on › walks to the last card; the deck itself takes no key.
    QTest::keyClick(host.deck->nextButton(), Qt::Key_Space);
    QTest::keyClick(host.deck->nextButton(), Qt::Key_Space);
    EXPECT_EQ(host.deck->currentIndex(), 3);
    EXPECT_FALSE(host.deck->nextButton()->isEnabled());
    QTest::keyClick(host.deck, Qt::Key_Left);
    EXPECT_EQ(host.deck->currentIndex(), 3);
}

TEST_F(ScienceDeck, LinksAndArrowsAreNamedByTheirTitles) {
    DeckHost host;
    const auto& links = host.deck->linkButtons();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->text(), QStringLiteral("The Quorrin science"));
    EXPECT_EQ(links[1]->text(), QString::fromUtf16(u"KPMG \u00B7 UT Austin study"));
    EXPECT_EQ(host.deck->prevButton()->text(), QString::fromUtf16(u"\u2039"));
    EXPECT_EQ(host.deck->nextButton()->text(), QString::fromUtf16(u"\u203A"));
    EXPECT_EQ(host.deck->prevButton()->size(), QSize(36, 36));
}

} // namespace
