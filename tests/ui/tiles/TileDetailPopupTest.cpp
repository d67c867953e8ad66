#include "TileFixtures.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/mainwindow/TileDetailPopup.h"

#include "support/UiTestSupport.h"

#include "Platform/foundation/Text.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace TileFixtures;
using Detail = TileDetailPopover::Detail;
using Edge = Popover::Edge;

class TileDetailPopupTest : public UiTest {};

Detail promptDetail(const QString& text, std::optional<QString> rationale, bool best) {
    Detail d;
    d.dayName = QStringLiteral("Friday");
    d.date = QStringLiteral("2025-03-14");
    d.time = QStringLiteral("9:05 AM");
    d.isBestOfDay = best;
    d.promptText = text;
    d.rationale = std::move(rationale);
    return d;
}

Detail rewriteDetail(const QString& measure, const QString& rewritten, const QString& original) {
    Detail d = promptDetail(QString(), QStringLiteral("not shown"), true);
    d.rewrite = TileDetailPopover::RewriteInfo{measure, rewritten, original};
    return d;
}

QString longText(int words) {
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QStringLiteral("word%1").arg(i);
    return out.join(' ');
}

TEST_F(TileDetailPopupTest, PromptAndRewriteLayoutsNeverShowThroughEachOther) {
    TileDetailContentView view;
    view.apply(
        promptDetail(QStringLiteral("Plan the launch"), QStringLiteral("Named the constraints."), true));
    EXPECT_EQ(view.whenLabel()->text(), QStringLiteral("Friday  \u00B7  9:05 AM"));
    EXPECT_FALSE(view.bestBadge()->isHidden());
    EXPECT_EQ(view.bestBadge()->text(), QStringLiteral("DAY'S BEST"));
    EXPECT_EQ(view.textBlock()->text(), QStringLiteral("Plan the launch"));
    EXPECT_EQ(view.noteLabel()->text(), QStringLiteral("WHAT WE SAW"));
    EXPECT_EQ(view.rationale()->text(), QStringLiteral("Named the constraints."));
    EXPECT_EQ(view.rationale()->runs().front().color, QuorrinBrand::textOnLight());
    EXPECT_TRUE(view.lensChip()->isHidden());

    view.apply(rewriteDetail(QStringLiteral("task_management"), QStringLiteral("Sent text"),
                             QStringLiteral(" draft ")));
    EXPECT_EQ(view.whenLabel()->text(), QStringLiteral("Rewrite  \u00B7  Friday  \u00B7  9:05 AM"));
    EXPECT_TRUE(view.bestBadge()->isHidden()) << "never on a rewrite, whatever the flag";
    EXPECT_FALSE(view.lensChip()->isHidden());
    EXPECT_EQ(view.lensName()->text(), QStringLiteral("Task management"));
    EXPECT_EQ(Layer::of(view.lensDot())->backgroundColor(), QuorrinBrand::teal().light);
    EXPECT_EQ(view.textBlock()->text(), QStringLiteral("Sent text"));
    EXPECT_EQ(view.noteLabel()->text(), QStringLiteral("YOUR ORIGINAL"));
    EXPECT_EQ(view.rationale()->text(), QStringLiteral("draft"));
    EXPECT_EQ(view.rationale()->runs().front().color, QuorrinBrand::textMuted());

    view.apply(promptDetail(QString(), QStringLiteral("Back to a prompt."), false));
    EXPECT_TRUE(view.lensChip()->isHidden());
    EXPECT_TRUE(view.bestBadge()->isHidden());
    EXPECT_EQ(view.textBlock()->text(), QStringLiteral("\u2014 prompt text unavailable \u2014"));
    EXPECT_EQ(view.noteLabel()->text(), QStringLiteral("WHAT WE SAW"));
    EXPECT_EQ(view.rationale()->runs().front().color, QuorrinBrand::textOnLight());
}

