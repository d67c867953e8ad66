#pragma once

#include "Platform/http/HttpTransport.h"
#include "core/CoachingVoice.h"
#include "core/GreetingHeadline.h"
#include "services/RewritePrompts.h"
#include "services/AccessTokenSource.h"
#include "services/PondrelLlmError.h"
#include "telemetry/AnalysisHealthTelemetry.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The client of the hosted scoring and rewrite service. Every call is one POST of a JSON object
// under the account base URL with the user's bearer token, repeated once after a forced token
// refresh when the service answers 401. Scoring, weakest-measure, roll-up and coaching calls count
// themselves in the scoring activity and report to the analysis health telemetry; rewrites do not.
//
// The client is immutable. Every operation blocks and throws: call it on a worker thread, never
// the main thread. Failures are a PondrelLlmError, a PondrelLlmTransportError, a
// PondrelLlmJsonError, or (scoring calls during an install reservation) a CancellationError.
class PondrelLlmClient {
public:
    // One prompt sent for batch scoring; the answer refers to it by localId.
    struct PromptInput {
        QString localId; // the stored prompt's id in decimal
        QString ts;      // the stored time stamp, unchanged
        QString source;
        QString text; // the redacted text; the raw text is never sent

        QJsonObject toJson() const;
    };

    struct ScoreBatchResult {
        QJsonObject content; // "data"."content" of the answer, checked further by the caller
    };

    // The base URL of the account and scoring service, read again for every request.
    using Environment = std::function<QString()>;

    static constexpr std::chrono::milliseconds defaultRequestTimeout{60'000};

    PondrelLlmClient(std::shared_ptr<HttpTransport> transport, AccessTokenSource& tokens,
                     Environment environment, AnalysisHealthTelemetry& health,
                     std::chrono::milliseconds requestTimeout = defaultRequestTimeout);
    PondrelLlmClient(const PondrelLlmClient&) = delete;
    PondrelLlmClient& operator=(const PondrelLlmClient&) = delete;

    // Created on first use, never released.
    static PondrelLlmClient& shared();

    ScoreBatchResult scoreBatch(const QString& isoDate, const QString& activePracticeDimension,
                                const QList<PromptInput>& prompts) const;
    // The weakest measure's key; none when the answer names none.
    std::optional<QString> mentorWeakestDimension(const QString& isoDate, const QString& text) const;
    RewritePrompts::RewriteResult rewrite(const QString& isoDate, const QString& text, const QString& measure,
                                          CoachingVoice voice) const;
    // The answer's content object, whole.
    QJsonObject rollup(const QString& isoDate, const QString& activePracticeDimension,
                       const QMap<QString, int>& aggregateScores, const QList<QJsonObject>& promptSummaries,
                       const QList<QJsonObject>& candidates) const;
    // The headline; none when the answer has no text headline.
    std::optional<QString> coachHeadline(const QString& isoDate, const std::optional<QString>& focusDimension,
                                         const std::optional<QString>& strengthDimension,
                                         GreetingHeadline::Mode mode, int evidenceCountThisWeek,
                                         CoachingVoice voice) const;

    // Posts `body` to the base URL + "/api/v2/saas/pondrel" + `path` and returns the answer's JSON
    // object. `transportSucceeded` runs as soon as a 2xx status has arrived, before the body is read.
    QJsonObject postJSON(const QString& path, const QJsonObject& body,
                         const std::function<void()>& transportSucceeded) const;

    // How the health telemetry counts a failed call.
    static AnalysisHealthTelemetry::Failure failureBucket(const std::exception& error);
    static AnalysisHealthTelemetry::Failure failureBucket(const std::exception_ptr& error);

    AnalysisHealthTelemetry& health() const { return health_; }

private:
    // One exchange with the given token, no re-authentication.
    QJsonObject postJSON(const QString& path, const QJsonObject& body, const QString& token,
                         const std::function<void()>& transportSucceeded) const;

    // Gate, health attempt, post to "/llm/score", decode, record, release.
    template <typename T>
    T observed(AnalysisHealthTelemetry::Operation operation, qint64 inputCount, const QJsonObject& body,
               const std::function<T(const QJsonObject&)>& decode) const;

    const std::shared_ptr<HttpTransport> transport_;
    AccessTokenSource& tokens_;
    const Environment environment_;
    AnalysisHealthTelemetry& health_;
    const std::chrono::milliseconds requestTimeout_;
};
