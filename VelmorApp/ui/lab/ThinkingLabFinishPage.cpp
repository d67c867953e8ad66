// The lab view's finish page: the since card, the lean with its glyph, the guesses that matched, a
// chip per step, the move to try next and the play-again button.
#include "ThinkingLabView.h"

#include "lab/ThinkingLabCopy.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/FingerprintGlyph.h"
#include "ui/lab/LabButton.h"
#include "ui/lab/LabCard.h"
#include "ui/lab/LabChip.h"
#include "ui/lab/LabFlowLayout.h"
#include "ui/lab/LabLens.h"
#include "ui/lab/LabText.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace ThinkingLabComputer;

namespace {

constexpr int glyphSide = 110;
constexpr int chipsPerRow = 4;

QString chipText(const QString& label, const std::optional<bool>& hit) {
    if (!hit)
        return QStringLiteral("○ ") + label + QStringLiteral(" · opens later");
    return (*hit ? QStringLiteral("✓ ") : QStringLiteral("✦ ")) + label;
}

} // namespace

void ThinkingLabView::renderFinish(const Page& page) {
    if (!state_.round() || !state_.facts())
        return;
    setHeader(LabStepText::finishTitle, QString(), page.meta);
    auto* stack = new QWidget;
    auto* cards = new QVBoxLayout(stack);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(14);
    if (page.sinceDate)
        cards->addWidget(sinceCard(page));
    cards->addWidget(leanCard(page));
    reset(stack, true);
}

LabCard* ThinkingLabView::sinceCard(const Page& page) {
    auto* card = new LabCard(true);
    card->add(LabText::label(QStringLiteral("SINCE YOU LAST PLAYED · ") + *page.sinceDate, 10.5, 500,
                             QuorrinBrand::gray500(), false));
    card->add(LabText::body(page.sinceBody));
    return card;
}

LabCard* ThinkingLabView::leanCard(const Page& page) {
    const Facts& facts = *state_.facts();
    auto* card = new LabCard(false);
    card->add(leanRow(), LabCard::Width::equal);
    card->add(LabText::question(page.countLine));
    card->add(LabText::body(page.countSub));
    card->add(chips(page), LabCard::Width::natural);
    card->add(LabText::insight(ThinkingLabCopy::endMove(facts)), LabCard::Width::atMost);

    auto* again = new LabButton(page.againLabel);
    QuorrinBrand::stylePrimaryButton(again, 34);
    again->setEnabled(page.playAgainEnabled);
    const QPointer<ThinkingLabView> self(this);
    again->onClick = [self] {
        if (self)
            self->playAgain();
    };
    card->add(again);
    card->add(LabText::caption(page.againSub));
    return card;
}

QWidget* ThinkingLabView::leanRow() {
    const Facts& facts = *state_.facts();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(22);

    // The score fingerprint of the four lenses, without a milestone ring.
    auto* glyph = new FingerprintGlyph;
    glyph->scores = {facts.normMean[Lens::im], facts.normMean[Lens::tm], facts.normMean[Lens::bo],
                     facts.normMean[Lens::q]};
    glyph->setFixedSize(glyphSide, glyphSide);
    glyph->setObjectName(QStringLiteral("leanGlyph"));
    line->addWidget(glyph, 0, Qt::AlignVCenter);

    auto* words = new QWidget;
    auto* lines = new QVBoxLayout(words);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // Styled runs resolve their colours at paint, so an appearance change recolours all five.
    const ThinkingLabCopy::Lean lean = ThinkingLabCopy::endLean(facts);
    const QFont font = QuorrinBrand::systemFont(QuorrinBrand::scaled(20), 600);
    auto* sentence = new BrandLabel;
    sentence->setRuns({{lean.lead, font, QuorrinBrand::textOnLight()},
                       {lean.dom, font, LabLens::textColor(facts.dominant)},
                       {lean.mid, font, QuorrinBrand::gray500()},
                       {lean.second, font, LabLens::textColor(facts.second)},
                       {lean.tail, font, QuorrinBrand::gray500()}});
    sentence->setObjectName(QStringLiteral("leanSentence"));
    // One line while it fits; at large text sizes it wraps rather than losing its end.
    sentence->setWordWrap(true);
    sentence->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(sentence);
    BrandLabel* sub = LabText::body(ThinkingLabCopy::endLeanSub(facts));
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(sub);
    line->addWidget(words, 1, Qt::AlignVCenter);
    return row;
}

QWidget* ThinkingLabView::chips(const Page& page) {
    auto* grid = new QWidget;
    // Four to a row, fewer when the text is too large for four.
    auto* rows = new LabFlowLayout(grid, chipsPerRow, 8);
    const auto& entries = state_.round()->entries;
    const QPointer<ThinkingLabView> self(this);
    for (qsizetype i = 0; i < page.chips.size() && i < entries.size(); ++i) {
        const std::int64_t step = entries[i].step;
        const QString label = step >= 0 && step < std::int64_t(allSteps.size())
                                  ? LabStepText::chipLabel(allSteps[std::size_t(step)])
                                  : QString();
        auto* chip = new LabChip(chipText(label, page.chips[i]), page.chips[i]);
        chip->setOnClick([self, step] {
            if (self)
                self->showPage(step);
        });
        rows->addWidget(chip);
    }
    return grid;
}

void ThinkingLabView::playAgain() {
    draw(state_.playAgain());
}
