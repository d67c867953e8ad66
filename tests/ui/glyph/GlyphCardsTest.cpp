// The glyph's cards offscreen: what each says to the code point, where its parts stand, what their
// clicks and spoken roles do, how the chosen card is sized and anchored, at default and largest text.
#include "support/InkContrast.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphActionRow.h"
#include "ui/glyph/GlyphCardView.h"
#include "ui/glyph/GlyphIntroState.h"
#include "ui/glyph/GlyphMarkView.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/GlyphTapLabel.h"
#include "ui/glyph/MeasureIconView.h"
#include "ui/glyph/PromptWidgetController.h"
#include "ui/glyph/ScoreMomentOverlays.h"

#include "analysis/InstantScorer.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "telemetry/Funnel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QRawFont>
#include <QTest>

#include <functional>

namespace {

using State = PromptWidgetController::State;
using Readout = PromptWidgetController::Readout;
using Scores = QMap<QString, int>;

const QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);
const QString sentenceTail = QStringLiteral(" You'll see it whenever a prompt of yours leads this way.");

Scores measures(int info, int task, int breadth, int quant) {
    return {{"information_management", info},
            {"task_management", task},
            {"breadth_of_approach", breadth},
            {"quantitative", quant}};
}

BrandLabel* labelWith(QWidget* root, const QString& text) {
    for (BrandLabel* label : root->findChildren<BrandLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (BrandLabel* label : root->findChildren<BrandLabel*>(Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}

BrandButton* closeButton(QWidget* root) {
    for (BrandButton* button : root->findChildren<BrandButton*>())
        if (button->text() == QStringLiteral("\u2715"))
            return button;
    return nullptr;
}

// The card laid out at its fitting height.
std::unique_ptr<GlyphCardView> laidOut(GlyphCardView* card) {
    card->resize(200, card->heightForWidth(200));
    return std::unique_ptr<GlyphCardView>(card);
}

class GlyphCardsTest : public UiTest {
public:
    void SetUp() override {
        UiTest::SetUp();
        previousFunnel = Funnel::setEnvironment({&defaults, &analytics});
        analytics.configureIfConsented();
        PromptWidgetController::Environment env;
        env.clock = clock;
        env.defaults = &defaults;
        env.analytics = &analytics;
        env.inputMonitor = &monitor;
        env.screens = screens;
        env.windowing = windowing;
        env.config = &config;
        env.mouseLocation = [this] { return mouse; };
        env.overlays = ScoreMomentOverlays::unavailable();
        controller = std::make_unique<PromptWidgetController>(env);
        controller->onImprovePrompt = [this] { ++improves; };
        controller->onOpenWall = [this] { ++walls; };
    }
    void TearDown() override {
        controller.reset();
        Funnel::setEnvironment(previousFunnel);
        UserDefaults::standard().remove(QStringLiteral("mentorHotkey.keyCode"));
        UserDefaults::standard().remove(QStringLiteral("mentorHotkey.modifierFlags"));
        UiTest::TearDown();
    }
    PromptWidgetController& c() { return *controller; }
    QWidget* content() { return c().panel().contentView(); }
    GlyphCardView* shownCard() {
        const auto cards = content()->findChildren<GlyphCardView*>();
        return cards.isEmpty() ? nullptr : cards.back();
    }
    FocusedPromptField composer() {
        FocusedPromptField f;
        f.bundleID = QStringLiteral("com.openai.chat");
        f.frame = QRectF(400, 100, 600, 80);
        return f;
    }
    FocusedPromptField standalone(double x = 400) {
        FocusedPromptField f;
        f.bundleID = QStringLiteral("com.anthropic.claudefordesktop");
        f.frame = QRectF(x, 100, 600, 80);
        f.trailingAction = QRectF(x + 550, 110, 30, 30);
        f.usesStandaloneGlyph = true;
        f.standaloneGlyphGap = 6;
        return f;
    }
    QStringList events() {
        analytics.waitUntilIdle();
        QStringList names;
        for (const auto& call : analyticsClient->captures())
            names << call.name;
        return names;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    UserDefaults defaults;
    Config config{Config::Values::compiledDefaults()};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    Funnel::Environment previousFunnel;
    FakeGlobalInputMonitor monitor;
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1}});
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    QPointF mouse{5, 5};
    int improves = 0, walls = 0;
    std::unique_ptr<PromptWidgetController> controller;
};

// The close mark is painted by its button: its own pixels stand at least 3:1 from the card in
// light and dark, the unified card's quieter one included.
TEST_F(GlyphCardsTest, EveryCardsCloseMarkReadsAgainstTheCard) {
    const std::function<GlyphCardView*()> builders[] = {
        [&] { return c().makeIntroCard("quantitative", false); },
        [&] { return c().makeNudgeCard("breadth_of_approach"); },
        [&] {
            return c().makeUnifiedCard(
                Readout{"task_management", QStringLiteral("Named the steps."), {}, false}, true);
        },
        [&] { return c().makeUnifiedCard(std::nullopt, true); },
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        switchTo(dark);
        for (const auto& build : builders) {
            auto card = laidOut(build());
            card->show();
            settle();
            BrandButton* close = closeButton(card.get());
            ASSERT_TRUE(close);
            SCOPED_TRACE(close->toolTip().toStdString());
            EXPECT_GE(inkContrast(card->grab().toImage(), close->geometry()), 3.0);
        }
    }
}

TEST_F(GlyphCardsTest, TheCloseMarkComesFromDejaVuSinceInterLacksIt) {
    const QFont inter = QuorrinBrand::systemFont(12);
    const QRawFont interRaw = QRawFont::fromFont(QFont(QStringLiteral("Inter"), 12));
    ASSERT_EQ(interRaw.familyName(), QStringLiteral("Inter"));
    EXPECT_FALSE(interRaw.supportsCharacter(QChar(0x2715)));
    auto card = laidOut(c().makeIntroCard("quantitative", false));
    BrandButton* close = closeButton(card.get());
    ASSERT_TRUE(close);
    ASSERT_TRUE(close->brandedTitle());
    const QRawFont drawn = QRawFont::fromFont(close->brandedTitle()->font);
    EXPECT_EQ(drawn.familyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(drawn.supportsCharacter(QChar(0x2715)));
    EXPECT_EQ(close->geometry(), QRect(172, 10, 18, 18));
    EXPECT_EQ(close->brandedTitle()->color, QuorrinBrand::gray500());
    EXPECT_EQ(close->accessibleName(), "Close");
}

TEST_F(GlyphCardsTest, TheIntroCardReadsItsMeasureAndOnAFirstReadingExplainsTheMoment) {
    const QString what = GlyphMorph::intro().at("quantitative").what;
    {
        auto card = laidOut(c().makeIntroCard("quantitative", true));
        EXPECT_EQ(
            labelTexts(card.get()),
            (QStringList{"Your first reading!",
                         "Each time you send a prompt, the brain turns into the lens it led with, and the "
                         "sparkles show how strong it was.",
                         "This one led with", "Strategic quant reasoning", what,
                         "The orange calculator is its icon." + sentenceTail}));
        BrandLabel* title = labelWith(card.get(), "Strategic quant reasoning");
        // Coral itself is too light to read on the card: its text shade.
        EXPECT_EQ(title->runs().front().color, QuorrinBrand::measureTextColor("quantitative"));
        BrandLabel* explanation = card->findChildren<BrandLabel*>()[1];
        auto* icon = card->findChild<MeasureIconView*>();
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->geometry(), QRect(15, explanation->geometry().bottom() + 1 + 10, 34, 34));
        BrandLabel* ledWith = labelWith(card.get(), "This one led with");
        EXPECT_EQ(ledWith->x(), 59);
        EXPECT_EQ(ledWith->y(), icon->y());
        EXPECT_LE(ledWith->geometry().right() + 1, 194) << "6 short of the card's edge";
        EXPECT_EQ(title->y(), ledWith->geometry().bottom() + 1 + 3);
        EXPECT_TRUE(card->accessibleName().startsWith(
            "Your first reading! Each time you send a prompt, the brain turns into the lens it led with, and "
            "the sparkles show how strong it was. Your prompt led with Strategic quant reasoning. "));
        EXPECT_TRUE(card->accessibleName().endsWith(what + " The orange calculator is its icon."));
        for (BrandLabel* label : card->findChildren<BrandLabel*>())
            EXPECT_FALSE(label->isTruncated()) << label->text().toStdString();
    }
    {
        auto card = laidOut(c().makeIntroCard("task_management", false));
        EXPECT_FALSE(labelWith(card.get(), "Your first reading!"));
        auto* icon = card->findChild<MeasureIconView*>();
        EXPECT_EQ(icon->pos(), QPoint(15, 15));
        BrandLabel* ledWith = labelWith(card.get(), "Your prompt led with");
        ASSERT_TRUE(ledWith);
        EXPECT_LE(ledWith->geometry().right() + 1, 172 - 6) << "6 short of the close button";
        // "Got it": a secondary button 24 high, 15 above the bottom and 10 below the icon sentence.
        BrandButton* gotIt = nullptr;
        for (BrandButton* b : card->findChildren<BrandButton*>())
            if (b->text() == "Got it")
                gotIt = b;
        ASSERT_TRUE(gotIt);
        EXPECT_EQ(gotIt->height(), 24);
        EXPECT_EQ(gotIt->x(), 15);
        EXPECT_EQ(gotIt->geometry().bottom() + 1, card->height() - 15);
        BrandLabel* sentence = labelWith(card.get(), "The green gears are its icon." + sentenceTail);
        EXPECT_EQ(gotIt->y(), sentence->geometry().bottom() + 1 + 10);
    }
    {
        // A key without an intro: an empty what, the sentence starting with a space, the grey title.
        auto card = laidOut(c().makeIntroCard("curiosity", false));
        EXPECT_TRUE(labelWith(card.get(), "Strong prompt"));
        EXPECT_EQ(labelWith(card.get(), "Strong prompt")->runs().front().color, QuorrinBrand::gray500());
        EXPECT_TRUE(labelWith(card.get(), sentenceTail));
        EXPECT_FALSE(card->findChild<MeasureIconView*>()->hasIcon());
    }
}

TEST_F(GlyphCardsTest, TheExceptionalCardCountsTheStrongLensesUnderTheHeldMeasuresDot) {
    const struct {
        Scores scores;
        QString body;
    } cases[] = {{measures(4, 3, 5, 2), "Strong on three of the four lenses at once."},
                 {measures(3, 3, 3, 3), "Strong on all four lenses at once."}};
    for (const auto& k : cases) {
        auto card = laidOut(c().makeExceptionalCard(k.scores));
        EXPECT_EQ(labelTexts(card.get()), (QStringList{"Exceptional prompt", k.body}));
        EXPECT_EQ(card->accessibleName(), "Exceptional prompt. " + k.body);
        BrandLabel* body = labelWith(card.get(), k.body);
        EXPECT_EQ(body->geometry().bottom() + 1, card->height() - 15);
    }
    // No readout held: the dot is the primary colour.
    auto card = laidOut(c().makeExceptionalCard(measures(4, 4, 4, 1)));
    card->show();
    settle();
    const QImage image = grabImage(card.get());
    QWidget* dot = nullptr;
    for (QWidget* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->size() == QSize(8, 8))
            dot = child;
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->x(), 15);
    EXPECT_COLOR_NEAR(pixel(image, dot->geometry().center().x(), dot->geometry().center().y()),
                      QuorrinBrand::primary().light);
}

