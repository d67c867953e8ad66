// The recap lens accordion and the day wall: header texts, the body's parts, toggling and heights.
#include "support/Eventually.h"
#include "support/UiTestSupport.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/reports/RecapAccordionView.h"
#include "ui/reports/RecapDailyWallView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

using Cadence = RecapAccordionView::Cadence;
using RecapInsights::LensRole;

RecapInsights::LensSummary lens(std::optional<qint64> delta = std::nullopt) {
    RecapInsights::LensSummary l;
    l.dimension = QStringLiteral("task_management");
    l.displayName = QStringLiteral("Task management");
    l.role = LensRole::strongest;
    l.promptCount = 1;
    l.sharePercent = 42;
    l.deltaPP = delta;
    l.observation = QStringLiteral("You broke work into steps.");
    l.example = QStringLiteral("It named the order of the steps.");
    l.examplePrompt = QStringLiteral("  First list the files, then rename them.\n");
    l.nextMove = QStringLiteral("Name the goal first.");
    return l;
}

QString joined(const std::vector<BrandLabel::Run>& runs) {
    QString text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

QStringList texts(QWidget* root) {
    QStringList found;
    for (auto* label : root->findChildren<BrandLabel*>())
        found << label->text();
    return found;
}

class RecapAccordion : public UiTest {};

TEST_F(RecapAccordion, TheShareTextShowsAChangeOnlyPastFourPoints) {
    const struct {
        std::optional<qint64> delta;
        QString text;
        std::optional<BrandColor> changeColor;
    } table[] = {
        {std::nullopt, QStringLiteral("1 prompts \u00B7 42%"), std::nullopt},
        {4, QStringLiteral("1 prompts \u00B7 42%"), std::nullopt},
        {-4, QStringLiteral("1 prompts \u00B7 42%"), std::nullopt},
        {5, QStringLiteral("1 prompts \u00B7 42%  +5%"), QuorrinBrand::measureTextColor("task_management")},
        {-7, QStringLiteral("1 prompts \u00B7 42%  \u22127%"), QuorrinBrand::gray500()},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text.toStdString());
        const auto runs = RecapAccordionView::shareRuns(lens(row.delta));
        EXPECT_EQ(joined(runs), row.text);
        ASSERT_EQ(runs.size(), row.changeColor ? 4u : 3u);
        if (row.changeColor)
            EXPECT_EQ(runs.back().color, *row.changeColor);
        EXPECT_EQ(runs[1].color, QuorrinBrand::textMuted());
    }
}

TEST_F(RecapAccordion, PillsFollowTheRoleAndTheCadence) {
    const struct {
        LensRole role;
        Cadence cadence;
        const char* text;
    } table[] = {
        {LensRole::strongest, Cadence::daily, "STRONGEST TODAY"},
        {LensRole::strongest, Cadence::weekly, "STRONGEST THIS WEEK"},
        {LensRole::present, Cadence::daily, "PRESENT"},
        {LensRole::growingEdge, Cadence::weekly, "GROWING EDGE"},
    };
    for (const auto& row : table)
        EXPECT_EQ(RecapAccordionView::pillText(row.role, row.cadence), row.text);

    // A growing edge is coral-tinted whatever its lens; the text is the darker coral.
    RecapInsights::LensSummary edge = lens();
    edge.role = LensRole::growingEdge;
    RecapAccordionView view(edge, Cadence::daily, true);
    auto* pill = view.findChild<BrandLabel*>(QStringLiteral("rolePill"));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->runs().front().color.light,
              RecapAccordionView::darkerVariant(QuorrinBrand::coral().light));
    // On the dark tint the darker variant sinks into the pill (1.8:1); coral itself reads there.
    EXPECT_EQ(pill->runs().front().color.dark, QuorrinBrand::coral().dark);
    const QColor darker = RecapAccordionView::darkerVariant(QColor(200, 100, 50));
    EXPECT_EQ(darker, QColor::fromRgbF(200 / 255.0f * 0.55f, 100 / 255.0f * 0.55f, 50 / 255.0f * 0.55f, 1));
}

TEST_F(RecapAccordion, TheBodyLeavesOutWhatTheLensLacks) {
    {
        RecapAccordionView full(lens(), Cadence::daily, true);
        const QStringList shown = texts(full.body());
        EXPECT_TRUE(shown.contains(QStringLiteral("\u201CFirst list the files, then rename them.\u201D")));
        EXPECT_TRUE(shown.contains(QStringLiteral("WHY THIS LANDED")));
        EXPECT_TRUE(shown.contains(QStringLiteral("CARRY INTO TOMORROW: Name the goal first.")));
    }
    {
        RecapInsights::LensSummary blank = lens();
        blank.examplePrompt = QStringLiteral(" \n\t ");
        RecapAccordionView view(blank, Cadence::weekly, true);
        const QStringList shown = texts(view.body());
        EXPECT_TRUE(shown.contains(QStringLiteral("WHERE IT SHOWED UP")));
        EXPECT_FALSE(shown.contains(QStringLiteral("WHY THIS LANDED")));
        EXPECT_TRUE(shown.contains(QStringLiteral("It named the order of the steps.")));
        EXPECT_TRUE(shown.contains(QStringLiteral("CARRY INTO NEXT WEEK: Name the goal first.")));
    }
    {
        RecapInsights::LensSummary bare = lens();
        bare.example = QString();
        bare.nextMove.reset();
        RecapAccordionView view(bare, Cadence::daily, true);
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("exampleCard")), nullptr);
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("nextMove")), nullptr);
    }
}

