#include "MentorPanelTestSupport.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/HotkeyManager.h"
#include "core/Rubric.h"
#include "ui/design/BrandButton.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FadingLabel.h"
#include "ui/mentor/LoadingShimmerBar.h"
#include "ui/mentor/MentorBlockedView.h"
#include "ui/mentor/MentorFailedView.h"
#include "ui/mentor/MentorLensChip.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/MentorNoTextView.h"
#include "ui/mentor/MentorRewriteView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QVariantAnimation>

namespace {

double drawnSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

// Runs a label's fade to its end, and the one its end starts.
void finishFades(FadingLabel* label) {
    for (int i = 0; i < 3 && label->fade(); ++i)
        label->fade()->setCurrentTime(label->fade()->totalDuration());
}

class MentorViewsTest : public MentorPanelTest {};

TEST(MentorNamesTest, PrettyAndChipNames) {
    const struct {
        const char* key;
        const char* pretty;
        const char* chip;
    } names[] = {
        {"information_management", "Information management", "Information"},
        {"task_management", "Task management", "Task"},
        {"breadth_of_approach", "Breadth of approach", "Breadth"},
        {"quantitative", "Quantitative reasoning", "Quant"},
        {"focus", "focus", "focus"},
        {"Quantitative", "Quantitative", "Quantitative"},
        {"", "", ""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(MentorRewriteView::prettyName(QString::fromUtf8(n.key)), QString::fromUtf8(n.pretty));
        EXPECT_EQ(MentorRewriteView::chipName(QString::fromUtf8(n.key)), QString::fromUtf8(n.chip));
    }
}

TEST_F(MentorViewsTest, LoadingStepsRotateEveryStepAndRestOnTheLast) {
    const struct {
        std::optional<QString> measure;
        const char* second;
    } steps[] = {
        {std::nullopt, "Finding the lens that would strengthen it most\u2026"},
        {QStringLiteral("task_management"), "Considering the task management lens\u2026"},
        {QStringLiteral("breadth_of_approach"), "Considering the breadth of approach lens\u2026"},
        {QStringLiteral("focus"), "Considering the focus lens\u2026"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(MentorLoadingView::steps(s.measure),
                  (QStringList{"Reading your prompt\u2026", QString::fromUtf8(s.second),
                               "Drafting your rewrite\u2026"}));

    MentorLoadingView view(std::nullopt, clock);
    FadingLabel* label = view.stepLabel();
    EXPECT_EQ(label->text(), "Reading your prompt\u2026");
    EXPECT_EQ(label->opacity(), 0); // fading in
    finishFades(label);
    EXPECT_EQ(label->opacity(), 1);

    // Named during step 1: the label stays; step 2 shows the new text at 1.4 s.
    view.setMeasure(QStringLiteral("quantitative"));
    EXPECT_EQ(label->text(), "Reading your prompt\u2026");
    clock->advance(1.39);
    EXPECT_EQ(view.stepIndex(), 0);
    clock->advance(0.01);
    EXPECT_EQ(view.stepIndex(), 1);
    EXPECT_EQ(label->text(), "Reading your prompt\u2026"); // fading out first
    finishFades(label);
    EXPECT_EQ(label->text(), "Considering the quantitative reasoning lens\u2026");
    EXPECT_EQ(label->opacity(), 1);

    // Named during step 2: at once.
    view.setMeasure(QStringLiteral("task_management"));
    EXPECT_EQ(label->text(), "Considering the task management lens\u2026");

    // Step 3 at 2.8 s, then it rests; naming the lens now changes only the pill and the bar.
    clock->advance(1.4);
    finishFades(label);
    EXPECT_EQ(label->text(), "Drafting your rewrite\u2026");
    clock->advance(14);
    finishFades(label);
    EXPECT_EQ(view.stepIndex(), 2);
    EXPECT_EQ(label->text(), "Drafting your rewrite\u2026");
    view.setMeasure(QStringLiteral("information_management"));
    EXPECT_EQ(label->text(), "Drafting your rewrite\u2026");
    EXPECT_EQ(view.lensLabel()->text(), "Information management");

    // A named lens arriving while the label fades out to step 2 is the one step 2 shows.
    MentorLoadingView racing(std::nullopt, clock);
    clock->advance(1.4);
    racing.setMeasure(QStringLiteral("breadth_of_approach"));
    finishFades(racing.stepLabel());
    EXPECT_EQ(racing.stepLabel()->text(), "Considering the breadth of approach lens\u2026");

    // A released view leaves no timer behind.
    const std::size_t armed = clock->armedCount();
    { MentorLoadingView gone(std::nullopt, clock); }
    EXPECT_EQ(clock->armedCount(), armed);
}

TEST_F(MentorViewsTest, LoadingPillAndBarFollowTheLens) {
    MentorLoadingView view(std::nullopt, clock);
    EXPECT_FALSE(view.pillShown());
    EXPECT_EQ(view.shimmerBar()->tintColor(), QuorrinBrand::primary());

    const struct {
        const char* key;
        const char* name;
        BrandColor color;
    } lenses[] = {
        {"task_management", "Task management", QuorrinBrand::teal()},
        {"quantitative", "Quantitative reasoning", QuorrinBrand::coral()},
        {"focus", "focus", QuorrinBrand::gray500()},
    };
    for (const auto& l : lenses) {
        SCOPED_TRACE(l.key);
        view.setMeasure(QString::fromUtf8(l.key));
        EXPECT_TRUE(view.pillShown());
        EXPECT_EQ(view.lensLabel()->text(), QString::fromUtf8(l.name));
        EXPECT_EQ(view.shimmerBar()->tintColor(), l.color);
        view.show();
        settle();
        EXPECT_COLOR_NEAR(pixel(grabImage(view.dot()), 3, 3), lightOf(l.color));
        view.hide();
    }
    MentorLoadingView named(QStringLiteral("breadth_of_approach"), clock);
    EXPECT_TRUE(named.pillShown());
    EXPECT_EQ(named.stepTexts().at(1), "Considering the breadth of approach lens\u2026");

    // The pill slides across the whole bar; it is max(0.35 × width, 40) wide.
    LoadingShimmerBar bar;
    for (const auto& [width, pill] : {std::pair{100, 40.0}, {320, 112.0}, {40, 40.0}}) {
        bar.resize(width, 4);
        EXPECT_DOUBLE_EQ(bar.pillWidth(), pill) << width;
    }
    EXPECT_EQ(bar.slide(), nullptr);
    bar.show();
    ASSERT_NE(bar.slide(), nullptr);
    EXPECT_EQ(bar.slide()->loopCount(), -1);
    EXPECT_EQ(bar.slide()->duration(), 1100);
    bar.slide()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(bar.pillCenter(), -20);
    bar.slide()->setCurrentTime(1099);
    EXPECT_NEAR(bar.pillCenter(), 40 + 20, 0.1);
    bar.hide();
    EXPECT_EQ(bar.slide(), nullptr);
}

TEST_F(MentorViewsTest, AcceptHandsOverTheTrimmedTextAndWhetherItWasEdited) {
    const QString rewritten = QStringLiteral("Plan the launch in three steps for the team");
    const struct {
        const char* name;
        QString text;
        bool accepts;
        QString handed;
        bool edited;
    } cases[] = {
        {"empty", QString(), false, {}, false},
        {"blank", QStringLiteral("  \n\t "), false, {}, false},
        {"unchanged", rewritten, true, rewritten, false},
        {"a trailing line break", rewritten + QStringLiteral("\n"), true, rewritten, false},
        {"leading spaces", QStringLiteral("   ") + rewritten, true, rewritten, false},
        {"one word changed", QStringLiteral(" Plan the launch in four steps for the team \n"), true,
         QStringLiteral("Plan the launch in four steps for the team"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList calls;
        MentorRewriteView view(
            QStringLiteral("task_management"), {rewritten, QStringLiteral("why")},
            [&](const QString& text, bool edited) { calls << text + (edited ? "|edited" : "|same"); },
            [](const QString&) {}, [] {});
        EXPECT_EQ(view.rewriteTextView()->toPlainText(), rewritten);
        view.rewriteTextView()->setPlainText(c.text);
        QTest::mouseClick(view.acceptButton(), Qt::LeftButton);
        EXPECT_EQ(calls,
                  c.accepts ? QStringList{c.handed + (c.edited ? "|edited" : "|same")} : QStringList{});
    }

    // Typed edits can be undone; the dismiss button dismisses.
    int dismissed = 0;
    MentorRewriteView view(
        QStringLiteral("task_management"), {rewritten, QStringLiteral("why")}, [](const QString&, bool) {},
        [](const QString&) {}, [&] { ++dismissed; });
    QPlainTextEdit* text = view.rewriteTextView();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" today"));
    EXPECT_EQ(text->toPlainText(), rewritten + " today");
    text->undo();
    EXPECT_EQ(text->toPlainText(), rewritten);
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->accessibleName(), MentorRewriteView::rewriteAccessibleName);
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    QTest::mouseClick(view.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(MentorViewsTest, ChipsByClickAndByAccessiblePress) {
    for (const QString& shown : {QStringLiteral("breadth_of_approach"), QStringLiteral("focus")}) {
        SCOPED_TRACE(shown.toStdString());
        QStringList picked;
        MentorRewriteView view(
            shown, {QStringLiteral("A rewrite"), QStringLiteral("why")}, [](const QString&, bool) {},
            [&](const QString& m) { picked << m; }, [] {});
        view.resize(320, view.heightForWidth(320));
        view.show();
        settle();
        ASSERT_EQ(view.chips().size(), 4u);
        QStringList order, current;
        for (MentorLensChip* chip : view.chips()) {
            order << chip->dimension();
            if (chip->isCurrent())
                current << chip->dimension();
        }
        EXPECT_EQ(order, Rubric::dimensions());
        EXPECT_EQ(current, shown == "focus" ? QStringList{} : QStringList{shown});

        for (MentorLensChip* chip : view.chips()) {
            SCOPED_TRACE(chip->dimension().toStdString());
            picked.clear();
            // A click on the name lands on the chip; the current chip does nothing.
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->label()->geometry().center());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chip);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Button);
            QAccessibleActionInterface* actions = accessible->actionInterface();
            ASSERT_NE(actions, nullptr);
            if (chip->isCurrent()) {
                EXPECT_TRUE(actions->actionNames().isEmpty());
                EXPECT_FALSE(chip->accessibilityPerformPress());
                EXPECT_EQ(accessible->text(QAccessible::Name),
                          MentorRewriteView::prettyName(chip->dimension()) + " lens, current");
                EXPECT_TRUE(picked.isEmpty());
                EXPECT_EQ(chip->cursor().shape(), Qt::ArrowCursor);
            } else {
                EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
                actions->doAction(QAccessibleActionInterface::pressAction());
                EXPECT_EQ(picked, (QStringList{chip->dimension(), chip->dimension()}));
                EXPECT_EQ(accessible->text(QAccessible::Name),
                          "Rewrite through the " + MentorRewriteView::prettyName(chip->dimension()) +
                              " lens");
                EXPECT_EQ(chip->toolTip(), "Rewrite through the " +
                                               MentorRewriteView::prettyName(chip->dimension()).toLower() +
                                               " lens instead");
                EXPECT_EQ(chip->cursor().shape(), Qt::PointingHandCursor);
            }
        }
        // Every chip fits the row, each at least its own width at the default size.
        int right = 0;
        for (MentorLensChip* chip : view.chips()) {
            EXPECT_GE(chip->x(), right);
            EXPECT_GE(chip->width(), chip->sizeHint().width());
            EXPECT_EQ(chip->shownName(), MentorRewriteView::chipName(chip->dimension()));
            right = chip->geometry().right();
        }
        EXPECT_LE(right, 320 - 14);
    }
}

TEST_F(MentorViewsTest, LargestTextSizes) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    MentorRewriteView rewrite(
        QStringLiteral("quantitative"), {QStringLiteral("A rewrite"), QStringLiteral("why")},
        [](const QString&, bool) {}, [](const QString&) {}, [] {});
    MentorNoTextView noText(QStringLiteral("Ctrl+Shift+M"), [] {});
    MentorFailedView failed(QStringLiteral("Try again."), [] {});
    MentorBlockedView blocked([] {});
    MentorLoadingView loading(QStringLiteral("quantitative"), clock);
    EXPECT_NEAR(drawnSize(rewrite.kicker()->font()), 14.3, 0.01);
    EXPECT_NEAR(drawnSize(loading.kicker()->font()), 14.3, 0.01);
    for (QLabel* message : {noText.messageLabel(), failed.messageLabel(), blocked.messageLabel()})
        EXPECT_NEAR(drawnSize(message->font()), 16.9, 0.01);
    EXPECT_NEAR(drawnSize(loading.stepLabel()->font()), 16.9, 0.01);
    EXPECT_NEAR(drawnSize(rewrite.rewriteTextView()->font()), 16.9, 0.01);
    for (MentorLensChip* chip : rewrite.chips())
        EXPECT_NEAR(drawnSize(chip->label()->font()), 13.65, 0.01);

    rewrite.resize(320, rewrite.heightForWidth(320));
    rewrite.show();
    settle();
    EXPECT_LE(rewrite.acceptButton()->geometry().right(), 320 - 14);
}

// Every chip name is read whole at every text size: where the four do not fit one row they share
// two, in rubric order, each row within the panel's insets, nothing overlapping, and the rewrite
// box below them all.
TEST_F(MentorViewsTest, ChipNamesStayWholeAtEveryTextSize) {
    for (const auto scale : {Config::TextScaleOverride::default_, Config::TextScaleOverride::larger,
                             Config::TextScaleOverride::largest}) {
        SCOPED_TRACE(int(scale));
        Config::shared().setTextScaleOverride(scale);
        MentorRewriteView rewrite(
            QStringLiteral("quantitative"), {QStringLiteral("A rewrite"), QStringLiteral("why")},
            [](const QString&, bool) {}, [](const QString&) {}, [] {});
        rewrite.resize(320, rewrite.heightForWidth(320));
        rewrite.show();
        settle();
        QRect previous;
        int lowest = 0;
        for (MentorLensChip* chip : rewrite.chips()) {
            SCOPED_TRACE(chip->dimension().toStdString());
            EXPECT_EQ(chip->shownName(), MentorRewriteView::chipName(chip->dimension()));
            EXPECT_GE(chip->width(), chip->sizeHint().width());
            const QRect box(chip->mapTo(&rewrite, QPoint(0, 0)), chip->size());
            EXPECT_GE(box.left(), 14);
            EXPECT_LE(box.right() + 1, 320 - 14);
            if (!previous.isNull()) {
                // The next chip follows on the same row or starts a row below.
                const bool sameRow = box.top() == previous.top();
                EXPECT_TRUE(sameRow ? box.left() >= previous.right() + 1 + 6 : box.top() > previous.bottom())
                    << "after (" << previous.x() << ", " << previous.y() << ") comes (" << box.x() << ", "
                    << box.y() << ")";
            }
            previous = box;
            lowest = std::max(lowest, box.bottom());
        }
        const QRect boxArea(rewrite.rewriteTextView()->mapTo(&rewrite, QPoint(0, 0)),
                            rewrite.rewriteTextView()->size());
        EXPECT_GT(boxArea.top(), lowest);
        EXPECT_LE(rewrite.acceptButton()->geometry().bottom(), rewrite.height());
    }
}

TEST_F(MentorViewsTest, NoticesSayTheirTextAndClose) {
    int dismissed = 0;
    UserDefaults::standard().set("mentorHotkey.keyCode", 40); // K
    UserDefaults::standard().set("mentorHotkey.modifierFlags",
                                 int(HotkeyManager::carbonControl | HotkeyManager::carbonOption));
    make().show(State::noText(), std::nullopt);
    UserDefaults::standard().remove("mentorHotkey.keyCode");
    UserDefaults::standard().remove("mentorHotkey.modifierFlags");
    auto* noText = qobject_cast<MentorNoTextView*>(panel->current());
    ASSERT_NE(noText, nullptr);
    // The stored chord, never the other platform's symbols.
    EXPECT_EQ(
        noText->messageLabel()->text(),
        "Couldn't read the focused field. Click into a text input first, then press " +
            HotkeyManager::displayString(40, HotkeyManager::carbonControl | HotkeyManager::carbonOption) +
            ".");
    EXPECT_FALSE(noText->messageLabel()->text().contains(QStringLiteral("\u2318")));

    MentorNoTextView byDefault(HotkeyManager::displayString(46, 768), [&] { ++dismissed; });
    EXPECT_TRUE(byDefault.messageLabel()->text().endsWith(QStringLiteral("press Ctrl+Shift+M.")));
    QTest::mouseClick(&byDefault, Qt::LeftButton, {}, byDefault.messageLabel()->geometry().center());
    EXPECT_EQ(dismissed, 1);

    MentorFailedView failed(QStringLiteral("Sign in to use the rewrite mentor."), [&] { ++dismissed; });
    EXPECT_EQ(failed.messageLabel()->text(), "Sign in to use the rewrite mentor.");
    EXPECT_COLOR_NEAR(failed.kicker()->palette().color(QPalette::WindowText),
                      lightOf(QuorrinBrand::danger()));
    QTest::mouseClick(&failed, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dismissed, 2);

    // Blocked: only the button closes it.
    MentorBlockedView blocked([&] { ++dismissed; });
    blocked.resize(320, blocked.heightForWidth(320));
    blocked.show();
    settle();
    QTest::mouseClick(&blocked, Qt::LeftButton, {}, blocked.messageLabel()->geometry().center());
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(blocked.gotItButton()->text(), "Got it");
    QTest::mouseClick(blocked.gotItButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 3);
}

// What the service or the user sends shows as text and loads nothing: markup, images, a key outside
// the four and very long texts.
TEST_F(MentorViewsTest, RepliesShowAsTextAndLoadNothing) {
    const QString markup =
        QStringLiteral("<b>Bold</b> <img src=\"file:///etc/passwd\"> & <a href=\"x\">link</a>");
    const QString longText = QStringLiteral("word ").repeated(10'000);
    for (const QString& reply : {markup, longText}) {
        make().show(State::rewrite(QStringLiteral("focus"), {reply, reply}), QRectF(600, 500, 400, 40));
        settle();
        auto* view = qobject_cast<MentorRewriteView*>(panel->current());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->rewriteTextView()->toPlainText(), reply);
        const QString html = view->explanationLabel()->text();
        EXPECT_FALSE(html.contains(QStringLiteral("<img")));
        EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
        EXPECT_TRUE(html.contains(reply.left(40).toHtmlEscaped()));
        EXPECT_EQ(view->explanationLabel()->textInteractionFlags(), Qt::NoTextInteraction);
        EXPECT_LE(panel->frame().height(), 900 - 80);
        EXPECT_EQ(panel->window()->width(), 320);

        panel->update(State::failed(reply));
        auto* failed = qobject_cast<MentorFailedView*>(panel->current());
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->messageLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(failed->messageLabel()->text(), reply);
        panel->update(State::loading(reply.left(200)));
        EXPECT_EQ(qobject_cast<MentorLoadingView*>(panel->current())->lensLabel()->textFormat(),
                  Qt::PlainText);
    }
}

} // namespace