TEST_F(GlyphCardsTest, TheNudgeCardNamesTheStoredChordAndEveryPartOfItImproves) {
    auto card = laidOut(c().makeNudgeCard("breadth_of_approach"));
    const QString body =
        "Your last prompt was light on breadth of approach. Press Ctrl+Shift+M before you send this one.";
    EXPECT_EQ(labelTexts(card.get()), (QStringList{"Quorrin Pondrel", body}));
    EXPECT_EQ(card->toolTip(), body);
    EXPECT_EQ(card->accessibleName(), body + " Strengthen this prompt.");
    auto* row = card->findChild<GlyphActionRow*>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->style(), GlyphActionRow::Style::soft);
    EXPECT_EQ(row->chipLabel()->text(), QStringLiteral("Ctrl\u21E7M"));
    EXPECT_EQ(row->toolTip(), "Strengthen this prompt (Ctrl+Shift+M)");
    EXPECT_EQ(row->geometry().bottom() + 1, card->height() - 15);
    EXPECT_EQ(closeButton(card.get())->accessibleName(), "Hide this reminder for a week");

    card->show();
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(100, card->height() / 2 - 10));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(improves, 2);
    analytics.waitUntilIdle();
    EXPECT_EQ(analyticsClient->captures().back().properties.value("source"), "next_draft_nudge");

    // Another chord stored: the texts follow it.
    UserDefaults::standard().set(QStringLiteral("mentorHotkey.keyCode"), 40);
    UserDefaults::standard().set(QStringLiteral("mentorHotkey.modifierFlags"),
                                 int(HotkeyManager::carbonCommand | HotkeyManager::carbonOption));
    auto other = laidOut(c().makeNudgeCard("task_management"));
    EXPECT_TRUE(labelWith(other.get(), "Your last prompt was light on task management. Press Ctrl+Alt+K "
                                       "before you send this one."));
    EXPECT_EQ(other->findChild<GlyphActionRow*>()->chipLabel()->text(), "Ctrl+Alt+K");
}

