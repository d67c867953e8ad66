#pragma once

#include "AXCaptureRules.h"
#include "CaptureDraftState.h"
#include "CapturePersistence.h"
#include "CapturePollCoordinator.h"
#include "NativeTranscriptWiring.h"
#include "PromptFieldPublisher.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/Clock.h"
#include "Platform/workspace/Workspace.h"
#include "core/AnalyticsConsent.h"
#include "transcript/CaptureConfirmedSend.h"
#include "transcript/CaptureHealthContext.h"
#include "transcript/CaptureHealthTelemetry.h"

#include <QDateTime>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/types.h>
#include <utility>

class CaptureWatchdog;
class Config;
class SerialQueue;
class UserDefaults;

// The capture engine of other apps' prompt fields. Five times a second it looks at the application
// in front; when that application is allowed it finds its composer, follows the draft typed there,
// detects and confirms each send and hands the sent text on. Created with `create`, started and
// stopped on the main thread; every poll, value change and draft step runs on its serial poll queue.
class AXCapture : public AXCaptureRules, public std::enable_shared_from_this<AXCapture> {
public:
    // A text for a diagnostic line: trimmed, white space runs joined, cut at 120 characters, quoted;
    // none when empty.
    static std::optional<QString> quoteDiagnosticString(const QString& text);

    // Where the prompt widget docks, the composer the mentor writes into, and the engine's own anchor.
    using FocusedPromptField = ::FocusedPromptField;
    using PromptFieldHandle = ::PromptFieldHandle;
    using PromptFieldAnchor = ::PromptFieldAnchor;

    // A confirmed send handed on for storing: the text, the app, the health context and token of
    // its detection, and whether the app's own transcript proved it. Called on the poll queue; it
    // must return at once (the storing runs elsewhere).
    using PersistHook = std::function<void(const QString& prompt, const QString& bundleID,
                                           const CaptureHealthContext& healthContext,
                                           std::optional<quint64> healthToken, bool verifiedSubmission)>;

    // What the engine reads and where it reports; an empty member takes the default (the current
    // accessibility service and workspace, the shared configuration, the standard preferences, the
    // system clock and its main-thread timers, the shared watchdog, the analytics consent and
    // facade, the updater's staged age).
    struct Environment {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        const Config* config = nullptr;
        UserDefaults* defaults = nullptr;
        std::shared_ptr<Clock> clock;
        CaptureWatchdog* watchdog = nullptr;
        std::function<bool(const QDateTime& now)> paused;
        std::function<AnalyticsConsent::Snapshot()> consent;
        std::function<void(const QString& event, const QVariantMap& properties, quint64 generation)> track;
        std::function<std::optional<qint64>(const QDateTime& now)> stagedAgeDays;
        std::chrono::milliseconds healthFlushInterval = CaptureHealthTelemetry::defaultFlushInterval;
        std::shared_ptr<ScreenGeometry> screens;
        // The default persist hook's collaborators (the engine's health telemetry counts its outcomes).
        CapturePersistence::Services persistence;
        GlobalInputMonitor* inputMonitor = nullptr; // the submit gestures of the desktop chat apps
    };

    static constexpr double pendingConfirmInterval = 0.8; // seconds
    static constexpr double heartbeatInterval = 60;       // seconds
    static constexpr int throttleEvery = 25;              // ticks
    static constexpr std::size_t draftScopeCapacity = 16;
    static constexpr double focusGraceDuration = 2.0; // seconds
    static constexpr int wakeRetryTicks = 150;
    static constexpr int hostWalkLimit = 40; // elements, the focused one included
    static constexpr int descendantDepthLimit = 9;
    static constexpr double recoveryMessagingTimeout = 0.05; // seconds
    static constexpr std::size_t versionCacheLimit = 31;
    static inline const QString pollQueueLabel = QStringLiteral("com.quorrin.velmorith.axcapture");
    static inline const QString trustChangedNotification = QStringLiteral("pondrelAXTrustChanged");

    static std::shared_ptr<AXCapture> create();
    static std::shared_ptr<AXCapture> create(Environment environment);
    ~AXCapture();
    AXCapture(const AXCapture&) = delete;
    AXCapture& operator=(const AXCapture&) = delete;