TEST_F(TileDetailPopupTest, EmptyPartsHideOrShowTheirPlaceholders) {
    TileDetailContentView view;
    for (const std::optional<QString>& rationale :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        view.apply(promptDetail(QStringLiteral("x"), rationale, false));
        EXPECT_TRUE(view.noteLabel()->isHidden());
        EXPECT_TRUE(view.rationale()->isHidden());
    }
    view.apply(rewriteDetail(QStringLiteral("curiosity"), QString(), QStringLiteral(" \n\t \n")));
    EXPECT_EQ(view.textBlock()->text(), QStringLiteral("\u2014 rewrite unavailable \u2014"));
    EXPECT_TRUE(view.noteLabel()->isHidden()) << "a draft of white space has no section";
    EXPECT_EQ(view.lensName()->text(), QStringLiteral("curiosity")); // an unknown lens as given
    EXPECT_EQ(Layer::of(view.lensDot())->backgroundColor(), QuorrinBrand::gray500().light);
    const std::pair<const char*, const char*> lenses[] = {
        {"information_management", "Information management"},
        {"breadth_of_approach", "Breadth of approach"},
        {"quantitative", "Quantitative reasoning"},
    };
    for (const auto& [key, name] : lenses)
        EXPECT_EQ(TileDetailContentView::lensLabel(QString::fromLatin1(key)), QString::fromLatin1(name));
}

TEST_F(TileDetailPopupTest, TheDraftIsCutAt220Characters) {
    const QString emoji = QStringLiteral("\U0001F469\u200D\U0001F4BB"); // one character, five code units
    const QString ellipsis = QStringLiteral("\u2026");
    const QString exact = QString(219, u'a') + emoji;
    ASSERT_EQ(Text::graphemeCount(exact), 220);
    struct Case {
        const char* name;
        QString draft;
        QString shown;
    } cases[] = {
        {"220 with an emoji: whole", exact, exact},
        {"221: cut after the emoji", exact + QStringLiteral("b"), exact + ellipsis},
        {"spaces around are trimmed first", QStringLiteral("  ") + exact + QStringLiteral(" \n"), exact},
        {"a space at the cut is dropped before the ellipsis", QString(219, u'a') + QStringLiteral(" b"),
         QString(219, u'a') + ellipsis},
        {"short", QStringLiteral("short draft"), QStringLiteral("short draft")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TileDetailContentView::shownDraft(c.draft), c.shown);
    }
    TileDetailContentView view;
    view.apply(
        rewriteDetail(QStringLiteral("quantitative"), QStringLiteral("r"), exact + QStringLiteral("bc")));
    EXPECT_EQ(view.rationale()->text(), exact + ellipsis);
}

TEST_F(TileDetailPopupTest, TheQuoteStopsAtSixLinesTheTextBelowNever) {
    TileDetailPopup popup;
    popup.content()->apply(promptDetail(longText(200), longText(120), false));
    popup.content()->adjustSize();
    QTest::qWait(10);
    TileDetailContentView* view = popup.content();
    view->resize(view->sizeHint());
    view->layout()->activate();
    EXPECT_EQ(view->width(), 340);
    EXPECT_EQ(view->textBlock()->displayedLineCount(), 6);
    EXPECT_TRUE(view->textBlock()->isTruncated());
    EXPECT_TRUE(view->textBlock()->displayedText().endsWith(QChar(0x2026)));
    EXPECT_GT(view->rationale()->displayedLineCount(), 6);
    EXPECT_FALSE(view->rationale()->isTruncated());
    // Nothing is clipped: the view is as tall as its contents need.
    EXPECT_GE(view->height(), view->rationale()->geometry().bottom() + 18);
}

TEST_F(TileDetailPopupTest, LargestTextScalesTheFonts) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    TileDetailContentView view;
    view.apply(promptDetail(QStringLiteral("x"), std::nullopt, true));
    const auto expectSize = [](const BrandLabel* label, double size, int weight) {
        const QFont& font = label->runs().front().font;
        const QFont expected = QuorrinBrand::systemFont(size, weight);
        EXPECT_NEAR(font.pointSizeF(), expected.pointSizeF(), 0.01);
        EXPECT_EQ(font.weight(), expected.weight());
    };
    expectSize(view.whenLabel(), 16.9, 600);
    expectSize(view.bestBadge(), 14.3, 500);
}

