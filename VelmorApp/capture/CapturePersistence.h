#pragma once

#include "CompositePrivacyScanner.h"

#include "store/Database.h"
#include "transcript/CaptureConfirmedSend.h"
#include "transcript/CaptureHealthContext.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CaptureHealthTelemetry;
class Config;
class QThreadPool;
class RewriteTracker;

// The road of a confirmed send into the store: counted and logged on the poll queue, cleaned, capped
// and tagged there, then redacted, stored, counted and handed to instant scoring by a job on the
// worker pool. A job owns copies of everything it uses, so the engine may go while it runs. Log lines
// carry lengths, kinds and bundle identifiers, never prompt text.
class CapturePersistence {
public:
    static constexpr qsizetype maxPromptCharacters = 50000;

    // Collaborators; an empty field takes the default beside it (scoreAndPulse has none).
    struct Services {
        const Config* config = nullptr;                 // Config::shared(): the redactor's settings
        Database* store = nullptr;                      // Database::shared(), taken when a job stores
        std::shared_ptr<CaptureHealthTelemetry> health; // none: nothing is counted
        RewriteTracker* rewriteTracker = nullptr;       // RewriteTracker::shared()
        // Whether a text is a composer's placeholder (the capture engine's test).
        std::function<bool(const QString& text, const QString& bundleID)> looksLikePlaceholder;
        // The redactor for one prompt: PrivacyRedactor::configured() over `config`.
        std::function<CompositePrivacyScanner()> makeScanner;
        // Run on the main thread after a stored prompt, not awaited: Funnel::markCaptureVerifiedIfFirst.
        std::function<void()> markCaptureVerified;
        // Analytics::shared().track with the properties.
        std::function<void(const QString& event, const QVariantMap& properties)> track;
        // The hand-off of a stored real prompt to instant scoring, installed by its owner (the shell
        // installs InstantScorer::scoreAndPulse; the worker pool calls it). None: the prompt waits
        // unscored for the backfill.
        std::function<void(const Database::PromptRow& row, bool verifiedSubmission)> scoreAndPulse;
        std::function<QDateTime()> now; // the wall clock
        QThreadPool* pool = nullptr;    // QThreadPool::globalInstance()
    };

    CapturePersistence();
    explicit CapturePersistence(Services services);

    // Poll queue. Counts the confirmation (token permitting), logs it and hands the send on.
    void persistConfirmedSend(const CaptureConfirmedSend& send, const QString& reason,
                              bool verifiedSubmission);
    // Poll queue; returns at once. Stamps, trims, drops, caps and tags here; the rest runs on the pool.
    void persistOnBackground(const QString& prompt, const QString& bundleID,
                             const CaptureHealthContext& healthContext,
                             std::optional<std::uint64_t> healthToken, bool verifiedSubmission);

    // Jobs handed to the pool that have not finished yet, across every instance.
    static int persistsInFlight();
    // Blocks until no job is in flight or `timeout` has passed; whether none is left. The quit
    // sequence waits here (off the main thread) within its own deadline; a prompt still in redaction
    // when it gives up is lost.
    static bool waitForPersistsInFlight(std::chrono::milliseconds timeout);

    const Services& services() const { return services_; }

private:
    Services services_;
};