    // Main thread. `start` restarts a started engine; `stop` waits for the poll in progress and
    // forgets the observed composer; both are harmless when repeated.
    void start();
    void stop();

    // Where confirmed sends go: by default redaction, the store and instant scoring; none drops them.
    // Set before `start`.
    void setPersistHook(PersistHook hook);
    // Main thread, once, before `start`: the ChatGPT and Codex desktop apps' sends are decided by their
    // transcripts (the capture over a new accessibility reader, unless one is given).
    void configureNativeTranscriptCapture();
    void configureNativeTranscriptCapture(std::shared_ptr<NativeTranscriptTarget> capture);

    // Set by their owners on the main thread; called on the main thread.
    std::function<void(bool trusted)> onTrustChanged;
    std::function<void(const std::optional<FocusedPromptField>&)> onFocusedPromptFieldChanged;
    std::function<void(const QString& bundleID)> onDraftStarted;
    std::function<void(const QString& bundleID)> onDraftCleared;

    // The bound composer for the mentor, from any thread.
    std::optional<PromptFieldHandle> promptFieldHandle() const;
    // Recomputes the anchored composer's geometry on the poll queue; returns at once.
    void requestPromptFieldFrameRefresh();

    const QString& pollQueueName() const;

private:
    friend class AXCaptureTestAccess;

    explicit AXCapture(Environment environment);

    Accessibility& ax() const { return *environment_.accessibility; }
    const Config& config() const { return *environment_.config; }
    QDateTime now() const { return environment_.clock->now(); }
    CaptureWatchdog& watchdog() const { return *environment_.watchdog; }
    bool throttled() const { return tickCount % throttleEvery == 1; }
    bool isBrowser(const QString& bundleID) const;
    bool isPaused() const;
    std::optional<RunningApplication> foregroundApplication() const;

    // Lifecycle and the poll (main thread, then poll queue).
    void refreshForegroundAndSchedulePoll(quint64 generation);
    void tick();
    void clearObservedElement();
    void resetFocusedHealthState();
    void withdrawPromptField();
    void updateHealthContext(const RunningApplication& front, const QString& bundleID,
                             CaptureHealthContext::Site site);
    void count(CaptureHealthTelemetry::Counter counter);
    void healthSummary(QVariantMap properties, quint64 generation) const;
    CaptureDraftScopeStore<NativeComposerIdentity>& draftScopes();
    CaptureDraftState& activeState() { return draftScopes().activeState; }

    // Composer discovery.
    void focusedComposerStep(const RunningApplication& front, const QString& bundleID, const AXElement& app);
    std::optional<AXValue> copyAXValue(const AXElement& element, const QString& attribute);
    std::optional<QString> copyText(const AXElement& element, const QString& attribute);
    std::optional<AXElement> copyElement(const AXElement& element, const QString& attribute);
    void enableAXIfElectron(const AXElement& app, const QString& bundleID, pid_t pid);
    std::optional<AXElement> findEditableDescendant(const AXElement& element, int depth);
    void noteFocusedElementMiss(const QString& bundleID, pid_t pid);
    std::optional<QString> hostForFocusedElement(const AXElement& element);
    std::optional<QString> walkToHost(const AXElement& element);
    std::optional<QString> hostOfThisTick(const AXElement& element);
    void pollRetainedComposer(const QString& bundleID, pid_t pid);
    void logAXDiagnostics(const AXElement& element, const QString& bundleID, const QString& role,
                          const QString& subrole);

    // Binding, value observers and recovery.
    bool observeValueChanges(const AXElement& element, const QString& bundleID, pid_t pid,
                             const QString& signature);
    std::optional<NativeComposerIdentity> nativeComposerIdentity(const AXElement& element,
                                                                 const QString& bundleID, pid_t pid);
    void updateComposerAnchor(const std::optional<NativeComposerIdentity>& identity);
    void observeRetiringComposerBeforeRebind(const std::optional<NativeComposerIdentity>& identity,
                                             const QString& bundleID, pid_t pid);
    void observeVerifiedOriginalComposerClear(const QString& bundleID, pid_t pid);
    bool boundComposerStillInWindow(const QString& bundleID, pid_t pid);
    std::optional<AXElement> recoverVisibleComposer(const QString& bundleID, pid_t pid);
    void logRecovery(const QString& outcome, const QString& bundleID);
    void handleObservedValueChanged(const AXElement& element);
    void observerNotice(const AXElement& element, const QString& notification);
    QString diagnosticSummary(const AXElement& element);
    std::optional<QRectF> rawAXFrame(const AXElement& element, double timeout = 0);
    void noteObserverFailure(const QString& signature, const QString& line);