TEST_F(GlyphCardsTest, TheUnifiedCardWithAndWithoutAReadout) {
    {
        // No readout, no header mark: the eyebrow at 14, 14, and the whole card improves.
        auto card = laidOut(c().makeUnifiedCard(std::nullopt, false));
        EXPECT_FALSE(card->findChild<GlyphMarkView*>());
        EXPECT_EQ(labelWith(card.get(), "PONDREL")->pos(), QPoint(14, 14));
        EXPECT_TRUE(labelWith(card.get(), "Make this prompt stronger"));
        EXPECT_TRUE(
            labelWith(card.get(),
                      "Pondrel rewrites it through the lens it's lightest on. You edit before you use it."));
        EXPECT_EQ(card->toolTip(), "Strengthen this prompt (Ctrl+Shift+M)");
        EXPECT_EQ(card->accessibleName(),
                  "Make this prompt stronger. Strengthen with Ctrl+Shift+M. See more on the wall.");
        EXPECT_EQ(closeButton(card.get())->toolTip(), "Close (hide the glyph itself in Settings)");
        // Quieter than the other cards' close, but gray300 itself vanishes on the card: its shade.
        EXPECT_EQ(closeButton(card.get())->brandedTitle()->color,
                  QuorrinBrand::textShade(QuorrinBrand::gray300()));
        card->show();
        QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(100, 60));
        EXPECT_EQ(improves, 1);
    }
    {
        auto card = laidOut(c().makeUnifiedCard(std::nullopt, true));
        auto* mark = card->findChild<GlyphMarkView*>();
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->geometry(), QRect(14, 14, 18, 18));
        EXPECT_EQ(labelWith(card.get(), "PONDREL")->x(), 40);
    }
    {
        // A blank rationale, not a win: no detail, the row 12 below the measure title.
        auto card =
            laidOut(c().makeUnifiedCard(Readout{"task_management", QStringLiteral("  "), {}, false}, true));
        EXPECT_EQ(labelTexts(card.get()), (QStringList{"YOUR LAST PROMPT", "Task management"}));
        BrandLabel* title = labelWith(card.get(), "Task management");
        EXPECT_EQ(title->runs().front().color, QuorrinBrand::measureTextColor("task_management"));
        EXPECT_EQ(title->toolTip(),
                  "the habit of saying what you want and laying out the steps before you ask for help.");
        auto* row = card->findChild<GlyphActionRow*>();
        EXPECT_EQ(row->geometry(), QRect(14, title->geometry().bottom() + 1 + 12, 172, 32));
        auto* link = card->findChild<GlyphTapLabel*>();
        EXPECT_EQ(link->label()->text(), QStringLiteral("See more \u203A"));
        EXPECT_EQ(link->label()->runs().front().color, QuorrinBrand::measureTextColor("task_management"));
        EXPECT_EQ(link->y(), row->geometry().bottom() + 1 + 10);
        EXPECT_EQ(link->geometry().bottom() + 1, card->height() - 14);
        EXPECT_EQ(card->toolTip(), "Your last prompt's read, and Ctrl+Shift+M for the next one");
        EXPECT_EQ(card->accessibleName(),
                  PromptWidgetController::readoutAccessibilityLabel("task_management", {}));
    }
    {
        const QString rationale = QStringLiteral("You listed the steps first.");
        auto card =
            laidOut(c().makeUnifiedCard(Readout{"information_management", rationale, {}, false}, true));
        BrandLabel* detail = labelWith(card.get(), rationale);
        ASSERT_TRUE(detail);
        auto* icon = card->findChild<MeasureIconView*>();
        EXPECT_EQ(icon->geometry(), QRect(14, 14, 26, 26));
        EXPECT_EQ(detail->x(), 14);
        EXPECT_GE(detail->y(), icon->geometry().bottom() + 1 + 8);
        EXPECT_EQ(card->findChild<GlyphActionRow*>()->y(), detail->geometry().bottom() + 1 + 12);
        EXPECT_EQ(card->accessibleName(),
                  PromptWidgetController::readoutAccessibilityLabel("information_management", rationale));
    }
}