// A canvas in a window at `top` on the screen, its tiles laid out.
struct Host {
    QWidget window;
    TileCanvasView* canvas;
    explicit Host(int top) {
        canvas = new TileCanvasView;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(canvas);
        canvas->setTiles(mixedDay(12));
        window.setGeometry(200, top, 300, 176);
        window.show();
        settleUi();
        grabImage(canvas);
    }
    QRect globalFrame(int index) const {
        const QRectF f = canvas->tileFrames()[index];
        return QRect(canvas->mapToGlobal(f.topLeft().toPoint()), f.size().toSize());
    }
};

TEST_F(TileDetailPopupTest, ItStandsAboveTheTileOrBelowItAtTheScreensTop) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(available.height(), 500);
    TileDetailPopup popup;
    popup.content()->apply(promptDetail(QStringLiteral("Plan the launch"), QStringLiteral("Why."), true));

    Host middle(available.top() + 300);
    for (const int index : {0, 11}) { // a first-row and a last-row tile
        SCOPED_TRACE(index);
        const QRect tile = middle.globalFrame(index);
        popup.showRelativeTo(middle.canvas->tileFrames()[index], middle.canvas, Edge::maxY);
        settleUi();
        ASSERT_TRUE(popup.isShown());
        const QRect placed = popup.popover()->geometry();
        EXPECT_EQ(placed.bottom() + 1, tile.top() - Popover::gap);
        EXPECT_LE(std::abs(placed.center().x() - tile.center().x()), 1);
        EXPECT_EQ(placed.width(), 342); // 340 inside the 1 px border
        EXPECT_EQ(placed.height(), popup.content()->sizeHint().height() + 2);
        popup.close();
    }

    Host top(available.top());
    const QRect tile = top.globalFrame(0);
    popup.showRelativeTo(top.canvas->tileFrames()[0], top.canvas, Edge::maxY);
    settleUi();
    const QRect placed = popup.popover()->geometry();
    EXPECT_EQ(placed.top(), tile.bottom() + 1 + Popover::gap) << "no room above: below the tile";
    EXPECT_TRUE(available.contains(placed));
    popup.close();
}

TEST_F(TileDetailPopupTest, EscapeClosesIt) {
    Host host(300);
    TileDetailPopup popup;
    QSignalSpy closed(popup.popover(), &Popover::closed);
    popup.show(promptDetail(QStringLiteral("x"), std::nullopt, false), host.canvas->tileFrames()[3],
               host.canvas);
    settleUi();
    ASSERT_TRUE(popup.isShown());
    QTest::keyClick(popup.popover(), Qt::Key_Escape);
    settleUi();
    EXPECT_FALSE(popup.isShown());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(TileDetailPopupTest, OpenedFromTheTrayPopupAPressThereClosesOnlyTheTilesPopover) {
    // The tray's popover: a popup of its own holding the card's canvas.
    QWidget tray(nullptr, Qt::Popup);
    auto* canvas = new TileCanvasView;
    auto* other = new QPushButton(QStringLiteral("Elsewhere in the tray"));
    auto* layout = new QVBoxLayout(&tray);
    layout->addWidget(other);
    layout->addWidget(canvas);
    canvas->setTiles(mixedDay(4));
    tray.setGeometry(300, 200, 320, 260);
    tray.show();
    settleUi();
    grabImage(canvas);
    int otherPresses = 0;
    QObject::connect(other, &QPushButton::pressed, [&otherPresses] { ++otherPresses; });

    TileDetailPopup popup;
    popup.show(promptDetail(QStringLiteral("x"), std::nullopt, false), canvas->tileFrames()[0], canvas,
               Edge::minY);
    settleUi();
    ASSERT_TRUE(popup.isShown());
    const QPoint inTray = other->mapToGlobal(other->rect().center());
    ASSERT_FALSE(popup.popover()->geometry().contains(inTray));
    clickThroughWindow(popup.popover(), inTray);
    EXPECT_FALSE(popup.isShown());
    EXPECT_TRUE(tray.isVisible()) << "the tray's popup stays open";
    tray.close();
}

} // namespace
