#include "PondrelLlmClient.h"

#include "AuthManager.h"

#include "Platform/foundation/CancellationError.h"
#include "Platform/foundation/MainThread.h"
#include "core/ScoringActivity.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>
#include <utility>

namespace {

const QString apiPrefix = QStringLiteral("/api/v2/saas/pondrel");
const QString scorePath = QStringLiteral("/llm/score");
const QString rewritePath = QStringLiteral("/llm/rewrite");

// "data"."content" when both are objects.
std::optional<QJsonObject> dataContent(const QJsonObject& reply) {
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        return std::nullopt;
    const QJsonValue content = data.toObject().value(QLatin1String("content"));
    if (!content.isObject())
        return std::nullopt;
    return content.toObject();
}

std::optional<QString> optionalText(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QJsonObject PondrelLlmClient::PromptInput::toJson() const {
    return QJsonObject{{"localId", localId}, {"ts", ts}, {"source", source}, {"text", text}};
}

PondrelLlmClient::PondrelLlmClient(std::shared_ptr<HttpTransport> transport, AccessTokenSource& tokens,
                                   Environment environment, AnalysisHealthTelemetry& health,
                                   std::chrono::milliseconds requestTimeout)
    : transport_(std::move(transport)), tokens_(tokens), environment_(std::move(environment)),
      health_(health), requestTimeout_(requestTimeout) {}

PondrelLlmClient& PondrelLlmClient::shared() {
    static PondrelLlmClient* client = new PondrelLlmClient(
        HttpTransport::shared(), AuthManager::shared(),
        [] { return Config::shared().desktopAuthBaseURL(); }, AnalysisHealthTelemetry::shared());
    return *client;
}

PondrelLlmClient::ScoreBatchResult PondrelLlmClient::scoreBatch(const QString& isoDate,
                                                                const QString& activePracticeDimension,
                                                                const QList<PromptInput>& prompts) const {
    QJsonArray sent;
    for (const PromptInput& prompt : prompts)
        sent.append(prompt.toJson());
    const QJsonObject body{{"operation", "batch"},
                           {"surface", "desktop"},
                           {"isoDate", isoDate},
                           {"activePracticeDimension", activePracticeDimension},
                           {"prompts", sent}};
    return observed<ScoreBatchResult>(
        AnalysisHealthTelemetry::Operation::batch, prompts.size(), body, [](const QJsonObject& reply) {
            const QJsonValue data = reply.value(QLatin1String("data"));
            if (!data.isObject())
                throw PondrelLlmError::decode(QStringLiteral("missing data"));
            const QJsonValue content = data.toObject().value(QLatin1String("content"));
            if (!content.isObject())
                throw PondrelLlmError::decode(QStringLiteral("missing content"));
            return ScoreBatchResult{content.toObject()};
        });
}

std::optional<QString> PondrelLlmClient::mentorWeakestDimension(const QString& isoDate,
                                                                const QString& text) const {
    const QJsonObject body{
        {"operation", "mentor"}, {"surface", "desktop"}, {"isoDate", isoDate}, {"text", text}};
    return observed<std::optional<QString>>(
        AnalysisHealthTelemetry::Operation::mentor, 1, body, [](const QJsonObject& reply) {
            const std::optional<QJsonObject> content = dataContent(reply);
            if (!content)
                throw PondrelLlmError::decode(QStringLiteral("missing mentor content"));
            return optionalText(*content, QLatin1String("weakestDimension"));
        });
}

RewritePrompts::RewriteResult PondrelLlmClient::rewrite(const QString& isoDate, const QString& text,
                                                        const QString& measure, CoachingVoice voice) const {
    const QJsonObject body{
        {"isoDate", isoDate}, {"text", text}, {"measure", measure}, {"voice", toString(voice)}};
    const QJsonObject reply = postJSON(rewritePath, body, [] {});
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        throw PondrelLlmError::decode(QStringLiteral("missing rewrite data"));
    const QJsonValue result = data.toObject().value(QLatin1String("result"));
    const QJsonValue rewritten = result.toObject().value(QLatin1String("rewritten"));
    const QJsonValue why = result.toObject().value(QLatin1String("whyThisLens"));
    if (!result.isObject() || !rewritten.isString() || !why.isString())
        throw PondrelLlmError::decode(QStringLiteral("missing rewrite result"));
    return RewritePrompts::RewriteResult{rewritten.toString(), why.toString()};
}

QJsonObject PondrelLlmClient::rollup(const QString& isoDate, const QString& activePracticeDimension,
                                     const QMap<QString, int>& aggregateScores,
                                     const QList<QJsonObject>& promptSummaries,
                                     const QList<QJsonObject>& candidates) const {
    QJsonObject aggregate;
    for (auto it = aggregateScores.cbegin(); it != aggregateScores.cend(); ++it)
        aggregate.insert(it.key(), it.value());
    QJsonArray summaries;
    for (const QJsonObject& summary : promptSummaries)
        summaries.append(summary);
    QJsonArray chosen;
    for (const QJsonObject& candidate : candidates)
        chosen.append(candidate);
    const QJsonObject body{{"operation", "rollup"},
                           {"isoDate", isoDate},
                           {"activePracticeDimension", activePracticeDimension},
                           {"aggregateScores", aggregate},
                           {"promptSummaries", summaries},
                           {"candidates", chosen}};
    return observed<QJsonObject>(AnalysisHealthTelemetry::Operation::rollup, promptSummaries.size(), body,
                                 [](const QJsonObject& reply) {
                                     const std::optional<QJsonObject> content = dataContent(reply);
                                     if (!content)
                                         throw PondrelLlmError::decode(
                                             QStringLiteral("missing rollup content"));
                                     return *content;
                                 });
}

std::optional<QString> PondrelLlmClient::coachHeadline(const QString& isoDate,
                                                       const std::optional<QString>& focusDimension,
                                                       const std::optional<QString>& strengthDimension,
                                                       GreetingHeadline::Mode mode, int evidenceCountThisWeek,
                                                       CoachingVoice voice) const {
    QJsonObject body{{"operation", "coach"},
                     {"isoDate", isoDate},
                     {"mode", mode == GreetingHeadline::Mode::evening ? "evening" : "morning"},
                     {"evidenceCountThisWeek", evidenceCountThisWeek},
                     {"voice", toString(voice)}};
    if (focusDimension)
        body.insert(QStringLiteral("focusDimension"), *focusDimension);
    if (strengthDimension)
        body.insert(QStringLiteral("strengthDimension"), *strengthDimension);
    return observed<std::optional<QString>>(
        AnalysisHealthTelemetry::Operation::coach, 0, body, [](const QJsonObject& reply) {
            const std::optional<QJsonObject> content = dataContent(reply);
            if (!content)
                throw PondrelLlmError::decode(QStringLiteral("missing coach content"));
            return optionalText(*content, QLatin1String("headline"));
        });
}

template <typename T>
T PondrelLlmClient::observed(AnalysisHealthTelemetry::Operation operation, qint64 inputCount,
                             const QJsonObject& body,
                             const std::function<T(const QJsonObject&)>& decode) const {
    // Throws before anything is counted while an install is reserved; ends after the telemetry
    // update on every other path.
    ScoringActivity::Scope scoring;
    const std::optional<AnalysisHealthTelemetry::Attempt> attempt = health_.begin(operation, inputCount);
    bool transportSucceeded = false;
    try {
        const QJsonObject reply =
            postJSON(scorePath, body, [&transportSucceeded] { transportSucceeded = true; });
        T result = decode(reply);
        health_.recordSuccess(attempt, transportSucceeded);
        return result;
    } catch (...) {
        health_.recordFailure(attempt, failureBucket(std::current_exception()), transportSucceeded);
        throw;
    }
}

QJsonObject PondrelLlmClient::postJSON(const QString& path, const QJsonObject& body,
                                       const std::function<void()>& transportSucceeded) const {
    Q_ASSERT_X(!isMainThread(), "PondrelLlmClient", "blocking service call on the main thread");
    const std::optional<QString> token = tokens_.validAccessToken();
    if (!token)
        throw PondrelLlmError::signedOut();
    try {
        return postJSON(path, body, *token, transportSucceeded);
    } catch (const PondrelLlmError& error) {
        if (error.kind() != PondrelLlmError::Kind::http || error.status() != 401)
            throw;
    }
    Logger::log(QStringLiteral("pondrel-llm: ") + path + QStringLiteral(" refreshing auth after HTTP 401"));
    if (!tokens_.forceRefreshAccessToken())
        throw PondrelLlmError::signedOut();
    const std::optional<QString> refreshed = tokens_.validAccessToken();
    if (!refreshed)
        throw PondrelLlmError::signedOut();
    return postJSON(path, body, *refreshed, transportSucceeded);
}

QJsonObject PondrelLlmClient::postJSON(const QString& path, const QJsonObject& body, const QString& token,
                                       const std::function<void()>& transportSucceeded) const {
    // Joined as they stand: no slash is added or removed.
    const QUrl url(environment_() + apiPrefix + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw PondrelLlmError::decode(QStringLiteral("bad url"));

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = requestTimeout_;
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    const HttpResponse response = transport_->send(request);
    if (!response.hasResponse())
        throw PondrelLlmTransportError(response.error, response.errorMessage.isEmpty()
                                                           ? ::toString(response.error)
                                                           : response.errorMessage);

    const int status = response.status > 0 ? response.status : -1;
    if (status < 200 || status > 299) {
        Logger::log(QStringLiteral("pondrel-llm: ") + path + QStringLiteral(" HTTP ") +
                    QString::number(status));
        throw PondrelLlmError::http(status);
    }
    if (transportSucceeded)
        transportSucceeded();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw PondrelLlmJsonError(parseError.errorString());
    if (!document.isObject())
        throw PondrelLlmError::decode(QStringLiteral("non-object response"));
    return document.object();
}

AnalysisHealthTelemetry::Failure PondrelLlmClient::failureBucket(const std::exception& error) {
    using Failure = AnalysisHealthTelemetry::Failure;
    if (const auto* llm = dynamic_cast<const PondrelLlmError*>(&error)) {
        switch (llm->kind()) {
        case PondrelLlmError::Kind::http:
            if (llm->status() == 401 || llm->status() == 403)
                return Failure::auth;
            if (llm->status() == 408 || llm->status() == 504)
                return Failure::timeout;
            return Failure::http;
        case PondrelLlmError::Kind::signedOut:
            return Failure::auth;
        case PondrelLlmError::Kind::decode:
        case PondrelLlmError::Kind::empty:
            return Failure::decode;
        }
    }
    if (const auto* transport = dynamic_cast<const PondrelLlmTransportError*>(&error))
        return transport->error() == HttpResponse::TransportError::timeout ? Failure::timeout
                                                                           : Failure::network;
    return Failure::decode;
}

AnalysisHealthTelemetry::Failure PondrelLlmClient::failureBucket(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return failureBucket(e);
    } catch (...) {
        return AnalysisHealthTelemetry::Failure::decode;
    }
}