TEST_F(GlyphCardsTest, RowsAndLinksTakeEveryClickAndSpeakAsAButtonAndALink) {
    auto card = laidOut(c().makeUnifiedCard(std::nullopt, true));
    card->show();
    auto* row = card->findChild<GlyphActionRow*>();
    auto* link = card->findChild<GlyphTapLabel*>();
    for (GlyphPressableView* view :
         {static_cast<GlyphPressableView*>(row), static_cast<GlyphPressableView*>(link)}) {
        EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
        for (QWidget* child : view->findChildren<QWidget*>())
            EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A press on the title lands on the row itself.
        EXPECT_EQ(view->childAt(view->rect().center()), nullptr);
    }
    QAccessibleInterface* rowAccess = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(rowAccess);
    EXPECT_EQ(rowAccess->role(), QAccessible::Button);
    EXPECT_EQ(rowAccess->text(QAccessible::Name), "Strengthen, Ctrl+Shift+M");
    EXPECT_EQ(rowAccess->childCount(), 0);
    QAccessibleInterface* linkAccess = QAccessible::queryAccessibleInterface(link);
    EXPECT_EQ(linkAccess->role(), QAccessible::Link);
    EXPECT_EQ(linkAccess->text(QAccessible::Name), QStringLiteral("See more \u203A"));

    rowAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(improves, 1);
    linkAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(walls, 1);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->titleLabel()->geometry().center());
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(improves, 2);
    EXPECT_EQ(walls, 2);

    // Without a callback a press still succeeds; a card outliving its controller does nothing.
    GlyphTapLabel bare("x", QuorrinBrand::primary());
    QAccessible::queryAccessibleInterface(&bare)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    controller.reset();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(improves, 2);
}

