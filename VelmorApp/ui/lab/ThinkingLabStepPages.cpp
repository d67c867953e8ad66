// The lab view's step pages: the question page, the answered page with its reveal, the lock page,
// the answer buttons, recording a guess and skipping a locked step.
#include "ThinkingLabView.h"

#include "lab/ThinkingLabCopy.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabBar.h"
#include "ui/lab/LabButton.h"
#include "ui/lab/LabCard.h"
#include "ui/lab/LabDivider.h"
#include "ui/lab/LabProgressView.h"
#include "ui/lab/LabText.h"
#include "ui/lab/MixDivider.h"
#include "ui/lab/ThinkingLabChartView.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

using namespace ThinkingLabComputer;

namespace {

const QString showMeTitle = QStringLiteral("Show me");

// Pairs match in either order.
bool sameAnswer(const Answer& a, const Answer& b) {
    if (a == b)
        return true;
    return a.kind == Answer::Kind::pair && b.kind == Answer::Kind::pair && a.lens == b.lens2 &&
           a.lens2 == b.lens;
}

LabButton* primaryButton(const QString& title) {
    auto* button = new LabButton(title);
    QuorrinBrand::stylePrimaryButton(button, 34);
    return button;
}

} // namespace

void ThinkingLabView::renderStep(const Page& page) {
    const Step step = *page.step;
    const Facts& facts = *state_.facts();
    setHeader(LabStepText::title(step), LabStepText::subtitle(step), page.meta);

    auto* card = new LabCard(false);
    card->add(LabText::question(ThinkingLabCopy::question(step, facts)));
    card->add(LabText::body(LabStepText::hint(step)));

    const QPointer<ThinkingLabView> self(this);
    const QPointer<LabCard> weakCard(card);
    const auto onPick = [self, weakCard, step](const Answer& answer) {
        if (self && weakCard)
            self->commit(step, answer, weakCard);
    };

    const bool answered = page.kind == Page::Kind::answered && page.answer;
    if (step == Step::mix) {
        auto* control = new ThinkingLabMixControl;
        card->add(control);
        mixControl_ = control;
        if (answered && page.answer->kind == Answer::Kind::mix) {
            control->showAnswered(normalisedMix(page.answer->mix));
        } else if (!answered) {
            LabButton* showMe = primaryButton(showMeTitle);
            const QPointer<ThinkingLabMixControl> weakControl(control);
            showMe->onClick = [onPick, weakControl] {
                if (weakControl)
                    onPick(Answer::makeMix(weakControl->guess()));
            };
            card->add(showMe);
        }
    } else {
        card->add(options(LabStepText::choices(step, facts), answered ? page.answer : std::nullopt,
                          LabStepText::columns(step), onPick),
                  LabCard::Width::natural);
    }
    reset(card, true);
    if (answered)
        appendReveal(step, *page.answer, page.hit, card);
}

QWidget* ThinkingLabView::options(const QList<LabStepText::Choice>& choices,
                                  const std::optional<Answer>& picked, int columns,
                                  std::function<void(const Answer&)> onPick) {
    auto* grid = new QWidget;
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto buttons = std::make_shared<QList<QPointer<LabButton>>>();
    QHBoxLayout* row = nullptr;
    for (qsizetype k = 0; k < choices.size(); ++k) {
        const LabStepText::Choice& choice = choices[k];
        if (k % std::max(columns, 1) == 0) {
            auto* line = new QWidget;
            row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            rows->addWidget(line, 0, Qt::AlignLeft);
        }
        auto* button = new LabButton(choice.label);
        QuorrinBrand::styleSecondaryButton(button, 34);
        if (choice.tint)
            button->setTitleColor(*choice.tint);
        if (!choice.toolTip.isEmpty())
            button->setToolTip(choice.toolTip);
        row->addWidget(button);
        buttons->append(button);
        if (picked) {
            if (sameAnswer(choice.answer, *picked))
                button->setMarked();
            button->setEnabled(false);
            continue;
        }
        const QPointer<LabButton> weakButton(button);
        const Answer answer = choice.answer;
        // A guess is given once per page: the first click freezes the grid.
        button->onClick = [buttons, weakButton, answer, onPick] {
            for (const QPointer<LabButton>& b : *buttons)
                if (b)
                    b->setEnabled(false);
            if (weakButton)
                weakButton->setMarked();
            onPick(answer);
        };
    }
    return grid;
}