    // Drafts and sends.
    std::optional<QString> readTextValue(const AXElement& element, const QString& bundleID);
    void handleDraftValue(const QString& value, const QString& bundleID, const QString& source,
                          const std::optional<QString>& role);
    void announce(bool started, const QString& bundleID);
    void persistConfirmedSend(const CaptureConfirmedSend& send, const QString& reason,
                              bool verifiedSubmission);
    void persistOnBackground(const QString& prompt, const QString& bundleID,
                             const CaptureHealthContext& healthContext, std::optional<quint64> healthToken,
                             bool verifiedSubmission);

    // The prompt field the widget docks to (geometry comes with its own change).
    void anchorPromptField(const AXElement& element, const QString& bundleID, pid_t pid);
    void publishRetainedPromptField(const QString& bundleID, pid_t pid);
    void publishFocusedPromptField(const std::optional<FocusedPromptField>& field);

    Environment environment_;
    PersistHook persistHook_;

    // In the order of the engine's field table; everything below the telemetry is the poll
    // queue's unless marked.
    std::shared_ptr<CaptureHealthTelemetry> healthTelemetry;
    CaptureHealthContext healthContext;
    std::optional<CaptureHealthContext> healthFocusedContext;
    QString healthComposerSignature;
    std::map<pid_t, std::optional<QString>> healthVersionCache;
    std::unique_ptr<CaptureDraftScopeStore<NativeComposerIdentity>> draftScopes_;
    double pollInterval = 0.2;
    std::function<bool(const QString& draft, const QString& bundleID)> nativeTranscriptDraftHandler;
    std::function<void()> nativeTranscriptPoll;
    std::function<void()> nativeTranscriptReset;
    std::function<void(bool trusted)> nativeTranscriptTrustChanged; // main thread
    std::optional<Clock::Token> timer;                              // main thread
    std::shared_ptr<SerialQueue> pollQueue;
    QString lastSeenBundleID;
    QString lastHeartbeatBundleID;
    QString lastFocusedSignature;
    qint64 tickCount = 0;
    QDateTime lastPollHeartbeat; // invalid: the distant past
    CapturePollCoordinator<RunningApplication> foregroundState;
    std::optional<Workspace::Token> activationObserver; // main thread
    std::set<pid_t> axWokenPIDs;
    std::map<pid_t, std::int32_t> axWakeLoggedResult;
    QString loggedHostWalkCapSignature;
    std::optional<std::pair<pid_t, int>> focusedElementMissStreak;
    std::map<pid_t, std::shared_ptr<AXObserver>> axObservers;
    std::optional<AXElement> observedElement;
    QString observedElementSignature;
    std::optional<CaptureComposerAnchor> composerAnchor;
    std::optional<AXElement> composerParent;
    std::optional<AXElement> composerWindow;
    QString recoveryOutcome;
    CaptureFocusGrace focusGrace;
    // The anchor, the mentor's handle under its lock, and the last published field.
    std::shared_ptr<PromptFieldPublisher> promptField;
    bool lastTrusted = false;
    // The host found for an element in the current tick.
    struct HostMemo {
        qint64 tick = 0;
        AXElement element;
        std::optional<QString> host;
    };
    std::optional<HostMemo> hostMemo;
    // The transcript wiring's view of this engine (its submit monitor included).
    std::shared_ptr<NativeTranscriptEngine> nativeTranscript;
    // Observer failures already logged, by bundle identifier, error and step (logged once each).
    std::set<QString> loggedObserverFailures;
    // A composer whose value change waits on the poll queue: more notices of it before that read runs
    // are answered by the same read. Set on the main thread, cleared on the poll queue.
    std::mutex queuedValueChangeLock;
    std::optional<AXElement> queuedValueChange;
};