TEST_F(GlyphCardsTest, AFilledRowKeepsOneLineASoftRowWrapsAndTheChipNeverShrinks) {
    const QString longTitle = QStringLiteral("Strengthen this prompt through its lightest lens");
    GlyphActionRow filled(longTitle, "Ctrl\u21E7M", "Ctrl+Shift+M", GlyphActionRow::Style::filled);
    GlyphActionRow soft(longTitle, "Ctrl\u21E7M", "Ctrl+Shift+M", GlyphActionRow::Style::soft);
    GlyphActionRow shortRow("Strengthen", "Ctrl\u21E7M", "Ctrl+Shift+M", GlyphActionRow::Style::filled);
    filled.resize(172, 32);
    soft.resize(170, soft.heightForWidth(170));
    shortRow.resize(172, 32);
    for (GlyphActionRow* row : {&filled, &soft, &shortRow})
        row->show();
    EXPECT_EQ(filled.titleLabel()->displayedLineCount(), 1);
    EXPECT_TRUE(filled.titleLabel()->isTruncated());
    EXPECT_EQ(soft.titleLabel()->displayedLineCount(), 2);
    EXPECT_EQ(filled.chip()->width(), shortRow.chip()->width());
    EXPECT_GE(filled.chip()->width(), 40);
    EXPECT_GE(filled.chip()->height(), 20);
    EXPECT_EQ(filled.chip()->geometry().right() + 1, 172 - 8);
    EXPECT_FALSE(shortRow.titleLabel()->isTruncated());
    EXPECT_FALSE(shortRow.chipLabel()->isTruncated());
    EXPECT_EQ(shortRow.accessibleName(), "Strengthen, Ctrl+Shift+M");
    EXPECT_EQ(shortRow.toolTip(), "Strengthen (Ctrl+Shift+M)");
}

