// The score moment, the readout and the score-card queue: what a scored prompt does to the glyph,
// how long its readout is held, and when its card opens and closes.
#include "PromptWidgetController.h"

#include "GlyphIntroState.h"
#include "GlyphMarkView.h"
#include "GlyphPanel.h"
#include "ScoreMomentOverlays.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "core/Logger.h"
#include "core/Rubric.h"
#include "store/Database.h"
#include "telemetry/Funnel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

// The system's ease-in-ease-out curve, the cubic Bézier (0.42, 0) (0.58, 1), at progress x.
double easeInEaseOut(double x) {
    x = std::clamp(x, 0.0, 1.0);
    const auto coord = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    if (x <= 0 || x >= 1)
        return x <= 0 ? 0 : 1;
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) { // x(t) is monotonic: bisect
        t = (lo + hi) / 2;
        (coord(t, 0.42, 0.58) < x ? lo : hi) = t;
    }
    return coord(t, 0, 1);
}

std::optional<QString> textOf(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

bool booleanOf(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<qint64> integerOf(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(value.toULongLong());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

void PromptWidgetController::stopScoreMoment() {
    if (env_.overlays)
        env_.overlays->stop();
    ++scoreCards_.generation;
    scoreCards_.isMorphing = false;
}

void PromptWidgetController::handlePromptScored(const Notification& notification) {
    const QVariantMap& info = notification.userInfo;
    const std::optional<QString> measure = textOf(info, QStringLiteral("measure"));
    if (!measure)
        return;
    pulse(*measure, booleanOf(info, QStringLiteral("isWin")), textOf(info, QStringLiteral("rationale")),
          textOf(info, QStringLiteral("winReason")), integerOf(info, QStringLiteral("promptId")),
          booleanOf(info, QStringLiteral("verifiedSubmission")), std::nullopt, false);
}

void PromptWidgetController::pulse(const QString& measure, bool isWin,
                                   const std::optional<QString>& rationale,
                                   const std::optional<QString>& reason, std::optional<qint64> promptId,
                                   bool verifiedSubmission,
                                   const std::optional<QMap<QString, int>>& debugScores,
                                   bool promptFirstReading) {
    stopScoreMoment();
    ++scoreCards_.generation;
    scoreCards_.shown.reset();
    scoreCards_.pending.reset();

    const BrandColor& color = QuorrinBrand::measureColor(measure);
    const bool visible = currentField_.has_value() && !userHidden();

    // A closed store answers no scores and not-the-only-one.
    QMap<QString, int> scores;
    if (debugScores)
        scores = *debugScores;
    else if (promptId)
        scores = env_.database->promptScores(*promptId).value_or(QMap<QString, int>());
    const bool onlyScored = verifiedSubmission && promptId && env_.database->isOnlyScoredPrompt(*promptId);

    std::vector<int> values;
    int strongCount = 0;
    for (const QString& key : Rubric::dimensions()) {
        const auto it = scores.constFind(key);
        if (it == scores.constEnd())
            continue;
        values.push_back(*it);
        if (*it > 2)
            ++strongCount;
    }
    std::optional<double> strength;
    if (!values.empty()) {
        const int r = scores.contains(measure) ? scores.value(measure)
                                               : *std::max_element(values.begin(), values.end());
        strength = std::clamp(r, 0, 5) / 5.0;
    }
    const bool firstReadingNow =
        promptFirstReading || GlyphIntroState::isFirstReading(verifiedSubmission, onlyScored, *env_.defaults);
    const bool isFirstEver = reason == QStringLiteral("first_ever");
    const bool introduced = GlyphIntroState::introduced(measure, *env_.defaults);

    lastScored_ = Readout{measure, rationale, reason, isWin};
    readoutViewed_ = false;
    armReadoutDecay();

    QVariantMap properties{{QStringLiteral("measure"), measure},
                           {QStringLiteral("is_win"), isWin},
                           {QStringLiteral("visible"), visible},
                           {QStringLiteral("new_lens"), isFirstEver},
                           {QStringLiteral("exceptional"), strongCount > 2}};
    if (reason)
        properties.insert(QStringLiteral("win_reason"), *reason);
    if (strength)
        properties.insert(QStringLiteral("strength"), *strength);
    track(QStringLiteral("glyph_score_pulsed"), properties);

    if (!visible)
        return;
    if (panel_->isOrderedIn() && pointerInsidePanel())
        suppressHoverUntilExit_ = true;
    nudgeLens_.reset();
    if (state_ != State::glyph)
        transition(State::glyph);
    if (isWin)
        startWinBreathing(color);
    else
        showStaticRing(color);

    runScoreMoment(ScoreMoment{strength, scores, firstReadingNow, strongCount > 2, !introduced}, measure,
                   color, verifiedSubmission);
}

void PromptWidgetController::runScoreMoment(const ScoreMoment& moment, const QString& measure,
                                            const BrandColor& color, bool verifiedSubmission) {
    const bool reduced = Appearance::shared()->reduceMotion();

    std::optional<GlyphScoreCards::Card> card;
    if (moment.introduceMeasure || moment.firstReading)
        card = GlyphScoreCards::Intro{measure, moment.firstReading};
    else if (moment.exceptional)
        card = GlyphScoreCards::Exceptional{moment.scores};
    ++scoreCards_.generation;
    scoreCards_.shown.reset();
    scoreCards_.pending = card;

    std::optional<GlyphMorph::Celebration> celebration;
    if (verifiedSubmission) {
        if (moment.firstReading)
            celebration = GlyphMorph::Celebration::first;
        else if (moment.exceptional)
            celebration = GlyphMorph::Celebration::exceptional;
        else if (moment.introduceMeasure)
            celebration = GlyphMorph::Celebration::newLens;
    }
    if (celebration) {
        const std::vector<ScreenInfo> screens = env_.screens->screens();
        if (const ScreenInfo* screen = screenForField(screens))
            env_.overlays->showShower(*screen, *celebration, color, reduced);
    }

    if (state_ == State::glyph && panel_->isOrderedIn()) {
        ++scoreCards_.generation;
        scoreCards_.isMorphing = true;
        const quint64 started = scoreCards_.generation;
        ScoreMomentOverlays::Burst burst;
        burst.markCenter = markCenterOnScreen();
        burst.markPt = 17;
        burst.cover = 102;
        burst.color = color;
        burst.dimension = measure;
        burst.strength = moment.strength;
        burst.reduced = reduced;
        QPointer<PromptWidgetController> self(this);
        env_.overlays->lightUp(burst, [self, started] {
            if (!self || !self->scoreCards_.isMorphing || self->scoreCards_.generation != started)
                return;
            self->scoreCards_.isMorphing = false;
            self->showPendingCards();
        });
        return;
    }
    showPendingCards();
}

QPointF PromptWidgetController::markCenterOnScreen() const {
    if (glyphMark_ && glyphMark_->window() == panel_.get()) {
        const QPointF global = glyphMark_->mapToGlobal(glyphMark_->markRect().center());
        if (const auto point = env_.screens->screenRectFromQt(QRectF(global, QSizeF(0, 0))))
            return point->topLeft();
    }
    return panel_->frame().center();
}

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
        stopWinBreathing();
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
    if (userHidden() || !currentField_ || state_ == State::hidden)
        return false;
    const double now = double(env_.clock->now().toMSecsSinceEpoch()) / 1000.0;
    const std::optional<GlyphScoreCards::Card> card = scoreCards_.present(*env_.defaults, now);
    if (!card)
        return false;
    if (const auto* intro = std::get_if<GlyphScoreCards::Intro>(&*card)) {
        Logger::log(QStringLiteral("glyph: measure intro shown (") + intro->measure +
                    (intro->firstReading ? QStringLiteral(", first reading)") : QStringLiteral(")")));
        track(QStringLiteral("measure_intro_shown"),
              {{QStringLiteral("measure"), intro->measure},
               {QStringLiteral("first_reading"), intro->firstReading}});
    } else {
        Logger::log(QStringLiteral("glyph: exceptional card shown"));
        track(QStringLiteral("shower_card_shown"),
              {{QStringLiteral("reason"), QStringLiteral("exceptional")}});
    }
    if (state_ == State::card) {
        installCard();
        startCardAutoCollapse(autoCollapseDelay());
    } else {
        transition(State::card);
    }
    return true;
}

void PromptWidgetController::openCard(const QString& trigger) {
    stopScoreMoment();
    if (showPendingCards())
        return;
    transition(State::card);
    Funnel::glyphCardOpened(lastScored_.has_value(), trigger);
    if (lastScored_) {
        readoutViewed_ = true;
        Funnel::glyphReadoutShown(lastScored_->measure, lastScored_->isWin, lastScored_->reason);
        return;
    }
    if (!loggedExpandForSession_) {
        loggedExpandForSession_ = true;
        track(QStringLiteral("rewrite_hint_expanded"), {{QStringLiteral("trigger"), trigger}});
    }
}

void PromptWidgetController::startCardAutoCollapse(double seconds) {
    cancel(cardAutoCollapseTimer_);
    QPointer<PromptWidgetController> self(this);
    cardAutoCollapseTimer_ = env_.clock->schedule(seconds, [self] {
        if (!self)
            return;
        self->cardAutoCollapseTimer_.reset();
        if (self->state_ != State::card)
            return;
        if (self->panel_->isOrderedIn() && self->pointerInsidePanel())
            self->startCardAutoCollapse(3); // the pointer rests on the card
        else
            self->collapseCard();
    });
}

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
    scoreCards_.shown.reset();
    if (readoutViewed_) {
        readoutViewed_ = false;
        clearReadout();
        if (state_ == State::card) // no readout was held after all
            transition(State::glyph);
        return;
    }
    transition(State::glyph);
}

void PromptWidgetController::closeTapped() {
    Logger::log(QStringLiteral("glyph: card closed by user"));
    suppressHoverUntilExit_ = panel_->isOrderedIn() && pointerInsidePanel();
    collapseCard();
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
    if (!glyphMark_)
        return;
    stopWinBreathing();
    glyphMark_->setTint(color);
}

void PromptWidgetController::startWinBreathing(const BrandColor& color) {
    if (!glyphMark_)
        return;
    glyphMark_->setTint(color);
    stopWinBreathing();
    breatheStart_ = env_.clock->now();
    arm(&PromptWidgetController::breatheTimer_, breatheInterval, &PromptWidgetController::breatheStep);
}

void PromptWidgetController::stopWinBreathing() {
    cancel(breatheTimer_);
    if (glyphMark_)
        glyphMark_->setOpacity(1);
}

// One 16 ms step of the breathing: down to 0.55 over 1.1 s, eased, and back, for as long as it runs.
void PromptWidgetController::breatheStep() {
    if (!glyphMark_)
        return;
    const double elapsed = double(breatheStart_.msecsTo(env_.clock->now())) / 1000.0;
    const double phase = std::fmod(std::max(elapsed, 0.0), 2 * breatheHalfPeriod);
    const double x = phase < breatheHalfPeriod ? phase / breatheHalfPeriod : 2 - phase / breatheHalfPeriod;
    glyphMark_->setOpacity(1 - (1 - breatheLowOpacity) * easeInEaseOut(x));
    arm(&PromptWidgetController::breatheTimer_, breatheInterval, &PromptWidgetController::breatheStep);
}