TEST_F(RecapAccordion, ClickAndSpaceToggleWithinTheAnimationAndCollapsedIsTheHeader) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* view = new RecapAccordionView(lens(), Cadence::daily, true);
    auto* below = new QWidget;
    below->setFixedHeight(20);
    layout->addWidget(view);
    layout->addWidget(below);
    layout->addStretch(1);
    host.resize(600, 600);
    host.show();
    settle();
    ASSERT_TRUE(view->isExpanded());
    EXPECT_EQ(view->chevronText(), QStringLiteral("\u02C5"));
    const int expandedHeight = view->height();
    EXPECT_GT(expandedHeight, RecapAccordionView::headerHeight + 40);
    EXPECT_EQ(view->header()->accessibleName(), "Task management, 1 prompts, 42 percent — tap to expand");
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(view->header());
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);

    QTest::mouseClick(view->header(), Qt::LeftButton, {}, view->header()->rect().center());
    EXPECT_FALSE(view->isExpanded());
    EXPECT_EQ(view->chevronText(), QStringLiteral("\u203A"));
    EXPECT_TRUE(eventually([&] { return view->height() == RecapAccordionView::headerHeight; }, 1000));
    EXPECT_EQ(below->y(), view->geometry().bottom() + 1 + layout->spacing()) << "the card below moved up";

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(view->isExpanded());
    EXPECT_TRUE(eventually([&] { return view->height() == expandedHeight; }, 1000));
}

// An observation that wraps over several lines: the opening animation runs to the body's height at
// its width, so the accordion ends where the layout then keeps it, with no jump after the last frame.
TEST_F(RecapAccordion, OpeningAWrappingObservationEndsAtTheBodysHeightForItsWidth) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    RecapInsights::LensSummary wordy = lens();
    wordy.observation = QStringLiteral("You broke the work into steps before asking, ").repeated(8);
    auto* view = new RecapAccordionView(wordy, Cadence::daily, false);
    layout->addWidget(view);
    layout->addStretch(1);
    host.resize(420, 900);
    host.show();
    settle();
    ASSERT_EQ(view->height(), RecapAccordionView::headerHeight);

    view->setExpanded(true, true);
    auto* animation = view->findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    const int bodyHeight = view->body()->heightForWidth(view->width());
    EXPECT_GT(bodyHeight, view->body()->sizeHint().height()) << "the observation wraps at this width";
    EXPECT_EQ(animation->endValue().toInt(), bodyHeight);

    animation->setCurrentTime(animation->duration() - 1);
    const int lastFrame = view->height();
    EXPECT_TRUE(eventually([&] { return view->findChild<QVariantAnimation*>() == nullptr; }, 1000));
    settle();
    EXPECT_EQ(view->height(), RecapAccordionView::headerHeight + bodyHeight);
    EXPECT_LE(std::abs(view->height() - lastFrame), 2) << "no jump after the last frame";
}

TEST_F(RecapAccordion, AnEmptyWallIsStillOneHundredEightyHigh) {
    RecapDailyWallView wall;
    EXPECT_EQ(wall.canvas()->maxTileSize(), RecapDailyWallView::maxTileSize);
    wall.resize(700, 10);
    wall.show();
    settle();
    EXPECT_GE(wall.height(), RecapDailyWallView::minimumWallHeight);
}

TEST_F(RecapAccordion, Gallery) {
    const struct {
        const char* name;
        LensRole role;
        Cadence cadence;
        bool expanded;
        std::optional<qint64> delta;
    } rows[] = {
        {"accordion-strongest-daily-open", LensRole::strongest, Cadence::daily, true, 6},
        {"accordion-present-weekly-open", LensRole::present, Cadence::weekly, true, -7},
        {"accordion-growing-daily-closed", LensRole::growingEdge, Cadence::daily, false, std::nullopt},
        {"accordion-strongest-weekly-closed", LensRole::strongest, Cadence::weekly, false, 2},
    };
    for (const auto& row : rows) {
        RecapInsights::LensSummary l = lens(row.delta);
        l.role = row.role;
        saveGalleryVariants(
            [l, row]() -> std::unique_ptr<QWidget> {
                auto frame = std::make_unique<QWidget>();
                setAdaptiveColors(frame.get(), QuorrinBrand::gray50(), std::nullopt);
                auto* layout = new QVBoxLayout(frame.get());
                layout->setContentsMargins(16, 16, 16, 16);
                layout->addWidget(new RecapAccordionView(l, row.cadence, row.expanded));
                frame->resize(720, frame->sizeHint().height());
                return frame;
            },
            QStringLiteral("recaps"), QString::fromLatin1(row.name));
    }
}

} // namespace
