#include "MentorCoordinator.h"

#include "Platform/foundation/CancellationError.h"
#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/Workspace.h"
#include "core/Redaction.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/DayKeys.h"
#include "core/Logger.h"
#include "core/NextDraftNudge.h"
#include "mentor/MentorScorer.h"
#include "capture/RewriteTracker.h"
#include "services/PondrelLlmClient.h"
#include "services/PondrelLlmError.h"
#include "store/Database.h"
#include "telemetry/Funnel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace {

constexpr qsizetype minimumDraftCharacters = 8;
const QString sessionStateRewrite = QStringLiteral("rewrite");

// What a rewrite request's worker hands back to the main thread.
struct RewriteOutcome {
    std::optional<RewritePrompts::RewriteResult> answer;
    std::exception_ptr error;
    bool cancelledFirst = false; // cancelled before the worker returned
};

void cancel(std::optional<CancellationToken>& task) {
    if (task)
        task->cancel();
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Where answers come back: the application object, which outlives every coordinator. Qt 6.4's
// then(context) asserts that its context is still alive when the worker finishes, and a coordinator
// may go (sign-out) while a request is out; each continuation checks its coordinator itself.
QObject* continuationContext() {
    return QCoreApplication::instance();
}

qint64 elapsedMilliseconds(const QElapsedTimer& timer) {
    // Truncated towards zero, as whole milliseconds are.
    return timer.nsecsElapsed() / 1'000'000;
}

} // namespace

MentorCoordinator::MentorCoordinator(Dependencies d, QObject* parent)
    : QObject(parent), config_(d.config ? *d.config : Config::shared()), hotkey_(d.hotKeys, &config_),
      panel_(std::move(d.panel)),
      writeback_(d.writeback ? std::move(d.writeback) : MentorWriteback::system()),
      workspace_(d.workspace ? std::move(d.workspace) : Workspace::current()),
      client_(d.client ? d.client : &PondrelLlmClient::shared()),
      store_(d.store ? d.store : &Database::shared()),
      tracker_(d.tracker ? d.tracker : &RewriteTracker::shared()),
      analytics_(d.analytics ? d.analytics : &Analytics::shared()),
      defaults_(d.defaults ? *d.defaults : UserDefaults::standard()),
      pool_(d.pool ? d.pool : QThreadPool::globalInstance()),
      now_(d.now ? std::move(d.now)
                 : std::function<double()>([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; })),
      announce_(d.announce ? std::move(d.announce)
                           : std::function<void(const QString&, AppAccessibility::Priority)>(
                                 &AppAccessibility::announce)) {
    Q_ASSERT(panel_);
    QPointer<MentorCoordinator> self(this);
    hotkey_.onHotkey = [self] {
        if (self)
            self->onHotkeyPressed(QStringLiteral("hotkey"));
    };
    panel_->onAccept = [self](const QString& text, const QString& measure, bool edited) {
        if (self)
            self->onAccepted(text, measure, edited);
    };
    panel_->onLensSwitch = [self](const QString& from, const QString& to) {
        if (self)
            self->onLensSwitched(from, to);
    };
    panel_->onDismiss = [self] {
        if (self)
            self->onDismissed();
    };
    // The settings page records a new chord without firing the mentor, then registers what it stored.
    recordingBeganToken_ = NotificationCenter::shared().addObserver(HotkeyManager::mentorHotkeyRecordingBegan,
                                                                    [self](const Notification&) {
                                                                        if (self)
                                                                            self->hotkey_.uninstall();
                                                                    });
    configDidChangeToken_ = NotificationCenter::shared().addObserver(
        HotkeyManager::mentorHotkeyConfigDidChange, [self](const Notification&) {
            if (self)
                self->hotkey_.install();
        });
}

MentorCoordinator::~MentorCoordinator() {
    NotificationCenter::shared().removeObserver(recordingBeganToken_);
    NotificationCenter::shared().removeObserver(configDidChangeToken_);
    cancelRequests();
    // The panel may still call back while it goes; nothing reaches this half-destroyed coordinator.
    panel_->onAccept = nullptr;
    panel_->onLensSwitch = nullptr;
    panel_->onDismiss = nullptr;
}

QString MentorCoordinator::tooShortText() const {
    const std::optional<Config::Hotkey> stored = config_.mentorHotkey();
    const QString shortcut =
        HotkeyManager::displayString(stored ? stored->keyCode : HotkeyManager::defaultKeyCode,
                                     stored ? stored->modifierFlags : HotkeyManager::defaultModifiers);
    return QStringLiteral("Type at least a sentence before pressing ") + shortcut +
           QStringLiteral(" \u2014 the mentor needs something to rewrite.");
}

