#include "PromptWidgetController.h"

#include "GlyphIntroState.h"
#include "GlyphMarkView.h"
#include "GlyphPanel.h"
#include "HintRootView.h"
#include "ScoreMomentOverlays.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "analysis/InstantScorer.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/DayKeys.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "core/NextDraftNudge.h"
#include "store/Database.h"
#include "telemetry/Funnel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/windowing/Windowing.h"

#include <QCursor>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

constexpr QSizeF glyphSize(GlyphPlacement::glyphSize, GlyphPlacement::glyphSize);

double secondsSince1970(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// A size as the drift line writes it: each number in its shortest exact form, one decimal at least.
QString sizeText(const QSizeF& size) {
    const auto number = [](double v) {
        QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        return text;
    };
    return u'(' + number(size.width()) + QStringLiteral(", ") + number(size.height()) + u')';
}

} // namespace

QString PromptWidgetController::toString(State state) {
    switch (state) {
    case State::hidden:
        return QStringLiteral("hidden");
    case State::glyph:
        return QStringLiteral("glyph");
    case State::card:
        return QStringLiteral("card");
    }
    return {};
}

PromptWidgetController::PromptWidgetController() : PromptWidgetController(Environment()) {}

PromptWidgetController::PromptWidgetController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.clock)
        env_.clock = Clock::system();
    if (!env_.defaults)
        env_.defaults = &UserDefaults::standard();
    if (!env_.analytics)
        env_.analytics = &Analytics::shared();
    if (!env_.inputMonitor)
        env_.inputMonitor = &GlobalInputMonitor::shared();
    if (!env_.screens)
        env_.screens = ScreenGeometry::current();
    if (!env_.windowing)
        env_.windowing = Windowing::current();
    if (!env_.config)
        env_.config = &Config::shared();
    if (!env_.database)
        env_.database = &Database::shared();
    if (!env_.overlays)
        env_.overlays = ScoreMomentOverlays::desktop(env_.screens, env_.windowing);

    panel_ = std::make_unique<GlyphPanel>(env_.screens, env_.windowing);
    panel_->setFrame(QRectF(QPointF(0, 0), glyphSize));

    QPointer<PromptWidgetController> self(this);
    prefObserver_ =
        NotificationCenter::shared().addObserver(preferenceChangedNotification, [self](const Notification&) {
            if (self)
                self->applyPreferenceChange();
        });
    scoredObserver_ = NotificationCenter::shared().addObserver(InstantScorer::promptScoredNotification,
                                                               [self](const Notification& notification) {
                                                                   if (self)
                                                                       self->handlePromptScored(notification);
                                                               });
    using Type = GlobalInputMonitor::EventType;
    dragMonitor_ = env_.inputMonitor->addMonitor(GlobalInputMonitor::maskOf(Type::LeftMouseDown) |
                                                     GlobalInputMonitor::maskOf(Type::LeftMouseUp) |
                                                     GlobalInputMonitor::maskOf(Type::LeftMouseDragged),
                                                 [self](const GlobalInputMonitor::Event& event) {
                                                     if (self)
                                                         self->handleGlobalMouse(event);
                                                 });
}

PromptWidgetController::~PromptWidgetController() {
    stopScoreMoment();
    if (prefObserver_)
        NotificationCenter::shared().removeObserver(*prefObserver_);
    if (scoredObserver_)
        NotificationCenter::shared().removeObserver(*scoredObserver_);
    if (dragMonitor_)
        env_.inputMonitor->removeMonitor(*dragMonitor_);
    for (auto* timer : {&hideTimer_, &readoutDecayTimer_, &cardAutoCollapseTimer_, &hoverIntentTimer_,
                        &dragResumeTimer_, &breatheTimer_})
        cancel(*timer);
}

// ---- Timers and small helpers ----------------------------------------------------------------------

void PromptWidgetController::cancel(std::optional<Clock::Token>& timer) {
    if (timer)
        env_.clock->cancel(*timer);
    timer.reset();
}

void PromptWidgetController::arm(TimerSlot slot, double seconds, void (PromptWidgetController::*then)()) {
    cancel(this->*slot);
    QPointer<PromptWidgetController> self(this);
    this->*slot = env_.clock->schedule(seconds, [self, slot, then] {
        if (!self)
            return;
        PromptWidgetController* owner = self.data();
        (owner->*slot).reset(); // a fired timer no longer exists
        (owner->*then)();
    });
}

