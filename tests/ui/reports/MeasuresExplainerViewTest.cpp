#include "DeckTestSupport.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasuresExplainerView.h"
#include "ui/reports/MeasuresPage.h"

#include <QApplication>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

namespace {

using namespace QuorrinBrand;

class MeasuresPageView : public UiTest {
protected:
    std::unique_ptr<MeasuresExplainerView> show(int width, int height) {
        auto view = std::make_unique<MeasuresExplainerView>();
        view->resize(width, height);
        view->show();
        settleUi();
        EXPECT_TRUE(eventually([&] { return !view->deck()->isSnapping(); }, 2000));
        return view;
    }
    static QPoint inViewport(const MeasuresExplainerView& view, QWidget* widget, QPoint at = {}) {
        return widget->mapTo(view.viewport(), at);
    }
    ScriptedWorkspaceScope workspace;
};

// The font's size in device-independent pixels.
double pixelSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

TEST_F(MeasuresPageView, TheColumnKeepsItsMarginsAndWrapsAtAnyWidthWhileTheDeckScrollsInside) {
    std::map<int, int> bodyLines;
    for (int width : {700, 1400}) {
        SCOPED_TRACE(width);
        auto view = show(width, 760);
        const int visible = view->viewport()->width();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        for (QWidget* row : std::initializer_list<QWidget*>{view->title(), view->subtitle(), view->deck(),
                                                            view->shadesCard()}) {
            EXPECT_EQ(inViewport(*view, row).x(), 30);
            EXPECT_EQ(row->width(), visible - 60);
        }
        EXPECT_EQ(inViewport(*view, view->title()).y(), 26);
        EXPECT_EQ(view->subtitle()->y() - view->title()->geometry().bottom() - 1, 14);
        EXPECT_FALSE(view->subtitle()->isTruncated());
        EXPECT_FALSE(view->shadesBody()->isTruncated());
        EXPECT_EQ(view->shadesBody()->height(),
                  view->shadesBody()->heightForWidth(view->shadesBody()->width()));
        bodyLines[width] = view->shadesBody()->displayedLineCount();
        // The deck's cards scroll inside the column: every card can come in.
        EXPECT_EQ(view->deck()->carousel()->width(), visible - 60);
        EXPECT_EQ(view->deck()->carousel()->horizontalScrollBar()->maximum(), 3 * MeasureScienceDeck::stride);
    }
    EXPECT_GT(bodyLines[700], bodyLines[1400]);
    EXPECT_GE(bodyLines[1400], 1);
}

TEST_F(MeasuresPageView, ATallPageStartsAtTheTopAndScrollsDown) {
    auto view = show(700, 420);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(inViewport(*view, view->title()).y(), 26);
    // Shorter content than the window still starts at the top.
    auto tall = show(1400, 2400);
    EXPECT_EQ(tall->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(inViewport(*tall, tall->title()).y(), 26);
}

TEST_F(MeasuresPageView, AHorizontalWheelScrollsTheCarouselAndAVerticalOneThePage) {
    auto view = show(700, 420);
    QWidget* carousel = view->deck()->carousel()->viewport();
    const QPoint at = carousel->rect().center();
    auto wheel = [&](QPoint angle) {
        // As the window system delivers it: an ignored wheel goes on to the parents.
        QWheelEvent event(at, carousel->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(carousel, &event);
        settleUi();
    };
    QScrollBar* cards = view->deck()->carousel()->horizontalScrollBar();
    QScrollBar* page = view->verticalScrollBar();
    wheel(QPoint(-120, 0));
    EXPECT_GT(cards->value(), 0);
    EXPECT_EQ(page->value(), 0);
    const int cardsAt = cards->value();
    wheel(QPoint(0, -120));
    EXPECT_GT(page->value(), 0);
    EXPECT_EQ(cards->value(), cardsAt);
}

TEST_F(MeasuresPageView, LargestTextScalesTheTitleTheBodiesAndTheEyebrow) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    auto view = show(700, 760);
    ASSERT_FALSE(view->title()->runs().empty());
    EXPECT_NEAR(pixelSize(view->title()->runs()[0].font), 28.6, 0.01);
    EXPECT_EQ(view->title()->runs()[0].font.weight(), QFont::DemiBold);
    EXPECT_NEAR(pixelSize(view->subtitle()->runs()[0].font), 16.9, 0.01);
    EXPECT_NEAR(pixelSize(view->shadesBody()->runs()[0].font), 16.9, 0.01);
    EXPECT_NEAR(pixelSize(view->shadesEyebrow()->runs()[0].font), 14.3, 0.01);
    EXPECT_NEAR(pixelSize(view->deck()->cards()[0]->nameLabel()->runs()[0].font), 22.1, 0.01);
    EXPECT_NEAR(pixelSize(view->deck()->cards()[0]->positionLabel()->runs()[0].font), 14.3, 0.01);
    // A later change of the setting leaves the built page alone.
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);
    settleUi();
    EXPECT_NEAR(pixelSize(view->title()->runs()[0].font), 28.6, 0.01);
}

TEST_F(MeasuresPageView, DarkReresolvesThePageTheCardFillAndItsBorder) {
    auto view = show(700, 760);
    auto colours = [&] {
        const QImage picture = grabImage(view.get());
        QWidget* card = view->shadesCard();
        const QPoint cardAt = inViewport(*view, card);
        const QPoint gap =
            inViewport(*view, view->deck()->cards()[0], QPoint(MeasureScienceDeck::cardWidth + 6, 40));
        return std::array{pixel(picture, 10, 10), pixel(picture, cardAt.x() + 8, cardAt.y() + 8),
                          pixel(picture, cardAt.x(), cardAt.y() + card->height() / 2),
                          pixel(picture, gap.x(), gap.y())};
    };
    const auto light = colours();
    EXPECT_COLOR_NEAR(light[0], lightOf(gray50()));
    EXPECT_COLOR_NEAR(light[1], lightOf(surface()));
    EXPECT_COLOR_NEAR(light[2], lightOf(gray200()));
    EXPECT_COLOR_NEAR(light[3], lightOf(gray50())); // the carousel is transparent between cards
    switchTo(true);
    const auto dark = colours();
    EXPECT_COLOR_NEAR(dark[0], darkOf(gray50()));
    EXPECT_COLOR_NEAR(dark[1], darkOf(surface()));
    EXPECT_COLOR_NEAR(dark[2], darkOf(gray200()));
    EXPECT_COLOR_NEAR(dark[3], darkOf(gray50()));
}

TEST_F(MeasuresPageView, ThePageIsMadeOnceAndAVisitKeepsTheDecksCard) {
    auto page = makeMeasuresPage();
    QWidget* first = page->view();
    ASSERT_NE(qobject_cast<MeasuresExplainerView*>(first), nullptr);
    QWidget window;
    first->setParent(&window);
    window.resize(840, 760);
    first->resize(840, 760);
    window.show();
    settleUi();
    auto* view = static_cast<MeasuresExplainerView*>(first);
    ASSERT_TRUE(eventually([&] { return !view->deck()->isSnapping(); }, 2000));
    view->deck()->go(2, false);
    ASSERT_TRUE(eventually([&] { return !view->deck()->isSnapping(); }, 2000));
    page->visit(QStringLiteral("2026-05-03"), QStringLiteral("2026-05-01"));
    EXPECT_EQ(page->view(), first);
    settleUi();
    EXPECT_EQ(view->deck()->currentIndex(), 2);
    EXPECT_EQ(view->deck()->carousel()->horizontalScrollBar()->value(), 2 * MeasureScienceDeck::stride);
    // A page whose view was never embedded takes it along when it goes.
    auto unused = makeMeasuresPage();
    QPointer<QWidget> loose = unused->view();
    unused.reset();
    EXPECT_TRUE(loose.isNull());
}

} // namespace
