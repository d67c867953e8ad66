#include "support/UiTestSupport.h"

#include "Platform/foundation/Text.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakePasteboard.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "ui/design/AILabelPill.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FadingLabel.h"
#include "ui/mentor/PromptCallbackCard.h"
#include "ui/mentor/RewriteSuggestionCard.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimeZone>
#include <QVariantAnimation>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void finishFade(FadingLabel* label) {
    if (label->fade())
        label->fade()->setCurrentTime(label->fade()->totalDuration());
}

using CardsTest = UiTest;

TEST_F(CardsTest, CallbackCardMenuForgetsOrTurnsCallBacksOff) {
    PromptCallbackCard card;
    card.move(200, 150);
    card.setQuoteText(QStringLiteral("Compare the two pricing models before we pick one"));
    card.setRationaleText(QStringLiteral("You set out the options first."));
    card.show();
    settle();
    EXPECT_EQ(card.width(), 320);
    EXPECT_EQ(card.menuButton()->brandedTitle()->text, QStringLiteral("\u22EF"));
    EXPECT_EQ(card.menuButton()->size(), QSize(24, 22));
    EXPECT_EQ(card.menuButton()->pos(), QPoint(320 - 8 - 24, 6));
    EXPECT_EQ(card.quoteLabel()->geometry().topLeft(), QPoint(27, 14));
    EXPECT_EQ(card.rationaleLabel()->geometry().top(), card.quoteLabel()->geometry().bottom() + 1 + 6);
    EXPECT_EQ(card.height(), card.rationaleLabel()->geometry().bottom() + 1 + 14);
    EXPECT_EQ(card.dimensionBar()->geometry(), QRect(12, 12, 3, card.height() - 24));

    std::vector<qint64> forgotten;
    int disabled = 0;
    // Without a call-back or callbacks the items do nothing.
    const struct {
        const char* name;
        std::optional<PromptCallback> callback;
        bool hooks;
        std::vector<qint64> forgotten;
        int disabled;
    } cases[] = {
        {"nothing set", std::nullopt, false, {}, 0},
        {"callbacks without a call-back", std::nullopt, true, {}, 1},
        {"both", PromptCallback{42, "Compare", "breadth_of_approach", "why"}, true, {42}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgotten.clear();
        disabled = 0;
        card.setCallback(c.callback);
        card.onForgetPrompt =
            c.hooks ? std::function<void(qint64)>([&](qint64 id) { forgotten.push_back(id); }) : nullptr;
        card.onDisableCallbacks = c.hooks ? std::function<void()>([&] { ++disabled; }) : nullptr;
        for (int item = 0; item < 2; ++item) {
            QTest::mouseClick(card.menuButton(), Qt::LeftButton);
            settle();
            QMenu* menu = card.openMenu();
            ASSERT_NE(menu, nullptr);
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_EQ(menu->actions()[0]->text(), "Forget this prompt");
            EXPECT_EQ(menu->actions()[1]->text(), "Don't call my prompts back");
            EXPECT_TRUE(menu->actions()[item]->shortcut().isEmpty());
            // It opens at the card's own top-left corner.
            EXPECT_EQ(menu->pos(), card.mapToGlobal(QPoint(0, 0)));
            menu->actions()[item]->trigger();
            menu->close();
            settle();
        }
        EXPECT_EQ(forgotten, c.forgotten);
        EXPECT_EQ(disabled, c.disabled);
    }

    // A quote of many lines keeps to four, ending in "…"; the card grows with it.
    const int before = card.height();
    card.setQuoteText(QStringLiteral("a long quoted prompt ").repeated(40));
    settle();
    EXPECT_EQ(card.quoteLabel()->displayedLineCount(), 4);
    EXPECT_TRUE(card.quoteLabel()->isTruncated());
    EXPECT_GT(card.height(), before);
}

// The heading is read whole at every text size: beside the AI pill where both fit, above it
// where they do not; nothing overlaps and the prompt starts below both.
TEST_F(CardsTest, SuggestionCardHeadingStaysWholeBesideOrAboveThePill) {
    for (const auto scale : {Config::TextScaleOverride::default_, Config::TextScaleOverride::larger,
                             Config::TextScaleOverride::largest}) {
        SCOPED_TRACE(int(scale));
        Config::shared().setTextScaleOverride(scale);
        RewriteSuggestionCard card;
        card.setOriginalText(QStringLiteral("make me a launch plan"));
        card.show();
        settle();
        const QRect heading = card.headerLabel()->geometry();
        const QRect pill = card.aiPill()->geometry();
        EXPECT_EQ(card.headerLabel()->text(), RewriteSuggestionCard::headerText());
        EXPECT_GE(heading.width(), card.headerLabel()->sizeHint().width());
        EXPECT_EQ(pill.size(), card.aiPill()->sizeHint());
        EXPECT_GE(heading.left(), 14);
        EXPECT_GE(pill.left(), 14);
        EXPECT_LE(heading.right() + 1, 320 - 14);
        EXPECT_LE(pill.right() + 1, 320 - 14);
        if (pill.top() < heading.bottom()) {
            // Side by side: 8 between them, the pill at the trailing inset, centred on the heading.
            EXPECT_LE(heading.right() + 1 + 8, pill.left());
            EXPECT_EQ(pill.right() + 1, 320 - 14);
            EXPECT_NEAR(pill.center().y(), heading.center().y(), 1);
        } else {
            EXPECT_EQ(pill.left(), 14);
            EXPECT_GT(pill.top(), heading.bottom());
        }
        EXPECT_GE(card.originalLabel()->geometry().top(), std::max(heading.bottom(), pill.bottom()) + 1 + 8);
    }
}

TEST_F(CardsTest, SuggestionCardCopiesTheBetterVersionAndConfirms) {
    auto board = std::make_shared<FakePasteboard>();
    Pasteboard::setSharedForTesting(board);
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 18), QTime(9, 0), QTimeZone::utc()));
    QFile::remove(Logger::fileURL());
    RewriteSuggestionCard card(nullptr, clock);
    card.show();
    settle();
    EXPECT_EQ(card.headerLabel()->accessibleName(), "SHOW ME A BETTER VERSION");
    EXPECT_EQ(card.arrowLabel()->text(), QStringLiteral("\u2192"));
    EXPECT_EQ(card.copyButton()->text(), "Copy better version");
    EXPECT_GE(card.copyButton()->width(), 170);
    EXPECT_EQ(card.copyButton()->geometry().bottom() + 1 + 14, card.height());

    // No suggestion: the clipboard keeps what it had, no toast.
    board->takeOver(QStringLiteral("what the user had copied"));
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    EXPECT_EQ(board->string(), "what the user had copied");
    EXPECT_EQ(card.toastLabel()->opacity(), 0);
    EXPECT_EQ(card.toastLabel()->fade(), nullptr);

    // The count is of characters as a person reads them: the family emoji is one.
    const QString better =
        QStringLiteral("Plan the launch for the \U0001F468\u200D\U0001F469\u200D\U0001F467 team");
    card.setSuggestion(RewriteSuggestion{"plan launch", better, "task_management", "It names the steps."});
    card.setOriginalText(QStringLiteral("plan launch"));
    card.setRewrittenText(better);
    card.setExplanationText(QStringLiteral("It names the steps."));
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    EXPECT_EQ(board->contents, (QMap<QString, QByteArray>{{"text/plain", better.toUtf8()}}));
    EXPECT_EQ(card.toastLabel()->text(), QStringLiteral("\u2713 Copied"));
    ASSERT_NE(card.toastLabel()->fade(), nullptr);
    EXPECT_EQ(card.toastLabel()->fade()->duration(), 150);
    finishFade(card.toastLabel());
    EXPECT_EQ(card.toastLabel()->opacity(), 1);
    clock->advance(1.19);
    EXPECT_EQ(card.toastLabel()->fade(), nullptr);
    clock->advance(0.01);
    ASSERT_NE(card.toastLabel()->fade(), nullptr);
    EXPECT_EQ(card.toastLabel()->fade()->duration(), 250);
    finishFade(card.toastLabel());
    EXPECT_EQ(card.toastLabel()->opacity(), 0);
    const QString copied =
        QStringLiteral("rewrite suggestion copied to clipboard (%1 chars)").arg(Text::graphemeCount(better));
    EXPECT_EQ(Text::graphemeCount(better), 30);
    EXPECT_TRUE(logText().contains(copied)) << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("Plan the launch")));

    // A clipboard that refuses the text: no "✓ Copied", and the log says so.
    board->writable = false;
    card.toastLabel()->setText(QString());
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    EXPECT_EQ(card.toastLabel()->fade(), nullptr);
    EXPECT_EQ(card.toastLabel()->opacity(), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("rewrite suggestion copy failed (30 chars)")));
    Pasteboard::setSharedForTesting(nullptr);
}

} // namespace