bool PromptWidgetController::userHidden() const {
    return env_.defaults->boolForKey(userHiddenKey);
}

QString PromptWidgetController::mentorChord() const {
    const std::optional<Config::Hotkey> stored = env_.config->mentorHotkey();
    return HotkeyManager::displayString(stored ? stored->keyCode : HotkeyManager::defaultKeyCode,
                                        stored ? stored->modifierFlags : HotkeyManager::defaultModifiers);
}

void PromptWidgetController::track(const QString& event, const QVariantMap& properties) {
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    if (!consent.granted)
        return;
    env_.analytics->track(event, properties, std::nullopt, consent.generation);
}

QWidget* PromptWidgetController::host(QWidget* view, const QSizeF& size) {
    auto* container = new QWidget;
    container->resize(size.toSize());
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    return container;
}

// ---- Following the composer ------------------------------------------------------------------------

void PromptWidgetController::update(const std::optional<FocusedPromptField>& focusedField) {
    cancel(hideTimer_);
    if (!focusedField) {
        stopScoreMoment();
        currentField_.reset();
        loggedExpandForSession_ = false;
        scheduleHide();
        return;
    }
    if (userHidden()) {
        hideNow();
        return;
    }
    if (!(currentField_ && *currentField_ == *focusedField))
        stopScoreMoment();
    if (currentField_) {
        if (currentField_->bundleID != focusedField->bundleID)
            clearReadout();
        const bool moved = currentField_->frame != focusedField->frame;
        currentField_ = focusedField;
        if (moved)
            loggedExpandForSession_ = false;
    } else {
        currentField_ = focusedField;
        loggedExpandForSession_ = false;
    }
    if (state_ != State::hidden)
        reposition();
    else
        transition(State::glyph);
    if (dragResumeTimer_)
        finishDragResume();
    if (scoreCards_.pending) {
        QPointer<PromptWidgetController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showPendingCards();
        });
    }
}

void PromptWidgetController::scheduleHide() {
    arm(&PromptWidgetController::hideTimer_, hideDelay, &PromptWidgetController::hideNow);
}

void PromptWidgetController::draftStarted(const QString& bundleID) {
    if (userHidden() || !currentField_ || state_ == State::hidden || bundleID != currentField_->bundleID)
        return;
    if (lastScored_)
        nudgeDeferred_ = true;
    else
        attemptNudge();
}

void PromptWidgetController::applyPreferenceChange() {
    if (userHidden()) {
        hideNow();
        return;
    }
    if (currentField_ && state_ == State::hidden) {
        transition(State::glyph);
        showPendingCards();
    }
}

void PromptWidgetController::hideNow() {
    stopScoreMoment();
    ++scoreCards_.generation;
    scoreCards_.shown.reset();
    cancel(hideTimer_);
    cancel(cardAutoCollapseTimer_);
    cancel(hoverIntentTimer_);
    isHovering_ = false;
    suppressHoverUntilExit_ = false;
    readoutViewed_ = false;
    nudgeDeferred_ = false;
    nudgeLens_.reset();
    dragTracker_.reset();
    cancel(dragResumeTimer_);
    state_ = State::hidden;
    stopWinBreathing(); // the glyph's next showing starts it again while the win is held
    panel_->orderOut();
}

// ---- States, showing and placing -------------------------------------------------------------------

void PromptWidgetController::transition(State to) {
    if (to == state_) {
        if (state_ != State::hidden)
            reposition();
        return;
    }
    switch (to) {
    case State::hidden:
        state_ = to;
        cancel(cardAutoCollapseTimer_);
        stopWinBreathing();
        panel_->orderOut();
        break;
    case State::glyph:
        state_ = to;
        cancel(cardAutoCollapseTimer_);
        panel_->setContentSize(glyphSize);
        makeGlyphView();
        reposition();
        showPanelIfNeeded();
        break;
    case State::card:
        state_ = to;
        stopScoreMoment();
        installCard();
        showPanelIfNeeded();
        startCardAutoCollapse(autoCollapseDelay());
        break;
    }
}

void PromptWidgetController::showPanelIfNeeded() {
    if (dragTracker_.suspended)
        return;
    if (!panel_->isOrderedIn()) {
        panel_->setAlphaValue(0);
        panel_->orderFront();
    }
    panel_->animateAlpha(1, fadeDuration);
}

