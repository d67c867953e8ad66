// The lab view played as a user plays it: the gate, a round's step pages answered, skipped and
// revisited, navigation, the reveal in place, the finish page and playing again.
#include "LabViewFixture.h"

#include "lab/ThinkingLabCopy.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/FingerprintGlyph.h"
#include "ui/lab/LabLens.h"
#include "ui/lab/LabBar.h"
#include "ui/lab/LabCard.h"
#include "ui/lab/LabChip.h"
#include "ui/lab/LabDivider.h"
#include "ui/lab/LabProgressView.h"
#include "ui/lab/MixDivider.h"
#include "ui/lab/ThinkingLabChartView.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTest>

using namespace LabViewFixture;

namespace {

using Kind = ThinkingLabState::Page::Kind;

// The content's views in stack order (the card's direct views).
QList<QWidget*> cardViews(QWidget* content) {
    QList<QWidget*> out;
    auto* card = qobject_cast<LabCard*>(content);
    if (!card)
        return out;
    for (int i = 0; i < card->stack()->count(); ++i)
        if (QWidget* w = card->stack()->itemAt(i)->widget())
            out << w;
    return out;
}

} // namespace

TEST_F(LabViewTest, TheGateCountsUpToTen) {
    struct Case {
        int prompts;
        QString meta;
        QString question;
        QString progress;
    };
    const Case cases[] = {
        {9, "You're at 9", ThinkingLabCopy::entryQ(1), "9 of 10 prompts"},
        {0, "You're at 0", ThinkingLabCopy::entryQ(10), "0 of 10 prompts"},
    };
    for (const Case& c : cases) {
        view->reload(few(c.prompts));
        EXPECT_EQ(view->page().kind, Kind::gate);
        EXPECT_EQ(view->titleLabel()->text(), "Thinking Lab opens at 10 prompts");
        EXPECT_EQ(view->eyebrowLabel()->text(), "THINKING LAB");
        EXPECT_EQ(view->metaLabel()->text(), c.meta);
        EXPECT_FALSE(view->subtitleLabel()->isVisible());
        EXPECT_FALSE(view->backButton()->isVisible()) << "no navigation on the gate";
        EXPECT_FALSE(view->progress()->isVisible());
        EXPECT_EQ(contentTexts(),
                  (QStringList{c.question, "Keep using AI the way you already do. Pondrel scores as you go.",
                               c.progress}));
        auto* bar = view->content()->findChild<LabBar*>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->have(), c.prompts);
        EXPECT_EQ(bar->need(), 10);
        EXPECT_EQ(bar->width(), view->content()->width() - 44) << "as wide as the card's stack";
    }
    EXPECT_EQ(storedRound(), "") << "the gate stores nothing";
}