TEST_F(GlyphCardsTest, AtTheLargestTextEveryCardFitsAndStrengthenStaysWhole) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    const std::function<GlyphCardView*()> builders[] = {
        [&] { return c().makeIntroCard("quantitative", true); },
        [&] { return c().makeIntroCard("information_management", false); },
        [&] { return c().makeExceptionalCard(measures(4, 3, 5, 2)); },
        [&] { return c().makeNudgeCard("breadth_of_approach"); },
        [&] {
            return c().makeUnifiedCard(Readout{"quantitative", QStringLiteral("You sized it."), {}, true},
                                       true);
        },
        [&] { return c().makeUnifiedCard(std::nullopt, true); },
    };
    for (const auto& build : builders) {
        auto card = laidOut(build());
        EXPECT_LE(card->height(), 400) << "nothing cut off by the height limit";
        // Every text whole, the measure's name beside its icon included.
        for (BrandLabel* label : card->findChildren<BrandLabel*>())
            EXPECT_FALSE(label->isTruncated()) << label->text().toStdString();
        if (auto* row = card->findChild<GlyphActionRow*>()) {
            EXPECT_FALSE(row->titleLabel()->isTruncated()) << row->titleLabel()->text().toStdString();
            EXPECT_FALSE(row->chipLabel()->isTruncated());
        }
        // Nothing runs past the bottom edge.
        for (QWidget* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_LE(child->geometry().bottom() + 1, card->height());
    }
}

TEST_F(GlyphCardsTest, TheHeightRuleAndItsPlacementAboveTheGlyph) {
    const struct {
        double fitting;
        bool exceptional;
        double height;
    } rules[] = {{0, false, 150},  {-4, false, 150},    {0, true, 0},     {401, false, 400},
                 {401, true, 400}, {232.2, false, 233}, {120, true, 120}, {std::nan(""), false, 150}};
    for (const auto& r : rules)
        EXPECT_EQ(PromptWidgetController::fittedCardHeight(r.fitting, r.exceptional), r.height)
            << r.fitting << (r.exceptional ? " exceptional" : "");

    // The hint card installed: its fitting height, its bottom-right corner at the glyph's.
    c().update(composer());
    c().glyphRoot()->onClick();
    ASSERT_EQ(c().state(), State::card);
    GlyphCardView* card = shownCard();
    ASSERT_TRUE(card);
    const double height = PromptWidgetController::fittedCardHeight(card->heightForWidth(200), false);
    EXPECT_EQ(c().currentCardHeight(), height);
    EXPECT_EQ(c().panel().frame(), QRectF(800, 188, 200, height));
    EXPECT_FALSE(c().cardAnchoredToGlyph());
}

TEST_F(GlyphCardsTest, AStandaloneGlyphsCardGrowsOutOfItsMarkWhichFollowsTheComposer) {
    // The button sits 4 above the composer's bottom: the glyph stands 4 above the card's bottom.
    FocusedPromptField field = standalone();
    field.trailingAction = QRectF(950, 104, 30, 30);
    c().update(field);
    const QRectF glyph = c().panel().frame();
    ASSERT_EQ(glyph.y(), 104);
    c().glyphRoot()->onClick();
    ASSERT_EQ(c().state(), State::card);
    ASSERT_TRUE(c().cardAnchoredToGlyph());
    const double height = c().currentCardHeight();
    EXPECT_EQ(c().panel().frame(), QRectF(glyph.x(), 100, 200, height + 30 + 4));
    auto* mark = content()->findChild<GlyphMarkView*>();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->tint(), QuorrinBrand::dark()) << "no readout held";
    // Qt's y runs down: the glyph's row stands 4 above the container's bottom, the card fills the rest.
    EXPECT_EQ(mark->geometry(), QRect(0, int(height), 30, 30));
    EXPECT_EQ(mark->markRect(), QRectF(6.5, 6.5, 17, 17));
    GlyphCardView* card = shownCard();
    EXPECT_EQ(card->geometry(), QRect(0, 0, 200, int(height)));
    EXPECT_FALSE(card->onHoverChange) << "the container reports the hover";
    saveGallery(content(), "glyph", "card-anchored-hint");

    // The button rises to 8 above the bottom: the same mark moves down within the taller frame.
    field.trailingAction = QRectF(950, 110, 30, 30);
    c().update(field);
    ASSERT_TRUE(c().cardAnchoredToGlyph());
    EXPECT_EQ(c().panel().frame(), QRectF(glyph.x(), 102, 200, height + 30 + 8));
    EXPECT_EQ(mark, content()->findChild<GlyphMarkView*>()) << "moved, not rebuilt";
    EXPECT_EQ(mark->geometry(), QRect(0, int(height), 30, 30));
    EXPECT_EQ(c().panel().contentView()->height(), int(height) + 38);

    // No room above: the card is reinstalled as a plain card above the glyph.
    field.frame.moveTop(875 - 80 - 10);
    field.trailingAction = QRectF(950, 875 - 80, 30, 30);
    c().update(field);
    EXPECT_FALSE(c().cardAnchoredToGlyph());
    EXPECT_EQ(c().panel().frame().size(), QSizeF(200, height));
}

