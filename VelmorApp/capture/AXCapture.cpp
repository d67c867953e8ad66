#include "AXCapture.h"

#include "transcript/CapturePauseManager.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "core/UpdateIdleInstaller.h"
#include "transcript/CaptureWatchdog.h"

using Counter = CaptureHealthTelemetry::Counter;

std::shared_ptr<AXCapture> AXCapture::create() {
    return create(Environment{});
}

std::shared_ptr<AXCapture> AXCapture::create(Environment environment) {
    std::shared_ptr<AXCapture> engine(new AXCapture(std::move(environment)));
    std::weak_ptr<AXCapture> weak = engine;
    engine->promptField->onFocusedPromptFieldChanged = [weak](const std::optional<FocusedPromptField>& field) {
        if (auto self = weak.lock(); self && self->onFocusedPromptFieldChanged)
            self->onFocusedPromptFieldChanged(field);
    };
    return engine;
}

AXCapture::AXCapture(Environment environment) : environment_(std::move(environment)) {
    Environment& env = environment_;
    if (!env.accessibility)
        env.accessibility = Accessibility::current();
    if (!env.workspace)
        env.workspace = Workspace::current();
    if (!env.config)
        env.config = &Config::shared();
    if (!env.defaults)
        env.defaults = &UserDefaults::standard();
    if (!env.clock)
        env.clock = Clock::system();
    if (!env.watchdog)
        env.watchdog = &CaptureWatchdog::shared();
    if (!env.paused) {
        UserDefaults* defaults = env.defaults;
        env.paused = [defaults](const QDateTime& now) {
            if (defaults == &UserDefaults::standard())
                return CapturePauseManager::shared().isPaused(now);
            return CapturePauseManager(*defaults).isPaused(now);
        };
    }
    if (!env.consent)
        env.consent = [] { return AnalyticsConsent::snapshot(); };
    if (!env.track)
        env.track = [](const QString& event, const QVariantMap& properties, quint64 generation) {
            Analytics::shared().track(event, properties, std::nullopt, generation);
        };
    if (!env.stagedAgeDays) {
        UserDefaults* defaults = env.defaults;
        env.stagedAgeDays = [defaults](const QDateTime& now) {
            return UpdateIdleInstaller::stagedAgeDays(now, *defaults);
        };
    }

    // The telemetry outlives nothing of the engine but what its closures copy.
    auto consent = env.consent;
    auto clock = env.clock;
    auto stagedAgeDays = env.stagedAgeDays;
    auto track = env.track;
    healthTelemetry = std::make_shared<CaptureHealthTelemetry>(
        [consent] {
            const AnalyticsConsent::Snapshot snapshot = consent();
            return CaptureHealthTelemetry::ConsentState{snapshot.granted, snapshot.generation};
        },
        [clock] { return clock->now(); },
        [consent, clock, stagedAgeDays, track](const QVariantMap& summary, quint64 generation) {
            QVariantMap properties = summary;
            if (const auto days = stagedAgeDays(clock->now()))
                properties.insert(QStringLiteral("update_staged_age_days"), qint64(*days));
            const AnalyticsConsent::Snapshot snapshot = consent();
            if (snapshot.granted && snapshot.generation == generation)
                track(QStringLiteral("capture_health_summary"), properties, generation);
        },
        env.healthFlushInterval);
    focusGrace.duration = focusGraceDuration;
    pollQueue = std::make_shared<SerialQueue>(pollQueueLabel);

    if (!env.screens)
        env.screens = ScreenGeometry::current();
    // The publisher runs on the poll queue only, inside this engine's own calls.
    PromptFieldPublisher::Hooks hooks;
    hooks.foreground = [this] { return foregroundApplication(); };
    hooks.isBrowser = [this](const QString& bundleID) { return isBrowser(bundleID); };
    hooks.hostForFocusedElement = [this](const AXElement& element) { return hostOfThisTick(element); };
    hooks.hostMatchesAllowlist = [this](const QString& host) {
        return hostMatchesAllowlist(host, config().hostAllowlist());
    };
    hooks.isPaused = [this] { return isPaused(); };
    promptField = std::make_shared<PromptFieldPublisher>(
        env.accessibility, env.screens, std::move(hooks),
        [this](const AXElement& element, const QString& attribute) { return copyAXValue(element, attribute); });

    CapturePersistence::Services persistence = env.persistence;
    if (!persistence.config)
        persistence.config = env.config;
    if (!persistence.health)
        persistence.health = healthTelemetry;
    auto persist = std::make_shared<CapturePersistence>(std::move(persistence));
    persistHook_ = [persist](const QString& prompt, const QString& bundleID, const CaptureHealthContext& context,
                             std::optional<quint64> token, bool verifiedSubmission) {
        persist->persistOnBackground(prompt, bundleID, context, token, verifiedSubmission);
    };
}