TEST_F(LabViewTest, TenPromptsStartARoundAndShowMeRevealsTheMixInPlace) {
    view->reload(few(10));
    ASSERT_EQ(view->page().kind, Kind::question);
    ASSERT_TRUE(round());
    EXPECT_EQ(round()->startedAt, "2025-03-16");
    EXPECT_EQ(view->titleLabel()->text(), "Which lenses lead your prompts");
    EXPECT_EQ(view->subtitleLabel()->text(), "The share of your prompts each lens leads.");
    EXPECT_TRUE(view->subtitleLabel()->isVisible());
    EXPECT_EQ(view->metaLabel()->text(), "Step 1 of 7 · guess first, then see your prompts");
    EXPECT_FALSE(view->backButton()->isEnabled());
    EXPECT_FALSE(view->forwardButton()->isEnabled());
    EXPECT_EQ(view->progress()->stepCursor, 0);
    EXPECT_EQ(view->progress()->labels.last(), "Your thinking lean");
    ASSERT_TRUE(view->mixControl());
    EXPECT_TRUE(view->mixControl()->handles()[0]->isVisible());

    QWidget* card = view->content();
    const int heightBefore = view->column()->height();
    const QList<QWidget*> before = cardViews(card);
    click(button("Show me")); // no divider moved
    EXPECT_EQ(view->content(), card) << "the page is not rebuilt";
    EXPECT_FALSE(button("Show me")) << "the button goes";
    for (MixDivider* d : view->mixControl()->handles())
        EXPECT_FALSE(d->isVisible()) << "the dividers freeze";
    ASSERT_TRUE(round());
    ASSERT_EQ(round()->entries.size(), 1);
    EXPECT_EQ(round()->entries[0].answer->answer(),
              Answer::makeMix({{Lens::im, 25}, {Lens::tm, 25}, {Lens::bo, 25}, {Lens::q, 25}}));

    const QList<QWidget*> after = cardViews(card);
    ASSERT_EQ(after.size(), before.size() - 1 + 6) << "the reveal's six views, less the button";
    EXPECT_TRUE(qobject_cast<LabDivider*>(after[3]));
    auto* chart = qobject_cast<ThinkingLabChartView*>(after[5]);
    ASSERT_TRUE(chart);
    const auto* mix = std::get_if<ThinkingLabChartView::Mix>(&chart->kind());
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->guess.at(Lens::q), 25) << "the chart shows the 25 each that was recorded";
    EXPECT_EQ(chart->width(), card->width() - 44);
    EXPECT_TRUE(contentHas("Hollow = your guess · filled = your prompts."));
    const QString verdict = QStringLiteral("Something new here · ") +
                            ThinkingLabCopy::verdictDetail(Step::mix, *view->state().facts(),
                                                           round()->entries[0].answer->answer().value());
    const QString hit = QStringLiteral("Just as you thought · ") +
                        ThinkingLabCopy::verdictDetail(Step::mix, *view->state().facts(),
                                                       round()->entries[0].answer->answer().value());
    EXPECT_TRUE(contentHas(round()->entries[0].hit.value() ? hit : verdict));
    EXPECT_TRUE(button("Next →") && button("Next →")->parentWidget() == card);
    EXPECT_TRUE(view->forwardButton()->isEnabled());
    EXPECT_EQ(view->progress()->stepCursor, 1);
    EXPECT_GT(view->column()->height(), heightBefore)
        << "laid out at once: the scroll height takes the reveal in";
}

TEST_F(LabViewTest, AStoredRoundResumesOnItsNextStepAndNavigationStopsThere) {
    ThinkingLabRound stored(rich(), "2025-03-15", std::nullopt);
    stored.entries = {{0, ThinkingLabRound::AnswerRecord(Answer::makeMix({{Lens::im, 100}})), false},
                      {1, ThinkingLabRound::AnswerRecord(Answer::makeLens(Lens::tm)), true},
                      {2, ThinkingLabRound::AnswerRecord(Answer::makeScore(4)), false}};
    stored.save(defaults);
    view->reload(rich());
    EXPECT_EQ(view->state().viewIndex(), 3);
    EXPECT_EQ(view->titleLabel()->text(), "The two lenses you rarely use together");
    EXPECT_TRUE(view->backButton()->isEnabled());
    EXPECT_FALSE(view->forwardButton()->isEnabled());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view->progress()->canSelect(i), i <= 3) << i;
    EXPECT_EQ(view->progress()->stepCursor, 3);
    EXPECT_EQ(view->progress()->viewIndex, 3);
    EXPECT_EQ(round(), stored) << "a loaded round is not saved again";

    // Pairs sorted by their lenses' codes, two rows of three.
    EXPECT_EQ(buttons({"Breadth + Quant", "Info + Breadth", "Info + Quant", "Info + Task", "Task + Breadth",
                       "Task + Quant"})
                  .count(nullptr),
              0);
    EXPECT_EQ(button("Info + Breadth")->y(), button("Breadth + Quant")->y());
    EXPECT_GT(button("Task + Breadth")->mapTo(view.get(), QPoint()).y(),
              button("Breadth + Quant")->mapTo(view.get(), QPoint()).y());
    EXPECT_EQ(
        button("Info + Quant")->toolTip(),
        "Information: Gathering and checking what's known before acting.\nQuantitative: Bringing numbers, "
        "trade-offs, measurable terms.");

    view->showPage(5);
    EXPECT_EQ(view->state().viewIndex(), 3) << "a page past the next one stays shut";
    view->showPage(8);
    view->showPage(-1);
    EXPECT_EQ(view->state().viewIndex(), 3);

    // Back to the ceiling step as it was answered: six frozen buttons, the recorded one marked.
    click(view->backButton());
    EXPECT_EQ(view->state().viewIndex(), 2);
    EXPECT_EQ(view->metaLabel()->text(), "Step 3 of 7 · as you answered it");
    const QList<LabButton*> scores = buttons({"0", "1", "2", "3", "4", "5"});
    ASSERT_EQ(scores.count(nullptr), 0);
    for (LabButton* b : scores) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->isMarked(), b->text() == "4");
    }
    EXPECT_TRUE(view->content()->findChild<ThinkingLabChartView*>()) << "with its reveal";
    scores[5]->click(); // disabled: nothing
    EXPECT_EQ(round()->entries.size(), 3) << "no second entry";
    EXPECT_TRUE(view->forwardButton()->isEnabled());
    click(button("Next →"));
    EXPECT_EQ(view->state().viewIndex(), 3);
}