void MentorCoordinator::onHotkeyPressed(const QString& trigger) {
    Q_ASSERT(isMainThread());
    Logger::log(QStringLiteral("MentorCoordinator: \u2318\u21E7M pressed (") + trigger + QStringLiteral(")"));

    if (panel_->isVisible()) {
        Logger::log(QStringLiteral("MentorCoordinator: toggle close (panel was visible)"));
        cancel(activeRewriteTask_);
        cancel(activeRecommendationTask_);
        panel_->dismiss();
        return;
    }

    const std::optional<RunningApplication> frontmost = workspace_->frontmostApplication();
    if (frontmost && frontmost->bundleIdentifier &&
        !config_.allowlist().contains(*frontmost->bundleIdentifier)) {
        Logger::log(QStringLiteral("MentorCoordinator: \u2318\u21E7M ignored (frontmost ") +
                    *frontmost->bundleIdentifier + QStringLiteral(" not in allowlist)"));
        Funnel::hotkeyBlocked(QStringLiteral("not_allowlisted"));
        return;
    }

    std::optional<QRectF> anchor = writeback_->anchorRectForFocusedElement();
    if (!frontmost) {
        showNoText(0, true, anchor);
        return;
    }

    const pid_t pid = frontmost->processIdentifier;
    std::optional<MentorWriteback::Target> target = writeback_->captureFocusedTarget(pid);
    if (!target) {
        const std::optional<PromptFieldHandle> handle =
            promptFieldHandle ? promptFieldHandle() : std::optional<PromptFieldHandle>();
        if (handle && handle->pid == pid) {
            Logger::log(QStringLiteral(
                "MentorCoordinator: caret outside the composer \u2014 using the glyph's anchored field"));
            target = writeback_->captureAnchoredTarget(handle->element, handle->window, pid);
            if (target) {
                if (std::optional<QRectF> focusedAnchor = writeback_->anchorRectForFocusedElement())
                    anchor = focusedAnchor;
            }
        }
        if (!target) {
            showNoText(pid, false, anchor);
            return;
        }
    }

    const QString draft = target->value.trimmed();
    const qsizetype characters = Text::graphemeCount(draft);
    if (characters < minimumDraftCharacters) {
        Logger::log(QStringLiteral("MentorCoordinator: text too short (%1 chars) \u2014 showing toast")
                        .arg(characters));
        Funnel::hotkeyBlocked(QStringLiteral("too_short"));
        panel_->show(MentorPanel::State::failed(tooShortText()), anchor);
        return;
    }

    capturedTarget_ = std::move(target);
    capturedText_ = draft;
    redactedCapturedText_ = Redaction::redact(draft);
    capturedAnchor_ = anchor;

    if (tracker_->isWithinBlockWindow(capturedText_)) {
        Logger::log(QStringLiteral("MentorCoordinator: blocked (recent rewrite hash match)"));
        Funnel::hotkeyBlocked(QStringLiteral("recently_accepted"));
        panel_->show(MentorPanel::State::blocked(), anchor);
        return;
    }

    if (const std::optional<QString> lens = NextDraftNudge::markEngagedIfRecent(now_(), defaults_))
        track(QStringLiteral("next_draft_nudge_engaged"), {{QStringLiteral("lens"), *lens}});

    beginSession(sessionStateRewrite, trigger);
    panel_->show(MentorPanel::State::loading(), anchor);
    startAutoLensRewrite();
}

void MentorCoordinator::showNoText(pid_t pid, bool noFrontmost, const std::optional<QRectF>& anchor) {
    Logger::log(QStringLiteral("MentorCoordinator: no focused text \u2014 showing toast"));
    Funnel::hotkeyBlocked(QStringLiteral("no_text"));
    panel_->show(MentorPanel::State::noText(), anchor);
    const QString reason =
        noFrontmost ? QStringLiteral("no frontmost app") : writeback_->describeFocusedTargetFailure(pid);
    Logger::log(QStringLiteral("MentorCoordinator: no focused text because: ") + reason);
}

void MentorCoordinator::beginSession(const QString& state, const QString& trigger) {
    ++sessionEpoch_; // unsigned: wraps at the top
    sessionResults_.clear();
    hadResult_ = false;
    acceptedThisSession_ = false;
    panelState_ = state;
    track(QStringLiteral("mentor_panel_shown"),
          {{QStringLiteral("trigger"), trigger}, {QStringLiteral("state"), state}});
}