const ScreenInfo* PromptWidgetController::screenForField(const std::vector<ScreenInfo>& screens) const {
    if (screens.empty())
        return nullptr;
    if (!currentField_)
        return &screens.front();
    const QRectF& frame = currentField_->frame;
    const double lowest = -std::numeric_limits<double>::infinity();
    // Just below the max edges, so a point on the top or right edge still falls inside.
    const QPointF probe(std::nextafter(frame.x() + frame.width(), lowest),
                        currentField_->trailingAction ? currentField_->trailingAction->center().y()
                                                      : std::nextafter(frame.y() + frame.height(), lowest));
    for (const ScreenInfo& screen : screens)
        if (GlyphPlacement::contains(screen.frame, probe))
            return &screen;
    for (const ScreenInfo& screen : screens)
        if (screen.frame.intersects(frame))
            return &screen;
    return &screens.front();
}

QRectF PromptWidgetController::visibleFrame() const {
    const std::vector<ScreenInfo> screens = env_.screens->screens();
    if (const ScreenInfo* screen = screenForField(screens))
        return screen->visibleFrame;
    return currentField_ ? currentField_->frame : QRectF();
}

QPointF PromptWidgetController::mouseLocation() const {
    if (env_.mouseLocation)
        return env_.mouseLocation();
    // The middle of the pointer's pixel, so both edges of a window count alike.
    const QPointF qt = QPointF(QCursor::pos()) + QPointF(0.5, 0.5);
    if (const auto point = env_.screens->screenRectFromQt(QRectF(qt, QSizeF(0, 0))))
        return point->topLeft();
    return qt;
}

bool PromptWidgetController::pointerInsidePanel() const {
    return GlyphPlacement::contains(panel_->frame(), mouseLocation());
}

std::optional<GlyphPlacement::CardPlacement>
PromptWidgetController::anchoredCardPlacement(const FocusedPromptField& field, const QRectF& visible) const {
    return GlyphPlacement::anchoredCardPlacement(field, visible, currentCardHeight_);
}

void PromptWidgetController::reposition() {
    if (!currentField_)
        return;
    const QRectF visible = visibleFrame();
    std::optional<QSizeF> expected;
    switch (state_) {
    case State::glyph:
        expected = glyphSize;
        break;
    case State::card:
        if (cardAnchoredToGlyph_) {
            const auto placement = anchoredCardPlacement(*currentField_, visible);
            if (!placement) {
                installCard();
                return;
            }
            panel_->setHasShadow(true);
            moveAnchoredMark(placement->glyphInset);
            panel_->setFrame(placement->frame);
            return;
        }
        expected = QSizeF(GlyphPlacement::anchoredCardWidth, currentCardHeight_);
        break;
    case State::hidden:
        break;
    }
    if (expected && panel_->frame().size() != *expected) {
        Logger::log(QStringLiteral("glyph: panel size drift ") + sizeText(panel_->frame().size()) +
                    QStringLiteral(" at state ") + toString(state_) + QStringLiteral(" — repairing to ") +
                    sizeText(*expected));
        panel_->setContentSize(*expected);
    }
    const bool standalone = state_ == State::glyph && currentField_->usesStandaloneGlyph;
    panel_->setHasShadow(!standalone);
    if (state_ == State::glyph && standalone != isStandaloneGlyph_ && glyphRoot_) {
        isStandaloneGlyph_ = standalone;
        styleGlyph(glyphRoot_);
    }
    QPointF origin = GlyphPlacement::glyphOrigin(*currentField_, visible, state_ == State::glyph);
    if (state_ != State::glyph)
        origin = GlyphPlacement::panelOrigin(QRectF(origin, glyphSize), panel_->frame().size(), visible);
    panel_->setFrameOrigin(origin);
}

// ---- The glyph view --------------------------------------------------------------------------------