void ThinkingLabView::commit(Step step, const Answer& answer, LabCard* card) {
    const auto hit = state_.commit(step, answer);
    if (!hit)
        return;
    page_.kind = Page::Kind::answered;
    page_.answer = answer;
    page_.hit = *hit;
    page_.meta = ThinkingLabCopy::metaAnswered(int(state_.viewIndex()) + 1);
    if (step == Step::mix) {
        if (mixControl_)
            for (MixDivider* handle : mixControl_->handles())
                handle->hide();
        card->removeButton(showMeTitle);
    }
    appendReveal(step, answer, *hit, card);
    forward_->setEnabled(canShow(state_.viewIndex() + 1));
    updateStrip();
}

void ThinkingLabView::appendReveal(Step step, const Answer& answer, bool hit, LabCard* card) {
    const Facts& facts = *state_.facts();
    card->add(new LabDivider);
    card->add(LabText::pill(
                  (hit ? QStringLiteral("Just as you thought · ") : QStringLiteral("Something new here · ")) +
                      ThinkingLabCopy::verdictDetail(step, facts, answer),
                  hit),
              LabCard::Width::atMost);
    card->add(chartView(step, answer));
    card->add(LabText::caption(LabStepText::chartCaption(step)));
    card->add(LabText::insight(ThinkingLabCopy::insight(step, facts, answer)), LabCard::Width::atMost);
    card->add(
        nextButton(state_.viewIndex() == 6 ? QStringLiteral("See your lean →") : QStringLiteral("Next →")));
    layOutNow();
}

ThinkingLabChartView* ThinkingLabView::chartView(Step step, const Answer& answer) const {
    return new ThinkingLabChartView(ThinkingLabChartView::forStep(step, *state_.facts(), answer, zone_));
}

LabButton* ThinkingLabView::nextButton(const QString& title) {
    LabButton* button = primaryButton(title);
    const QPointer<ThinkingLabView> self(this);
    button->onClick = [self] {
        if (self)
            self->showPage(self->state_.viewIndex() + 1);
    };
    return button;
}

void ThinkingLabView::renderLocked(const Page& page) {
    const Step step = *page.step;
    const Readiness& readiness = *page.readiness;
    setHeader(LabStepText::title(step), LabStepText::subtitle(step), page.meta);

    auto* card = new LabCard(false);
    card->add(LabText::question(QStringLiteral("This one needs a little more to go on.")));
    card->add(
        LabText::body(readiness.spreadNote
                          ? QStringLiteral("This one needs prompts from a few more hours and days before it "
                                           "can say anything solid. It unlocks on its own. Nothing to do.")
                          : ThinkingLabCopy::lockSubCount(readiness)));
    card->add(new LabBar(readiness.have, readiness.need));
    card->add(LabText::caption(QString::number(readiness.have) + QStringLiteral(" of ") +
                               QString::number(readiness.need) + QLatin1Char(' ') + readiness.unit));
    if (page.revisit) {
        if (canShow(state_.viewIndex() + 1))
            card->add(nextButton(QStringLiteral("Next →")));
    } else {
        LabButton* skipButton = primaryButton(QStringLiteral("Skip for now →"));
        const QPointer<ThinkingLabView> self(this);
        skipButton->onClick = [self, step] {
            if (self)
                self->skip(step);
        };
        card->add(skipButton);
    }
    reset(card, true);
}

void ThinkingLabView::skip(Step step) {
    if (auto page = state_.skip(step))
        draw(*page);
}