void MentorCoordinator::startAutoLensRewrite() {
    cancel(activeRecommendationTask_);
    const quint64 epoch = sessionEpoch_;
    const QString text = redactedCapturedText_;
    const CancellationToken token;
    activeRecommendationTask_ = token;

    const PondrelLlmClient* client = client_;
    QtConcurrent::run(pool_, [client, text] { return MentorScorer::weakestDimension(text, *client); })
        .then(continuationContext(),
              [self = QPointer(this), epoch, token](const std::optional<QString>& measure) {
                  if (self && !token.isCancelled())
                      self->applyWeakestMeasure(epoch, measure);
              });
}

void MentorCoordinator::applyWeakestMeasure(quint64 epoch, const std::optional<QString>& measure) {
    const QString lens = measure.value_or(QString::fromLatin1(defaultLens));
    if (sessionEpoch_ != epoch || !panel_->isVisible())
        return;
    panel_->updateLoadingMeasure(lens);
    requestRewrite(lens, QStringLiteral("auto"));
}

void MentorCoordinator::requestRewrite(const QString& measure, const QString& lensSource) {
    cancel(activeRewriteTask_);
    RewriteRequest request;
    request.epoch = sessionEpoch_;
    request.measure = measure;
    request.lensSource = lensSource;
    const QString text = redactedCapturedText_;
    const CoachingVoice voice = config_.coachingVoice();
    track(QStringLiteral("rewrite_requested"), {{QStringLiteral("measure"), measure},
                                                {QStringLiteral("input_chars"), Text::graphemeCount(text)},
                                                {QStringLiteral("lens_source"), lensSource}});
    request.start.start();
    activeRewriteTask_ = request.token;

    const PondrelLlmClient* client = client_;
    const QString isoDate = Analyzer::todayISODate();
    const CancellationToken token = request.token;
    QtConcurrent::run(pool_, [client, isoDate, text, measure, voice, token] {
        RewriteOutcome outcome;
        try {
            outcome.answer = client->rewrite(isoDate, text, measure, voice);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.cancelledFirst = token.isCancelled();
        return outcome;
    }).then(continuationContext(), [self = QPointer(this), request](const RewriteOutcome& outcome) {
        if (self && !outcome.cancelledFirst)
            self->applyRewriteOutcome(request, outcome.answer, outcome.error);
    });
}

void MentorCoordinator::applyRewriteOutcome(const RewriteRequest& request,
                                            const std::optional<RewritePrompts::RewriteResult>& answer,
                                            const std::exception_ptr& error) {
    const qint64 duration = elapsedMilliseconds(request.start);
    if (answer) {
        // Reported even when the session has moved on; only applying it depends on the epoch.
        track(QStringLiteral("rewrite_completed"), {{QStringLiteral("measure"), request.measure},
                                                    {QStringLiteral("duration_ms"), duration},
                                                    {QStringLiteral("lens_source"), request.lensSource}});
        if (sessionEpoch_ != request.epoch)
            return;
        sessionResults_.insert(request.measure, *answer);
        hadResult_ = true;
        panel_->update(MentorPanel::State::rewrite(request.measure, *answer));
        return;
    }
    if (request.token.isCancelled() || isCancellation(error))
        return;
    Logger::log(QStringLiteral("MentorCoordinator: rewrite failed: ") + errorText(error));
    const QString reason = failureReason(error);
    track(QStringLiteral("rewrite_failed"), {{QStringLiteral("measure"), request.measure},
                                             {QStringLiteral("reason_code"), failureCode(error)},
                                             {QStringLiteral("duration_ms"), duration}});
    if (sessionEpoch_ == request.epoch)
        panel_->update(MentorPanel::State::failed(reason));
}

QString MentorCoordinator::failureReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PondrelLlmError& e) {
        switch (e.kind()) {
        case PondrelLlmError::Kind::signedOut:
            return QStringLiteral("Sign in to use the rewrite mentor.");
        case PondrelLlmError::Kind::decode:
            return QStringLiteral("The rewrite engine returned something unexpected. Try again.");
        case PondrelLlmError::Kind::empty:
            return QStringLiteral("The rewrite engine returned an empty result. Try again.");
        case PondrelLlmError::Kind::http:
            if (e.status() >= 500 && e.status() <= 599)
                return QStringLiteral("The rewrite engine hit a problem on our side. Try again in a moment.");
            return QStringLiteral(
                "The rewrite engine couldn't complete this one. Try a shorter prompt, or try again.");
        }
    } catch (...) {
    }
    return QStringLiteral("Couldn't reach the rewrite engine. Check your connection and try again.");
}