TEST_F(LabViewTest, GrammarButtonsCarryTheLensesAndAPickFreezesTheGrid) {
    ThinkingLabRound stored(rich(), "2025-03-15", std::nullopt);
    stored.entries = {{0, ThinkingLabRound::AnswerRecord(Answer::makeMix({{Lens::im, 100}})), false}};
    stored.save(defaults);
    view->reload(rich());
    ASSERT_EQ(view->page().kind, Kind::question) << "grammar is ready on the rich history";
    const QList<LabButton*> lenses = buttons({"Information", "Task", "Breadth", "Quantitative"});
    ASSERT_EQ(lenses.count(nullptr), 0);
    // Each lens's colour as text, in the shade that reads on the card.
    const BrandColor tints[] = {
        QuorrinBrand::textShade(QuorrinBrand::purple()), QuorrinBrand::textShade(QuorrinBrand::teal()),
        QuorrinBrand::textShade(QuorrinBrand::pink()), QuorrinBrand::textShade(QuorrinBrand::coral())};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lenses[i]->brandedTitle()->color, tints[i]);
        EXPECT_FALSE(lenses[i]->toolTip().isEmpty());
    }
    EXPECT_EQ(lenses[1]->toolTip(), "Breaking work into ordered steps; sequencing; keeping the thread.");
    EXPECT_EQ(lenses[0]->y(), lenses[3]->y()) << "one row";

    click(lenses[1]);
    for (LabButton* b : lenses)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(lenses[1]->isMarked());
    EXPECT_FALSE(lenses[0]->isMarked());
    ASSERT_EQ(round()->entries.size(), 2);
    EXPECT_EQ(round()->entries[1].answer->lens, "tm");
    const auto* grammar = std::get_if<ThinkingLabChartView::Grammar>(
        &view->content()->findChild<ThinkingLabChartView*>()->kind());
    ASSERT_TRUE(grammar);
    EXPECT_EQ(grammar->highlight, Lens::im) << "the Information row whatever was chosen";
}

TEST_F(LabViewTest, ARecordedPairMarksItsButtonInEitherOrder) {
    ThinkingLabRound stored(rich(), "2025-03-15", std::nullopt);
    for (int i = 0; i < 3; ++i)
        stored.entries.append({i, ThinkingLabRound::AnswerRecord(Answer::makeScore(1)), false});
    stored.entries.append({3, ThinkingLabRound::AnswerRecord(Answer::makePair(Lens::bo, Lens::im)), true});
    stored.save(defaults);
    view->reload(rich());
    view->showPage(3);
    ASSERT_EQ(view->page().kind, Kind::answered);
    for (LabButton* b : view->content()->findChildren<LabButton*>()) {
        if (b->text().contains(" + ")) {
            EXPECT_EQ(b->isMarked(), b->text() == "Info + Breadth") << b->text().toStdString();
        }
    }
}

