#pragma once

#include "GlyphMarkView.h"
#include "GlyphScoreCards.h"
#include "HintRootView.h"

#include "ui/design/BrandColor.h"

#include "capture/GlyphPlacement.h"
#include "capture/PromptFieldGeometry.h"

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/input/GlobalInputMonitor.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Analytics;
class BrandButton;
class Config;
class GlyphCardView;
class Database;
class GlyphPanel;
class ScoreMomentOverlays;
class QWidget;
class ScreenGeometry;
class UserDefaults;
class Windowing;
struct ScreenInfo;

// The prompt widget: a small glyph that floats beside the composer of the AI app that has the
// keyboard, follows it, opens a card on hover or click, and hides while the user drags elsewhere.
// One controller behind all of it, made by the shell when the capture runtime starts. Main thread;
// timers run on the injected clock, and every timer, observer and monitor holds the controller
// weakly, doing nothing once it is gone.
class PromptWidgetController : public QObject {
    Q_OBJECT
public:
    enum class State { hidden, glyph, card };
    static QString toString(State state); // "hidden", "glyph", "card"

    // The held readout of the last scored prompt.
    struct Readout {
        QString measure;
        std::optional<QString> rationale;
        std::optional<QString> reason; // "first_ever" or "stretch"
        bool isWin = false;
        bool operator==(const Readout&) const = default;
    };

    // An empty member takes the default named beside it.
    struct Environment {
        std::shared_ptr<Clock> clock;                  // Clock::system()
        UserDefaults* defaults = nullptr;              // UserDefaults::standard()
        Analytics* analytics = nullptr;                // Analytics::shared()
        GlobalInputMonitor* inputMonitor = nullptr;    // GlobalInputMonitor::shared()
        std::shared_ptr<ScreenGeometry> screens;       // ScreenGeometry::current()
        std::shared_ptr<Windowing> windowing;          // Windowing::current()
        const Config* config = nullptr;                // Config::shared(): the mentor's chord
        std::function<QPointF()> mouseLocation;        // QCursor::pos() in screen coordinates
        Database* database = nullptr;                  // Database::shared(): the scored prompt's scores
        std::shared_ptr<ScoreMomentOverlays> overlays; // ScoreMomentOverlays::desktop()
    };

    // What a scored prompt's moment plays and queues.
    struct ScoreMoment {
        std::optional<double> strength; // the led measure's score / 5; absent without scores
        QMap<QString, int> scores;
        bool firstReading = false;
        bool exceptional = false; // more than two of the four measures above 2
        bool introduceMeasure = false;
    };

    static constexpr double hideDelay = 0.25; // seconds without a composer
    static constexpr double hoverIntentDelay = 0.35;
    static constexpr double dragResumeDelay = 0.15;
    static constexpr double fadeDuration = 0.12;
    static constexpr double readoutLifetime = 25;
    static constexpr double breatheHalfPeriod = 1.1; // the win's mark: opacity 1 -> 0.55 -> 1
    static constexpr double breatheLowOpacity = 0.55;
    static constexpr double breatheInterval = 0.016;
    static constexpr double defaultCardHeight = 232;
    static constexpr double nudgeDismissalSeconds = 604800;
    static inline const QString userHiddenKey = QStringLiteral("rewriteHint.userHidden");
    static inline const QString preferenceChangedNotification =
        QStringLiteral("rewriteHintPreferenceChanged");

    // The production collaborators.
    PromptWidgetController();
    explicit PromptWidgetController(Environment environment, QObject* parent = nullptr);
    ~PromptWidgetController() override;
    PromptWidgetController(const PromptWidgetController&) = delete;
    PromptWidgetController& operator=(const PromptWidgetController&) = delete;

    // Capture's composer (absent: it went away).
    void update(const std::optional<FocusedPromptField>& focusedField);
    // A draft began in that app.
    void draftStarted(const QString& bundleID);
    // Hides at once and resets the transient state (the readout and a queued card stay).
    void hideNow();
    // The cards' improve action ("unified_card", "next_draft_nudge").
    void invoke(const QString& source);
    // The readout card's way to the popover.
    void openWall();
    void nudgeCloseTapped();
    void closeTapped();