AXCapture::~AXCapture() {
    if (isMainThread()) {
        if (timer)
            environment_.clock->cancel(*timer);
        if (activationObserver)
            environment_.workspace->removeObserver(*activationObserver);
    }
    // The last reference may go inside a poll; the queue cannot join its own thread, so the main
    // thread lets it go once that poll has returned.
    if (pollQueue && pollQueue->isCurrent())
        runOnMain([queue = std::move(pollQueue)] {});
}

void AXCapture::setPersistHook(PersistHook hook) {
    pollQueue->sync([&] { persistHook_ = std::move(hook); });
}

const QString& AXCapture::pollQueueName() const {
    return pollQueue->label();
}

bool AXCapture::isBrowser(const QString& bundleID) const {
    // A Chromium-family browser is a browser even when only the allowlist file added it: without the
    // host gate every page it shows would be read.
    return config().browserBundles().contains(bundleID) ||
           Config::defaultChromiumBrowserBundles().contains(bundleID);
}

bool AXCapture::isPaused() const {
    return environment_.paused(now());
}

std::optional<RunningApplication> AXCapture::foregroundApplication() const {
    return foregroundState.runningApplication();
}

// Lifecycle.

void AXCapture::start() {
    stop();
    healthTelemetry->start();
    const quint64 generation = foregroundState.start(environment_.workspace->frontmostApplication());
    std::weak_ptr<AXCapture> weak = weak_from_this();
    activationObserver =
        environment_.workspace->addObserver(Workspace::Notice::didActivateApplication,
                                            [weak, generation](const std::optional<RunningApplication>&) {
                                                if (auto self = weak.lock())
                                                    self->refreshForegroundAndSchedulePoll(generation);
                                            });
    timer = environment_.clock->scheduleRepeating(pollInterval, pollInterval, [weak, generation] {
        if (auto self = weak.lock())
            self->refreshForegroundAndSchedulePoll(generation);
    });
    if (nativeTranscriptTrustChanged)
        nativeTranscriptTrustChanged(ax().isProcessTrusted());
    refreshForegroundAndSchedulePoll(generation);
}

void AXCapture::stop() {
    if (nativeTranscriptTrustChanged)
        nativeTranscriptTrustChanged(false);
    foregroundState.stop();
    if (timer) {
        environment_.clock->cancel(*timer);
        timer.reset();
    }
    if (activationObserver) {
        environment_.workspace->removeObserver(*activationObserver);
        activationObserver.reset();
    }
    // A poll in progress finishes first; one queued before the stop runs and finds itself stale.
    pollQueue->sync([this] {
        if (nativeTranscriptReset)
            nativeTranscriptReset();
        clearObservedElement();
        axObservers.clear(); // their registrations end with them
        resetFocusedHealthState();
        focusedElementMissStreak.reset();
    });
    healthTelemetry->stop();
}

void AXCapture::refreshForegroundAndSchedulePoll(quint64 generation) {
    if (!foregroundState.isCurrent(generation))
        return;
    auto front = environment_.workspace->frontmostApplication();
    if (!foregroundState.updateForeground(std::move(front), generation))
        return;
    std::weak_ptr<AXCapture> weak = weak_from_this();
    pollQueue->async([weak, generation] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->foregroundState.isCurrent(generation))
            self->tick();
        self->foregroundState.finishPoll(generation);
    });
}

// One poll.