TEST_F(LabViewTest, EveryStepPlayedInOrderEndsOnTheLean) {
    view->reload(rich());
    click(button("Show me"));
    const QString picks[] = {"Task", "3", "Info + Quant", "Solid (3)", "Morning", "Holds steady"};
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        click(view->forwardButton());
        ASSERT_EQ(view->page().kind, Kind::question);
        EXPECT_EQ(view->metaLabel()->text(), ThinkingLabCopy::metaStep(step + 1));
        EXPECT_EQ(view->titleLabel()->text(), LabStepText::title(allSteps[std::size_t(step)]));
        EXPECT_TRUE(contentHas(LabStepText::hint(allSteps[std::size_t(step)])));
        click(button(picks[step - 1]));
        ASSERT_EQ(round()->entries.size(), step + 1);
        EXPECT_TRUE(contentHas(ThinkingLabCopy::insight(allSteps[std::size_t(step)], *view->state().facts(),
                                                        round()->entries[step].answer->answer().value())));
        EXPECT_TRUE(contentHas(LabStepText::chartCaption(allSteps[std::size_t(step)])));
        EXPECT_EQ(bool(button("See your lean →")), step == 6);
        EXPECT_EQ(bool(button("Next →")), step != 6);
    }
    click(button("See your lean →"));
    EXPECT_EQ(view->page().kind, Kind::finish);
    EXPECT_EQ(view->titleLabel()->text(), "Your thinking lean");
    EXPECT_FALSE(view->forwardButton()->isEnabled());
    EXPECT_EQ(view->progress()->stepCursor, 8);
    EXPECT_TRUE(round()->finished);
}

TEST_F(LabViewTest, LockedStepsSkipAndRevisitAsTheirLockPage) {
    view->reload(few(12));
    click(button("Show me"));
    click(button("Next →"));
    ASSERT_EQ(view->page().kind, Kind::locked);
    EXPECT_EQ(view->titleLabel()->text(), "Which lens follows which");
    EXPECT_EQ(view->metaLabel()->text(), "Step 2 of 7 · guess first, then see your prompts");
    EXPECT_EQ(contentTexts(),
              (QStringList{"This one needs a little more to go on.",
                           "It needs 30 prompts and you're at 12. It unlocks on its own. Nothing to do.",
                           "12 of 30 prompts"}));
    EXPECT_FALSE(button("Next →"));
    click(button("Skip for now →"));
    EXPECT_EQ(view->state().viewIndex(), 2) << "a skip moves on";
    ASSERT_EQ(round()->entries.size(), 2);
    EXPECT_FALSE(round()->entries[1].answer);

    // Skip the rest; the last skip opens the finish page.
    for (int i = 2; i < 7; ++i) {
        ASSERT_EQ(view->page().kind, Kind::locked) << i;
        click(button("Skip for now →"));
    }
    EXPECT_EQ(view->page().kind, Kind::finish);

    // A skipped step's chip opens its lock page, in revisit form, with a way on.
    const QList<LabChip*> chips = view->content()->findChildren<LabChip*>();
    ASSERT_EQ(chips.size(), 7);
    EXPECT_EQ(chips[0]->text(), "✦ Your lens mix") << "the mix guess of 25 each missed this history";
    EXPECT_EQ(chips[1]->text(), "○ What follows what · opens later");
    EXPECT_EQ(chips[6]->text(), "○ Across a conversation · opens later");
    // Six long chips: rows end early rather than run past the card.
    for (LabChip* c : chips) {
        EXPECT_LE(c->mapTo(view->content(), QPoint(c->width(), 0)).x(), view->content()->width() - 22);
        EXPECT_EQ(c->size(), c->sizeHint()) << "never squeezed";
    }
    QTest::mouseClick(chips[1], Qt::LeftButton);
    ASSERT_EQ(view->page().kind, Kind::locked);
    EXPECT_TRUE(view->page().revisit);
    EXPECT_EQ(view->metaLabel()->text(), "Step 2 of 7 · as you answered it");
    EXPECT_FALSE(button("Skip for now →"));
    click(button("Next →"));
    EXPECT_EQ(view->state().viewIndex(), 2);
}