    // Set by the shell.
    std::function<void()> onImprovePrompt;
    std::function<void()> onOpenWall;
    std::function<void()> onFrameRefreshRequested;
    bool nudgeDeferred() const { return nudgeDeferred_; }
    void setNudgeDeferred(bool deferred) { nudgeDeferred_ = deferred; }

    // A plain container of `size` holding `view` pinned to its four edges: all panel content goes in
    // through it.
    static QWidget* host(QWidget* view, const QSizeF& size);

    // The readout texts.
    static QString winHeadline(const QString& measure, const std::optional<QString>& reason,
                               QRandomGenerator& random = *QRandomGenerator::global());
    // A random element of `list`, never the one picked last for `key` (remembered for the process).
    static QString pickVaried(const QStringList& list, const QString& key,
                              QRandomGenerator& random = *QRandomGenerator::global());
    static QString winTitle(const QString& measure);
    static std::optional<QString> readoutDetail(const Readout& readout,
                                                QRandomGenerator& random = *QRandomGenerator::global());
    static QString readoutAccessibilityLabel(const QString& measure, const std::optional<QString>& detail);
    static const QStringList& firstEverHeadlines();
    static const QStringList& fallbackHeadlines();
    static const QMap<QString, QStringList>& winHeadlines();
    static const QMap<QString, int>& lastHeadlineIndex();

    // The anchored card for this field at the current card height.
    std::optional<GlyphPlacement::CardPlacement> anchoredCardPlacement(const FocusedPromptField& field,
                                                                       const QRectF& visible) const;

    // Read-outs.
    State state() const { return state_; }
    GlyphPanel& panel() const { return *panel_; }
    const std::optional<FocusedPromptField>& currentField() const { return currentField_; }
    bool isHovering() const { return isHovering_; }
    bool isStandaloneGlyph() const { return isStandaloneGlyph_; }
    bool suppressHoverUntilExit() const { return suppressHoverUntilExit_; }
    bool loggedExpandForSession() const { return loggedExpandForSession_; }
    const std::optional<QString>& nudgeLens() const { return nudgeLens_; }
    const std::optional<Readout>& lastScored() const { return lastScored_; }
    const GlyphScoreCards& scoreCards() const { return scoreCards_; }
    const GlyphDragTracker& dragTracker() const { return dragTracker_; }
    double currentCardHeight() const { return currentCardHeight_; }
    bool cardAnchoredToGlyph() const { return cardAnchoredToGlyph_; }
    HintRootView* glyphRoot() const { return glyphRoot_; }
    GlyphMarkView* glyphMark() const { return glyphMark_; }
    bool hasMouseMonitor() const { return dragMonitor_.has_value(); }
    bool isBreathing() const { return breatheTimer_.has_value(); }
    bool readoutViewed() const { return readoutViewed_; }
    // The mentor's chord as this desktop writes it ("Ctrl+Shift+M"), and its key-cap form ("Ctrl⇧M").
    QString mentorChord() const;
    QString mentorChordChip() const;

    // The cards, built fresh each time one is installed (PromptWidgetCards.cpp). Every callback
    // holds the controller weakly; a card replaced from its own button goes by deleteLater.
    struct CardShell {
        GlyphCardView* root = nullptr;
        BrandButton* close = nullptr;
    };
    CardShell makeCardShell(void (PromptWidgetController::*closeAction)(), const QString& closeLabel,
                            const QString& closeTip);
    GlyphCardView* makeIntroCard(const QString& measure, bool firstReading);
    GlyphCardView* makeExceptionalCard(const QMap<QString, int>& scores);
    GlyphCardView* makeNudgeCard(const QString& lens);
    GlyphCardView* makeUnifiedCard(const std::optional<Readout>& score, bool showsHeaderGlyph);
    // The card for the current situation: a shown score card, else the nudge, else the readout.
    GlyphCardView* makeCardView();
    static constexpr double cardWidth = 200;
    static constexpr double maximumCardHeight = 400;
    static constexpr double minimumCardHeight = 150;
    // A card's height from its fitting height: whole points, at least 150 (0 for the exceptional
    // card), at most 400.
    static double fittedCardHeight(double fitting, bool exceptional);

private:
    // Following the composer, showing, placing (PromptWidgetController.cpp).
    bool userHidden() const;
    void applyPreferenceChange();
    void scheduleHide();
    void transition(State to);
    void showPanelIfNeeded();
    void reposition();
    const ScreenInfo* screenForField(const std::vector<ScreenInfo>& screens) const;
    QRectF visibleFrame() const;
    QPointF mouseLocation() const;
    bool pointerInsidePanel() const;
    void makeGlyphView();
    void styleGlyph(HintRootView* root);
    void attemptNudge();
    void dismissNudge();
    void track(const QString& event, const QVariantMap& properties);
    using TimerSlot = std::optional<Clock::Token> PromptWidgetController::*;
    void cancel(std::optional<Clock::Token>& timer);
    // Arms the one-shot timer kept in `slot` (replacing it); it forgets itself when it fires.
    void arm(TimerSlot slot, double seconds, void (PromptWidgetController::*then)());