void PromptWidgetController::makeGlyphView() {
    auto* root = new HintRootView;
    root->resize(glyphSize.toSize());
    QPointer<PromptWidgetController> self(this);
    root->onClick = [self] {
        if (self)
            self->handleGlyphClick();
    };
    root->onHoverChange = [self](bool inside) {
        if (self)
            self->onHoverChange(inside);
    };
    Layer* layer = Layer::ensure(root);
    layer->setCornerRadius(GlyphPlacement::glyphSize / 2);
    layer->setMasksToBounds(true);

    auto* mark = new GlyphMarkView(QuorrinBrand::menuBarIcon(), root);
    mark->setMarkSize(17);
    (new QVBoxLayout(root))->setContentsMargins(0, 0, 0, 0);
    root->layout()->addWidget(mark);
    glyphMark_ = mark;
    styleGlyph(root);

    const QString chord = mentorChord();
    if (lastScored_) {
        root->setToolTip(QStringLiteral("Your last prompt was scored — click for the read and ") + chord);
        root->setAccessibleName(QStringLiteral("Your last prompt's score and the ") + chord +
                                QStringLiteral(" rewrite"));
    } else {
        root->setToolTip(QStringLiteral("Strengthen this prompt (") + chord + u')');
        root->setAccessibleName(QStringLiteral("Strengthen this prompt"));
    }
    glyphRoot_ = root;
    if (lastScored_)
        showReadoutTint();
    panel_->setContentView(host(root, glyphSize));
}

void PromptWidgetController::styleGlyph(HintRootView* root) {
    if (!root)
        return;
    const BrandColor hoverBackground =
        isHovering_ ? QuorrinBrand::primarySoft() : BrandColor::fixed(QColor::fromRgbF(0, 0, 0, 0.01f));
    const BrandColor background = isStandaloneGlyph_ ? hoverBackground : QuorrinBrand::surface();
    // A border colour with no width: no line is drawn.
    setAdaptiveColors(root, background, QuorrinBrand::gray200());
    if (!lastScored_ && glyphMark_) {
        if (!isStandaloneGlyph_)
            glyphMark_->setTint(QuorrinBrand::primary());
        else
            glyphMark_->setTint(isHovering_ ? QuorrinBrand::dark() : QuorrinBrand::gray500());
    }
}

// ---- The improve action, the wall and the next-draft nudge -----------------------------------------

void PromptWidgetController::invoke(const QString& source) {
    Logger::log(QStringLiteral("rewrite hint: invoked (") + source + u')');
    track(QStringLiteral("rewrite_hint_invoked"), {{QStringLiteral("source"), source}});
    if (onImprovePrompt)
        onImprovePrompt();
}

void PromptWidgetController::openWall() {
    Logger::log(QStringLiteral("glyph: open wall from card"));
    Funnel::glyphWallOpened(lastScored_ ? std::optional(lastScored_->measure) : std::nullopt,
                            lastScored_ && lastScored_->isWin, QStringLiteral("unified_card"));
    if (onOpenWall)
        onOpenWall();
}

void PromptWidgetController::nudgeCloseTapped() {
    dismissNudge();
}

void PromptWidgetController::attemptNudge() {
    const QDateTime now = env_.clock->now();
    const double nowSeconds = secondsSince1970(now);
    const QString today = Analyzer::todayISODate(now, QTimeZone::systemTimeZone());
    const std::optional<QString> lens =
        NextDraftNudge::lensToShow(userHidden(), nowSeconds, today, *env_.defaults);
    if (!lens || !currentField_ || state_ == State::hidden)
        return;
    if (!GlyphIntroState::introduced(*lens, *env_.defaults)) {
        Logger::log(QStringLiteral("glyph: next-draft nudge held (") + *lens +
                    QStringLiteral(" not introduced yet)"));
        return;
    }
    NextDraftNudge::markShown(*lens, nowSeconds, today, *env_.defaults);
    nudgeLens_ = lens;
    Logger::log(QStringLiteral("glyph: next-draft nudge shown (") + *lens + u')');
    track(QStringLiteral("next_draft_nudge_shown"), {{QStringLiteral("lens"), *lens}});
    if (state_ != State::card) {
        transition(State::card);
    } else {
        installCard();
        startCardAutoCollapse(autoCollapseDelay());
    }
}

void PromptWidgetController::dismissNudge() {
    Logger::log(QStringLiteral("glyph: next-draft nudge dismissed for a week"));
    env_.defaults->set(QStringLiteral("nextDraftNudge.dismissedUntil"),
                       secondsSince1970(env_.clock->now()) + nudgeDismissalSeconds);
    nudgeLens_.reset();
    transition(State::glyph);
}