TEST_F(LabViewTest, ALockedRhythmWithFewHoursTellsOfSpreadNotCounts) {
    // 45 prompts in one afternoon: enough prompts, too few hours and days.
    QList<Prompt> crowded;
    for (int i = 0; i < 45; ++i)
        crowded << Prompt{day0().addSecs(14 * 3600 + i * 60), 1 + i % 5, 2, 1 + (i * 3) % 5, 2};
    ThinkingLabRound stored(crowded, "2025-03-15", std::nullopt);
    for (int i = 0; i < 5; ++i)
        stored.entries.append({i, std::nullopt, std::nullopt});
    stored.save(defaults);
    view->reload(crowded);
    ASSERT_EQ(view->page().kind, Kind::locked);
    EXPECT_EQ(view->titleLabel()->text(), "The hours your prompts score highest");
    EXPECT_TRUE(contentHas("This one needs prompts from a few more hours and days before it can say anything "
                           "solid. It unlocks on its own. Nothing to do."));
    EXPECT_TRUE(contentHas("45 of 40 prompts"));
}

TEST_F(LabViewTest, TheFinishPageOfAFirstRound) {
    ThinkingLabRound stored(rich(), "2025-03-15", std::nullopt);
    stored.entries = {{0, ThinkingLabRound::AnswerRecord(Answer::makeMix({{Lens::im, 100}})), false},
                      {1, ThinkingLabRound::AnswerRecord(Answer::makeLens(Lens::tm)), true},
                      {2, std::nullopt, std::nullopt},
                      {3, ThinkingLabRound::AnswerRecord(Answer::makePair(Lens::im, Lens::q)), true},
                      {4, std::nullopt, std::nullopt},
                      {5, ThinkingLabRound::AnswerRecord(Answer::makePart(DayPart::evening)), false},
                      {6, ThinkingLabRound::AnswerRecord(Answer::makeShape(SessionShape::holds)), true}};
    stored.save(defaults);
    view->reload(plus(rich(), 24));
    ASSERT_EQ(view->page().kind, Kind::finish);
    const Facts& facts = *view->state().facts();
    EXPECT_EQ(view->metaLabel()->text(), ThinkingLabCopy::endMeta(300, "2025-03-03", "2025-03-14"));
    EXPECT_FALSE(view->subtitleLabel()->isVisible());
    const QList<LabCard*> cards = view->content()->findChildren<LabCard*>();
    EXPECT_EQ(cards.size(), 1) << "no since card for a first round";

    auto* sentence = view->content()->findChild<BrandLabel*>("leanSentence");
    ASSERT_TRUE(sentence);
    EXPECT_EQ(sentence->text(), ThinkingLabCopy::endLean(facts).joined());
    ASSERT_EQ(sentence->runs().size(), 5u);
    EXPECT_EQ(sentence->runs()[0].color, QuorrinBrand::textOnLight());
    EXPECT_EQ(sentence->runs()[1].color, LabLens::textColor(facts.dominant));
    EXPECT_EQ(sentence->runs()[2].color, QuorrinBrand::gray500());
    EXPECT_EQ(sentence->runs()[3].color, LabLens::textColor(facts.second));
    EXPECT_EQ(sentence->runs()[1].font, QuorrinBrand::systemFont(20, 600));
    auto* glyph = view->content()->findChild<FingerprintGlyph*>("leanGlyph");
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), QSize(110, 110));
    EXPECT_EQ(glyph->scores, (FingerprintGlyph::Scores{facts.normMean[Lens::im], facts.normMean[Lens::tm],
                                                       facts.normMean[Lens::bo], facts.normMean[Lens::q]}));
    EXPECT_FALSE(glyph->milestoneRing);

    EXPECT_TRUE(contentHas(ThinkingLabCopy::endCount(3, 5, 2)));
    EXPECT_TRUE(contentHas(ThinkingLabCopy::endCountSub(2)));
    EXPECT_TRUE(contentHas(ThinkingLabCopy::endMove(facts)));
    QStringList chips;
    for (LabChip* c : view->content()->findChildren<LabChip*>())
        chips << c->text();
    EXPECT_EQ(chips, (QStringList{"✦ Your lens mix", "✓ What follows what", "○ Best vs usual · opens later",
                                  "✓ Lenses used together", "○ Your rarest lens · opens later",
                                  "✦ When you think best", "✓ Across a conversation"}));
    const QList<LabChip*> row = view->content()->findChildren<LabChip*>();
    EXPECT_EQ(row[0]->y(), row[3]->y()) << "four to a row";
    EXPECT_GT(row[4]->y(), row[3]->y());
    EXPECT_EQ(row[4]->x(), row[0]->x());
    EXPECT_EQ(row[4]->y(), row[6]->y()) << "and three";

    // 24 since the round was frozen: not yet.
    LabButton* again = button("Come back after ~25 more prompts");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_TRUE(contentHas("You've added 24 since this round started. The answers move at around 25."));
}

