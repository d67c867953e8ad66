// The pointer over the glyph and elsewhere: hover intent, clicks, and drags made outside the
// composer, during which the glyph hides.
#include "PromptWidgetController.h"

#include "GlyphPanel.h"
#include "HintRootView.h"

void PromptWidgetController::onHoverChange(bool inside) {
    isHovering_ = inside;
    if (userHidden() || !currentField_)
        return;
    if (state_ == State::glyph && isStandaloneGlyph_)
        styleGlyph(glyphRoot_);
    if (!inside) {
        cancel(hoverIntentTimer_);
        // Still over the card: the anchored card's own mark row, or (X11) a leave the server reports
        // while the window is reshaped from the glyph to the card under the pointer.
        if (state_ == State::card && panel_->isOrderedIn() && pointerInsidePanel())
            return;
        suppressHoverUntilExit_ = false;
        collapseCard();
        return;
    }
    if (suppressHoverUntilExit_)
        return;
    arm(&PromptWidgetController::hoverIntentTimer_, hoverIntentDelay,
        &PromptWidgetController::expandFromHoverIntent);
}

void PromptWidgetController::expandFromHoverIntent() {
    if (userHidden() || !currentField_ || state_ != State::glyph || suppressHoverUntilExit_ ||
        !panel_->isOrderedIn() || !pointerInsidePanel())
        return;
    openCard(QStringLiteral("hover"));
}

void PromptWidgetController::handleGlyphClick() {
    if (!currentField_ || state_ != State::glyph)
        return;
    cancel(hoverIntentTimer_);
    openCard(QStringLiteral("click"));
}

void PromptWidgetController::handleGlobalMouse(const GlobalInputMonitor::Event& event) {
    using Type = GlobalInputMonitor::EventType;
    // A release always ends the gesture, whether or not a composer is followed at that moment: a
    // drag suspended while the composer was briefly gone must still bring the glyph back.
    if (event.type == Type::LeftMouseUp) {
        if (dragTracker_.leftMouseUp())
            resumeAfterDrag();
        return;
    }
    if (state_ == State::hidden || !currentField_)
        return;
    const QPointF location = mouseLocation();
    if (event.type == Type::LeftMouseDown) {
        dragTracker_.leftMouseDown(location, currentField_->frame, panel_->frame());
    } else if (event.type == Type::LeftMouseDragged && dragTracker_.leftMouseDragged(location)) {
        cancel(dragResumeTimer_);
        cancel(hoverIntentTimer_);
        stopWinBreathing();       // nothing to see until the drag ends
        panel_->setAlphaValue(0); // still ordered in
    }
}

void PromptWidgetController::resumeAfterDrag() {
    if (onFrameRefreshRequested)
        onFrameRefreshRequested();
    arm(&PromptWidgetController::dragResumeTimer_, dragResumeDelay,
        &PromptWidgetController::finishDragResume);
}

void PromptWidgetController::finishDragResume() {
    cancel(dragResumeTimer_);
    if (state_ == State::hidden || dragTracker_.suspended)
        return;
    reposition();
    showPanelIfNeeded();
    if (state_ == State::glyph && !isBreathing())
        showReadoutTint(); // a held win breathes again
}