void AXCapture::tick() {
    ++tickCount;
    const QDateTime start = now();
    if (!lastPollHeartbeat.isValid() ||
        lastPollHeartbeat.msecsTo(start) >= qint64(heartbeatInterval * 1000)) {
        lastPollHeartbeat = start;
        const auto state = foregroundState.snapshot();
        Logger::log(
            QStringLiteral("capture poll heartbeat: tick=%1 foreground_known=%2 source=main_run_loop")
                .arg(tickCount)
                .arg(state.running && state.application ? QStringLiteral("true") : QStringLiteral("false")));
    }

    [&] {
        if (isPaused()) {
            focusedElementMissStreak.reset();
            if (nativeTranscriptReset)
                nativeTranscriptReset();
            resetFocusedHealthState();
            // Sends detected before the pause are stored now, with their own moment; nothing can
            // cancel them while paused. A draft left in the field is forgotten, so clearing it
            // while paused never reads as a send afterwards.
            for (const CaptureConfirmedSend& send : draftScopes().confirmExpired(now(), 0))
                persistConfirmedSend(send, QStringLiteral("timeout"), false);
            activeState().lastSeenValue.clear();
            if (throttled())
                Logger::log(QStringLiteral("capture paused; skipping tick %1").arg(tickCount));
            return;
        }

        for (const CaptureConfirmedSend& send : draftScopes().confirmExpired(now(), pendingConfirmInterval))
            persistConfirmedSend(send, QStringLiteral("timeout"), false);

        const bool trusted = ax().isProcessTrusted();
        if (trusted != lastTrusted) {
            lastTrusted = trusted;
            Logger::log(QStringLiteral("AX trust changed -> ") +
                        (trusted ? QStringLiteral("true") : QStringLiteral("false")));
            environment_.defaults->set(QStringLiteral("ax.lastTrustChangeAt"), now());
            environment_.defaults->set(QStringLiteral("ax.lastTrustState"), trusted);
            std::weak_ptr<AXCapture> weak = weak_from_this();
            runOnMain([weak, trusted] {
                if (auto self = weak.lock()) {
                    if (self->nativeTranscriptTrustChanged)
                        self->nativeTranscriptTrustChanged(trusted);
                    if (self->onTrustChanged)
                        self->onTrustChanged(trusted);
                }
                NotificationCenter::shared().post(trustChangedNotification,
                                                  QVariantMap{{QStringLiteral("trusted"), trusted}});
            });
        }
        if (!trusted) {
            focusedElementMissStreak.reset();
            if (nativeTranscriptReset)
                nativeTranscriptReset();
            resetFocusedHealthState();
            withdrawPromptField();
            if (throttled())
                Logger::log(QStringLiteral("AX not trusted yet; skipping capture (tick %1)").arg(tickCount));
            return;
        }

        const auto front = foregroundApplication();
        if (!front || !front->bundleIdentifier) {
            focusedElementMissStreak.reset();
            resetFocusedHealthState();
            // A minimised or closed window leaves no application in front here (X11 window managers
            // activate nothing in its place), so the glyph must not stay over where it was.
            withdrawPromptField();
            return;
        }
        const QString bundleID = *front->bundleIdentifier;
        const bool allowed = config().allowlist().contains(bundleID);
        if (bundleID != lastHeartbeatBundleID) {
            Logger::log(QStringLiteral("frontmost: ") + bundleID + QStringLiteral(" (allowlisted: ") +
                        (allowed ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")"));
            lastHeartbeatBundleID = bundleID;
        }
        if (bundleID != lastSeenBundleID) {
            draftScopes().select(std::nullopt);
            activeState().lastSeenValue.clear();
            clearObservedElement();
            lastSeenBundleID = bundleID;
        }

        if (!allowed) {
            focusedElementMissStreak.reset();
            resetFocusedHealthState();
            withdrawPromptField();
            return;
        }
        updateHealthContext(*front, bundleID, CaptureHealthContext::Site::unknown);
        if (!isBrowser(bundleID))
            watchdog().noteClientObserved(now());
        const AXElement app = ax().application(front->processIdentifier);
        enableAXIfElectron(app, bundleID, front->processIdentifier);
        focusedComposerStep(*front, bundleID, app);
    }();

    if (nativeTranscriptPoll)
        nativeTranscriptPoll();
}

// Shared clean-ups.

void AXCapture::resetFocusedHealthState() {
    if (healthFocusedContext)
        healthTelemetry->focusLost(*healthFocusedContext);
    healthFocusedContext.reset();
    healthComposerSignature.clear();
}

void AXCapture::withdrawPromptField() {
    promptField->clearPromptFieldAnchor();
}

void AXCapture::clearObservedElement() {
    focusGrace.bundleID.reset();
    focusGrace.pid.reset();
    focusGrace.deadline.reset();
    composerAnchor.reset();
    composerParent.reset();
    composerWindow.reset();
    recoveryOutcome.clear();
    activeState().sawEmptyDraft = false;
    if (observedElement) {
        for (auto& [pid, observer] : axObservers)
            observer->removeNotification(*observedElement, QStringLiteral("AXValueChanged"));
        observedElement.reset();
    }
    observedElementSignature.clear();
}

CaptureDraftScopeStore<AXCapture::NativeComposerIdentity>& AXCapture::draftScopes() {
    if (!draftScopes_)
        draftScopes_ = std::make_unique<CaptureDraftScopeStore<NativeComposerIdentity>>(
            int(draftScopeCapacity), &sameLogicalComposer);
    return *draftScopes_;
}

// Health.

void AXCapture::count(Counter counter) {
    healthTelemetry->increment(counter, healthContext);
}

void AXCapture::updateHealthContext(const RunningApplication& front, const QString& bundleID,
                                    CaptureHealthContext::Site site) {
    const pid_t pid = front.processIdentifier;
    auto cached = healthVersionCache.find(pid);
    if (cached == healthVersionCache.end()) {
        if (healthVersionCache.size() > versionCacheLimit)
            healthVersionCache.clear();
        // Linux applications carry no bundle version; each process is asked once all the same.
        cached =
            healthVersionCache.emplace(pid, CaptureHealthContext::safeVersion(front.bundleVersion())).first;
    }
    healthContext = CaptureHealthContext(CaptureHealthContext::knownClient(bundleID), site, cached->second);
    count(Counter::clientObserved);
}

// The prompt-field handle.

std::optional<AXCapture::PromptFieldHandle> AXCapture::promptFieldHandle() const {
    return promptField->promptFieldHandle();
}