TEST_F(LabViewTest, PlayAgainOnceTwentyFivePromptsCameInAndTheSinceCardAfterIt) {
    ThinkingLabRound stored(rich(), "2025-03-15", std::nullopt);
    for (int i = 0; i < 7; ++i)
        stored.entries.append({i, std::nullopt, std::nullopt});
    stored.save(defaults);
    view->reload(plus(rich(), 25));
    ASSERT_EQ(view->page().kind, Kind::finish);
    ASSERT_TRUE(ThinkingLabRound::loadSnapshot(defaults));
    const QByteArray snapshot = defaults.dataForKey("pondrel.thinkingLab.lastSnapshot").value_or("");

    // Back to the last step and forward again: no second snapshot.
    now = now.addDays(1);
    click(view->backButton());
    click(view->forwardButton());
    EXPECT_EQ(defaults.dataForKey("pondrel.thinkingLab.lastSnapshot").value_or(""), snapshot);

    LabButton* again = button("Play again next week");
    ASSERT_TRUE(again) << "25 in the last week";
    click(again);
    EXPECT_EQ(view->page().kind, Kind::question);
    EXPECT_EQ(view->state().viewIndex(), 0);
    EXPECT_EQ(view->progress()->stepCursor, 0) << "no filled segments";
    EXPECT_FALSE(view->backButton()->isEnabled());
    ASSERT_TRUE(round());
    EXPECT_EQ(round()->startedAt, "2025-03-17");
    EXPECT_TRUE(round()->entries.isEmpty());
    EXPECT_EQ(round()->prompts.size(), 325);
    ASSERT_TRUE(round()->previousSnapshot);

    // The next finish shows the since card: the snapshot's day and what came in since.
    ThinkingLabRound next = *round();
    for (int i = 0; i < 7; ++i)
        next.entries.append({i, std::nullopt, std::nullopt});
    next.save(defaults);
    view->reload(plus(rich(), 25));
    ASSERT_EQ(view->page().kind, Kind::finish);
    const QList<LabCard*> cards = view->content()->findChildren<LabCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(contentHas("SINCE YOU LAST PLAYED · 2025-03-16"));
    EXPECT_TRUE(contentHas(ThinkingLabCopy::sinceBody(
        25, ThinkingLabComputer::changesSince(*round()->previousSnapshot, *view->state().facts()))));
}