QString MentorCoordinator::failureCode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PondrelLlmError& e) {
        switch (e.kind()) {
        case PondrelLlmError::Kind::signedOut:
            return QStringLiteral("signed_out");
        case PondrelLlmError::Kind::decode:
            return QStringLiteral("parse_failure");
        case PondrelLlmError::Kind::empty:
            return QStringLiteral("empty_response");
        case PondrelLlmError::Kind::http:
            return e.status() >= 500 && e.status() <= 599 ? QStringLiteral("http_5xx")
                                                          : QStringLiteral("http_4xx");
        }
    } catch (...) {
    }
    return QStringLiteral("other");
}

void MentorCoordinator::onLensSwitched(const QString& from, const QString& to) {
    Q_ASSERT(isMainThread());
    if (from == to)
        return;
    const auto cached = sessionResults_.constFind(to);
    const bool isCached = cached != sessionResults_.constEnd();
    track(QStringLiteral("rewrite_lens_switched"),
          {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("cached"), isCached}});
    if (isCached) {
        Logger::log(QStringLiteral("MentorCoordinator: lens switch ") + from + QStringLiteral(" \u2192 ") +
                    to + QStringLiteral(" (cached)"));
        panel_->update(MentorPanel::State::rewrite(to, cached.value()));
        return;
    }
    Logger::log(QStringLiteral("MentorCoordinator: lens switch ") + from + QStringLiteral(" \u2192 ") + to +
                QStringLiteral(" (new rewrite)"));
    cancel(activeRecommendationTask_);
    panel_->update(MentorPanel::State::loading(to));
    requestRewrite(to, QStringLiteral("user"));
}

void MentorCoordinator::onAccepted(const QString& text, const QString& measure, bool edited) {
    Q_ASSERT(isMainThread());
    panel_->hide();
    const MentorWriteback::Acceptance outcome = capturedTarget_
                                                    ? writeback_->acceptRewrite(text, *capturedTarget_)
                                                    : MentorWriteback::Acceptance::refused;
    if (outcome == MentorWriteback::Acceptance::refused) {
        Logger::log(QStringLiteral("MentorCoordinator: acceptance refused (source_changed)"));
        panel_->show(MentorPanel::State::failed(QStringLiteral(
                         "Your prompt or app changed. Focus the original draft and strengthen it again.")),
                     capturedAnchor_);
        return;
    }
    const bool written = outcome == MentorWriteback::Acceptance::written;
    acceptedThisSession_ = true;
    tracker_->recordAccepted(text, measure);
    // A closed store logs its own line; the acceptance counts all the same.
    store_->recordRewriteEvent(measure, redactedCapturedText_, text);
    track(QStringLiteral("rewrite_accepted"), {{QStringLiteral("measure"), measure},
                                               {QStringLiteral("writeback_success"), written},
                                               {QStringLiteral("edited"), edited}});
    Logger::log(QStringLiteral("MentorCoordinator: accepted (") + measure + QStringLiteral(", writeback=") +
                (written ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", edited=") +
                (edited ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")"));
    announce_(written ? QStringLiteral("Rewrite inserted.")
                      : QStringLiteral("Rewrite copied to clipboard \u2014 paste to insert."),
              AppAccessibility::Priority::high);
    panel_->dismiss();
}

void MentorCoordinator::onDismissed() {
    Q_ASSERT(isMainThread());
    ++sessionEpoch_;
    cancelRequests();
    if (panelState_ && !acceptedThisSession_)
        track(QStringLiteral("mentor_panel_abandoned"),
              {{QStringLiteral("state"), *panelState_}, {QStringLiteral("had_result"), hadResult_}});
    panelState_.reset();
    hadResult_ = false;
    sessionResults_.clear();
    capturedText_.clear();
    capturedTarget_.reset();
    redactedCapturedText_.clear();
}

void MentorCoordinator::stop() {
    Q_ASSERT(isMainThread());
    hotkey_.uninstall();
    cancel(activeRewriteTask_);
    cancel(activeRecommendationTask_);
    panel_->dismiss();
}

void MentorCoordinator::cancelRequests() {
    cancel(activeRewriteTask_);
    cancel(activeRecommendationTask_);
    activeRewriteTask_.reset();
    activeRecommendationTask_.reset();
}

void MentorCoordinator::track(const QString& event, const QVariantMap& properties) {
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    if (!consent.granted)
        return;
    analytics_->track(event, properties, std::nullopt, consent.generation);
}
