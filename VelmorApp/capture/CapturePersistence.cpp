#include "CapturePersistence.h"

#include "AXCapture.h"
#include "PrivacyRedactor.h"

#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "capture/RewriteTracker.h"
#include "telemetry/Funnel.h"
#include "transcript/CaptureHealthTelemetry.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/Text.h"

#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace {

struct InFlight {
    std::mutex mutex;
    std::condition_variable settled;
    int count = 0;
};
InFlight& inFlight() {
    static InFlight state;
    return state;
}
// Counts one job from its hand-over to its end.
class InFlightMark {
public:
    InFlightMark() {
        std::lock_guard guard(inFlight().mutex);
        ++inFlight().count;
    }
    ~InFlightMark() {
        std::lock_guard guard(inFlight().mutex);
        if (--inFlight().count == 0)
            inFlight().settled.notify_all();
    }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;
};

bool defaultLooksLikePlaceholder(const QString& text, const QString& bundleID) {
    return AXCapture::looksLikePlaceholder(text, bundleID);
}

QString count(const QString& text) {
    return QString::number(Text::graphemeCount(text));
}

// Everything one job needs, owned by the job.
struct PersistJob {
    CapturePersistence::Services services;
    QString text;
    QString bundleID;
    QString timestamp;
    QString assistanceKind;
    std::optional<QString> measure;
    CaptureHealthContext context;
    std::optional<std::uint64_t> token;
    bool verifiedSubmission = false;

    void count(CaptureHealthTelemetry::Counter counter) const {
        if (services.health && token)
            services.health->increment(counter, context, token);
    }

    void run() const {
        const CompositePrivacyScanner scanner = services.makeScanner();
        const RedactionOutcome outcome = scanner.redactWithInfo(text);
        const QString chars = ::count(text);
        if (outcome.degraded) {
            Logger::log(QStringLiteral("privacy scan REDACTION_DEGRADED per-prompt: bundleID=%1 chars=%2 "
                                       "failClosed=%3 [redaction_degraded]")
                            .arg(bundleID, chars,
                                 scanner.failClosedOnModelDegradation ? QStringLiteral("true")
                                                                      : QStringLiteral("false")));
            if (scanner.failClosedOnModelDegradation) {
                Logger::log(
                    QStringLiteral("privacy scan fail-closed: skipping persist for prompt from %1 due "
                                   "to model-scan degradation")
                        .arg(bundleID));
                return;
            }
        }
        std::int64_t id = 0;
        try {
            Database& store = services.store ? *services.store : Database::shared();
            id = store.insertPrompt(timestamp, bundleID, text, outcome.redactedText, assistanceKind);
        } catch (const std::exception& error) {
            count(CaptureHealthTelemetry::Counter::persistFailure);
            Logger::log(QStringLiteral("insert failed: ") + QString::fromUtf8(error.what()));
            return;
        }
        count(CaptureHealthTelemetry::Counter::persistSuccess);
        runOnMain(services.markCaptureVerified);
        Logger::log(
            QStringLiteral("persisted prompt (%1 chars, %2) from %3").arg(chars, assistanceKind, bundleID));
        if (measure)
            services.track(QStringLiteral("rewrite_sent"),
                           QVariantMap{{QStringLiteral("measure"), *measure}});
        if (assistanceKind == QLatin1String("none") && services.scoreAndPulse)
            services.scoreAndPulse(Database::PromptRow{id, timestamp, bundleID, outcome.redactedText},
                                   verifiedSubmission);
    }
};

} // namespace

CapturePersistence::CapturePersistence() : CapturePersistence(Services{}) {}

CapturePersistence::CapturePersistence(Services services) : services_(std::move(services)) {
    Services& s = services_;
    if (!s.config)
        s.config = &Config::shared();
    if (!s.rewriteTracker)
        s.rewriteTracker = &RewriteTracker::shared();
    if (!s.looksLikePlaceholder)
        s.looksLikePlaceholder = defaultLooksLikePlaceholder;
    if (!s.makeScanner)
        s.makeScanner = [config = s.config] {
            return PrivacyRedactor::configured(PrivacyScanSettings::from(*config));
        };
    if (!s.markCaptureVerified)
        s.markCaptureVerified = [] { Funnel::markCaptureVerifiedIfFirst(); };
    if (!s.track)
        s.track = [](const QString& event, const QVariantMap& properties) {
            Analytics::shared().track(event, properties);
        };
    if (!s.now)
        s.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!s.pool)
        s.pool = QThreadPool::globalInstance();
}

void CapturePersistence::persistConfirmedSend(const CaptureConfirmedSend& send, const QString& reason,
                                              bool verifiedSubmission) {
    if (send.token && services_.health) {
        using Counter = CaptureHealthTelemetry::Counter;
        const Counter counter = reason == QLatin1String("timeout")        ? Counter::sendConfirmedTimeout
                                : reason.endsWith(QLatin1String("-echo")) ? Counter::sendConfirmedEcho
                                                                          : Counter::sendConfirmedStable;
        services_.health->increment(counter, send.context, send.token);
    }
    Logger::log(
        QStringLiteral("send confirmed (%1) in %2: %3 chars").arg(reason, send.bundleID, count(send.text)));
    persistOnBackground(send.text, send.bundleID, send.context, send.token, verifiedSubmission);
}

void CapturePersistence::persistOnBackground(const QString& prompt, const QString& bundleID,
                                             const CaptureHealthContext& healthContext,
                                             std::optional<std::uint64_t> healthToken,
                                             bool verifiedSubmission) {
    const QString timestamp = Iso8601::velmor().string(services_.now());
    QString text = prompt.trimmed();
    const qsizetype length = Text::graphemeCount(text);
    if (length < 2)
        return;
    if (services_.looksLikePlaceholder(text, bundleID)) {
        Logger::log(QStringLiteral("skipping persist of placeholder-like value from ") + bundleID);
        return;
    }
    if (length > maxPromptCharacters) {
        Logger::log(QStringLiteral("prompt exceeds %1 chars — truncating (%2 -> %1) from %3")
                        .arg(QString::number(maxPromptCharacters), QString::number(length), bundleID));
        text = Text::graphemePrefix(text, maxPromptCharacters);
    }
    const std::optional<QString> measure = services_.rewriteTracker->measureWithinTagWindow(text);

    auto job = std::make_shared<PersistJob>();
    job->services = services_;
    job->text = text;
    job->bundleID = bundleID;
    job->timestamp = timestamp;
    job->assistanceKind = measure ? QStringLiteral("hotkey_rewrite") : QStringLiteral("none");
    job->measure = measure;
    job->context = healthContext;
    job->token = healthToken;
    job->verifiedSubmission = verifiedSubmission;
    auto mark = std::make_shared<InFlightMark>();
    services_.pool->start([job, mark]() mutable {
        try {
            job->run();
        } catch (const std::exception& error) {
            Logger::log(QStringLiteral("persist job failed: ") + QString::fromUtf8(error.what()));
        }
        job.reset();
        mark.reset();
    });
}

int CapturePersistence::persistsInFlight() {
    std::lock_guard guard(inFlight().mutex);
    return inFlight().count;
}

bool CapturePersistence::waitForPersistsInFlight(std::chrono::milliseconds timeout) {
    std::unique_lock lock(inFlight().mutex);
    return inFlight().settled.wait_for(lock, timeout, [] { return inFlight().count == 0; });
}