TEST_F(LabViewTest, TheSinceCardCountsNewDaysWhenPruningKeptTheCountLevel) {
    // The last snapshot counted 300 on 2025-03-08; the store has pruned as much as came in since.
    ThinkingLabComputer::Snapshot previous;
    previous.date = "2025-03-08";
    previous.count = 300;
    previous.rarest = "q";
    ThinkingLabRound stored(rich(), "2025-03-15", previous);
    for (int i = 0; i < 7; ++i)
        stored.entries.append({i, std::nullopt, std::nullopt});
    stored.save(defaults);
    view->reload(rich());
    ASSERT_EQ(view->page().kind, Kind::finish);
    bool found = false;
    for (const QString& text : contentTexts())
        found = found || text.startsWith("150 new prompts. ");
    EXPECT_TRUE(found) << "six days of 25 after the 8th, not \"0 new prompts\"";
}

TEST_F(LabViewTest, ResetReplacesThePageAndScrollsToTheTop) {
    view->resize(840, 300);
    view->reload(rich());
    click(button("Show me"));
    settle();
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const QPointer<QWidget> old = view->content();
    click(view->forwardButton());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(old->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old) << "the last page's widgets are deleted";
    EXPECT_EQ(view->findChildren<LabCard*>().size(), 1);
}

TEST_F(LabViewTest, ClosuresThatOutliveTheirPageOrViewDoNothing) {
    view->reload(rich());
    click(button("Show me"));
    click(view->forwardButton());
    LabButton* task = button("Task");
    ASSERT_TRUE(task);
    const auto stalePick = task->onClick;
    const auto staleBack = view->backButton()->onClick;
    const auto staleSelect = view->progress()->onSelect;
    click(view->backButton());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stalePick(); // its card is gone
    EXPECT_EQ(round()->entries.size(), 1);
    view.reset();
    staleBack();
    staleSelect(0);
    EXPECT_EQ(round()->entries.size(), 1);
}

TEST_F(LabViewTest, TheKeyboardReachesEveryPage) {
    view->reload(rich());
    click(button("Show me"));
    view->forwardButton()->setFocus();
    QTest::keyClick(view->forwardButton(), Qt::Key_Space);
    EXPECT_EQ(view->state().viewIndex(), 1);
    view->backButton()->setFocus();
    QTest::keyClick(view->backButton(), Qt::Key_Space);
    EXPECT_EQ(view->state().viewIndex(), 0);
    for (LabButton* b : {view->backButton(), view->forwardButton()})
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus);
}

TEST_F(LabViewTest, TextsArePlainAndFollowTheTextSize) {
    ThinkingLabComputer::Snapshot previous;
    previous.date = "<b>2025</b>";
    previous.rarest = "q";
    ThinkingLabRound stored(rich(), "2025-03-15", previous);
    for (int i = 0; i < 7; ++i)
        stored.entries.append({i, std::nullopt, std::nullopt});
    stored.save(defaults);
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    view->reload(rich());
    ASSERT_EQ(view->page().kind, Kind::finish);
    auto* since = view->content()->findChildren<LabCard*>().first()->findChild<BrandLabel*>();
    ASSERT_TRUE(since);
    EXPECT_EQ(since->displayedText(), "SINCE YOU LAST PLAYED · <b>2025</b>") << "markup shows as typed";
    EXPECT_EQ(since->runs().front().font, QuorrinBrand::systemFont(13.65, 500));
    EXPECT_EQ(view->content()->findChild<BrandLabel*>("leanSentence")->runs().front().font,
              QuorrinBrand::systemFont(26, 600));
}

TEST_F(LabViewTest, ReloadReadsTheStoreAndSendsTheViewedEvent) {
    analytics.configureIfConsented();
    view->reload();
    EXPECT_EQ(view->metaLabel()->text(), "You're at 0") << "a store that is not open reads as empty";
    analytics.waitUntilIdle();
    int events = 0;
    for (const auto& c : client->captures())
        if (c.name == QLatin1String("thinking_lab_viewed")) {
            ++events;
            EXPECT_EQ(c.properties.value("prompts"), 0);
        }
    EXPECT_EQ(events, 1);
}