    // The pointer: hover, clicks, drags elsewhere (PromptWidgetPointer.cpp).
    void onHoverChange(bool inside);
    void expandFromHoverIntent();
    void handleGlyphClick();
    void handleGlobalMouse(const GlobalInputMonitor::Event& event);
    void resumeAfterDrag();
    void finishDragResume();

    // The score moment and the cards (PromptWidgetScoreMoment.cpp).
    void stopScoreMoment();
    void handlePromptScored(const Notification& notification);
    void pulse(const QString& measure, bool isWin, const std::optional<QString>& rationale,
               const std::optional<QString>& reason, std::optional<qint64> promptId, bool verifiedSubmission,
               const std::optional<QMap<QString, int>>& debugScores, bool promptFirstReading);
    void runScoreMoment(const ScoreMoment& moment, const QString& measure, const BrandColor& color,
                        bool verifiedSubmission);
    QPointF markCenterOnScreen() const;
    void stopWinBreathing();
    void breatheStep();
    void armReadoutDecay();
    void clearReadout();
    bool showPendingCards();
    void openCard(const QString& trigger);
    void installCard();
    void startCardAutoCollapse(double seconds);
    double autoCollapseDelay() const;
    void collapseCard();
    void showReadoutTint();
    void showStaticRing(const BrandColor& color);
    void startWinBreathing(const BrandColor& color);
    // The card above a standalone glyph's own mark, `bottomInset` above the container's bottom.
    QWidget* cardWithGlyph(QWidget* card, double bottomInset);
    void moveAnchoredMark(double glyphInset);

    Environment env_;

    // In the order of the widget's field table.
    bool isStandaloneGlyph_ = false;
    bool cardAnchoredToGlyph_ = false;
    QPointer<QWidget> anchoredGlyphBottom_; // the anchored card's mark, moved by reposition()
    State state_ = State::hidden;
    std::unique_ptr<GlyphPanel> panel_;
    std::optional<FocusedPromptField> currentField_;
    std::optional<Clock::Token> hideTimer_;
    bool isHovering_ = false;
    bool loggedExpandForSession_ = false;
    QPointer<HintRootView> glyphRoot_;
    QPointer<GlyphMarkView> glyphMark_;
    GlyphScoreCards scoreCards_;
    std::optional<Readout> lastScored_;
    std::optional<Clock::Token> readoutDecayTimer_;
    bool suppressHoverUntilExit_ = false;
    std::optional<Clock::Token> cardAutoCollapseTimer_;
    std::optional<Clock::Token> hoverIntentTimer_;
    bool readoutViewed_ = false;
    std::optional<QString> nudgeLens_;
    bool nudgeDeferred_ = false;
    double currentCardHeight_ = defaultCardHeight;
    GlyphDragTracker dragTracker_;
    std::optional<GlobalInputMonitor::Token> dragMonitor_;
    std::optional<Clock::Token> dragResumeTimer_;
    std::optional<NotificationCenter::Token> prefObserver_;
    std::optional<NotificationCenter::Token> scoredObserver_;
    std::optional<Clock::Token> breatheTimer_;
    QDateTime breatheStart_;
};