// X11 reports a leave when the glyph's window is reshaped into the card under the pointer: only a
// pointer that has left the card's frame closes it.
TEST_F(GlyphCardsTest, APlainCardClosesOnlyWhenThePointerHasLeftIt) {
    c().update(composer());
    c().glyphRoot()->onClick();
    ASSERT_EQ(c().state(), State::card);
    GlyphCardView* card = shownCard();
    ASSERT_TRUE(card && card->isVisible());
    QEvent leave(QEvent::Leave);
    mouse = c().panel().frame().center();
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_EQ(c().state(), State::card);
    mouse = QPointF(5, 5);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_EQ(c().state(), State::glyph);
}

TEST_F(GlyphCardsTest, ACardClosedFromItsOwnButtonGoesOnALaterTurn) {
    const struct {
        const char* name;
        std::function<QWidget*(GlyphCardView*)> button;
    } cases[] = {
        {"close", [](GlyphCardView* card) -> QWidget* { return closeButton(card); }},
        {"row", [](GlyphCardView* card) -> QWidget* { return card->findChild<GlyphActionRow*>(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c().update(composer());
        c().glyphRoot()->onClick();
        ASSERT_EQ(c().state(), State::card);
        QPointer<GlyphCardView> card = shownCard();
        QWidget* button = k.button(card);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        if (std::string(k.name) == "close")
            EXPECT_EQ(c().state(), State::glyph);
        EXPECT_TRUE(card) << "still there while its click returns";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c().state() == State::glyph)
            EXPECT_FALSE(card);
        c().hideNow();
    }

    // "Got it" on the intro card a scored prompt queued.
    c().update(composer());
    NotificationCenter::shared().post(InstantScorer::promptScoredNotification,
                                      {{"measure", "task_management"}, {"isWin", false}});
    QCoreApplication::processEvents(); // the burst ends on the next turn without a compositor
    ASSERT_EQ(c().state(), State::card);
    QPointer<GlyphCardView> card = shownCard();
    ASSERT_TRUE(labelWith(card, "Your prompt led with"));
    BrandButton* gotIt = nullptr;
    for (BrandButton* b : card->findChildren<BrandButton*>())
        if (b->text() == "Got it")
            gotIt = b;
    ASSERT_TRUE(gotIt);
    QTest::mouseClick(gotIt, Qt::LeftButton, {}, gotIt->rect().center());
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_TRUE(card);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    EXPECT_TRUE(GlyphIntroState::introduced("task_management", defaults));
}

TEST_F(GlyphCardsTest, Gallery) {
    const auto save = [](const QString& name, std::function<GlyphCardView*()> build) {
        saveGalleryVariants([build] { return std::unique_ptr<QWidget>(laidOut(build()).release()); }, "glyph",
                            "card-" + name);
    };
    for (const QString& measure :
         {"information_management", "task_management", "breadth_of_approach", "quantitative"})
        save("intro-" + measure, [this, measure] { return c().makeIntroCard(measure, false); });
    save("intro-first-reading", [this] { return c().makeIntroCard("quantitative", true); });
    save("exceptional-three", [this] { return c().makeExceptionalCard(measures(4, 3, 5, 2)); });
    save("exceptional-all-four", [this] { return c().makeExceptionalCard(measures(3, 4, 3, 5)); });
    save("nudge", [this] { return c().makeNudgeCard("breadth_of_approach"); });
    save("unified-readout", [this] {
        return c().makeUnifiedCard(
            Readout{"information_management",
                    QStringLiteral("You asked where the figures came from before building on them."),
                    {},
                    false},
            true);
    });
    save("unified-win-headline", [this] {
        return c().makeUnifiedCard(
            Readout{"breadth_of_approach", std::nullopt, QStringLiteral("first_ever"), true}, true);
    });
    save("unified-no-detail", [this] {
        return c().makeUnifiedCard(Readout{"task_management", {}, {}, false}, true);
    });
    save("unified-hint", [this] { return c().makeUnifiedCard(std::nullopt, true); });
    save("unified-hint-standalone", [this] { return c().makeUnifiedCard(std::nullopt, false); });
}

} // namespace
