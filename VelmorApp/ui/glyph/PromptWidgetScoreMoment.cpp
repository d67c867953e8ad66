// The score moment, the readout and the cards, as far as the glyph itself needs them: the moment's
// generation, the readout's lifetime and a plain card. The moment's views and the cards' contents
// replace these bodies.
#include "PromptWidgetController.h"

#include "GlyphMarkView.h"
#include "GlyphPanel.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

void PromptWidgetController::stopScoreMoment() {
    ++scoreCards_.generation;
    scoreCards_.isMorphing = false;
}

void PromptWidgetController::handlePromptScored(const Notification&) {}

void PromptWidgetController::armReadoutDecay() {
    arm(&PromptWidgetController::readoutDecayTimer_, readoutLifetime, &PromptWidgetController::clearReadout);
}

void PromptWidgetController::clearReadout() {
    stopScoreMoment();
    ++scoreCards_.generation;
    scoreCards_.shown.reset();
    scoreCards_.pending.reset();
    cancel(readoutDecayTimer_);
    cancel(cardAutoCollapseTimer_);
    readoutViewed_ = false;
    const bool had = lastScored_.has_value();
    lastScored_.reset();
    if (had) {
        styleGlyph(glyphRoot_); // the plain tint again
        if (state_ == State::card) {
            suppressHoverUntilExit_ = panel_->isOrderedIn() && pointerInsidePanel();
            transition(State::glyph);
        }
    }
    if (nudgeDeferred_) {
        nudgeDeferred_ = false;
        attemptNudge();
    }
}

bool PromptWidgetController::showPendingCards() {
    return false;
}

void PromptWidgetController::openCard(const QString&) {
    transition(State::card);
}

void PromptWidgetController::installCard() {
    auto* card = new QWidget;
    Layer::ensure(card)->setCornerRadius(12);
    setAdaptiveColors(card, QuorrinBrand::surface(), QuorrinBrand::gray200());
    cardAnchoredToGlyph_ = false;
    const QSizeF size(GlyphPlacement::anchoredCardWidth, currentCardHeight_);
    panel_->setContentSize(size);
    panel_->setContentView(host(card, size));
    reposition();
}

void PromptWidgetController::startCardAutoCollapse(double) {}

double PromptWidgetController::autoCollapseDelay() const {
    if (scoreCards_.shown) {
        if (std::holds_alternative<GlyphScoreCards::Exceptional>(*scoreCards_.shown))
            return 7;
        return std::get<GlyphScoreCards::Intro>(*scoreCards_.shown).firstReading ? 22 : 16;
    }
    return nudgeLens_ ? 7 : 3;
}

void PromptWidgetController::collapseCard() {
    nudgeLens_.reset();
    transition(State::glyph);
}

void PromptWidgetController::closeTapped() {
    nudgeLens_.reset();
    transition(State::glyph);
}

void PromptWidgetController::showReadoutTint() {
    if (!lastScored_)
        return;
    const BrandColor& color = QuorrinBrand::measureColor(lastScored_->measure);
    if (lastScored_->isWin)
        startWinBreathing(color);
    else
        showStaticRing(color);
}

void PromptWidgetController::showStaticRing(const BrandColor& color) {
    if (glyphMark_)
        glyphMark_->setTint(color);
}

void PromptWidgetController::startWinBreathing(const BrandColor& color) {
    if (glyphMark_)
        glyphMark_->setTint(color);
}

void PromptWidgetController::moveAnchoredMark(double) {}
