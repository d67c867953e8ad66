#include "CohortClient.h"

#include "ServiceErrors.h"
#include "WorkerThread.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace CohortDim {

const QMap<QString, QString>& serverNames() {
    static const QMap<QString, QString> names{{QStringLiteral("breadth_of_approach"), QStringLiteral("breadth")},
                                              {QStringLiteral("information_management"), QStringLiteral("info")},
                                              {QStringLiteral("task_management"), QStringLiteral("task")},
                                              {QStringLiteral("quantitative"), QStringLiteral("quant")}};
    return names;
}

const QMap<QString, QString>& displayNames() {
    static const QMap<QString, QString> names{
        {QStringLiteral("breadth_of_approach"), QStringLiteral("BREADTH")},
        {QStringLiteral("information_management"), QStringLiteral("INFORMATION")},
        {QStringLiteral("task_management"), QStringLiteral("TASK")},
        {QStringLiteral("quantitative"), QStringLiteral("QUANT")}};
    return names;
}

std::optional<QString> strongestDim(const QMap<QString, double>& shares) {
    std::optional<QString> strongest;
    double best = 0;
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            strongest = it.key();
        }
    return strongest;
}

} // namespace CohortDim

namespace {

QString transportFailure(const HttpResponse& response) {
    return QString::fromStdString(TransportError::from(response).what());
}

bool isSuccess(const HttpResponse& response) { return response.status >= 200 && response.status <= 299; }

// A reply with a status outside 200 to 299; an answer that carries no status counts as fine.
bool isRefused(const HttpResponse& response) { return response.status > 0 && !isSuccess(response); }

std::optional<int> integer(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

CohortClient& CohortClient::shared() {
    static CohortClient* client = new CohortClient();
    return *client;
}

CohortClient::CohortClient() : CohortClient(Dependencies{}) {}

CohortClient::CohortClient(Dependencies dependencies)
    : config_(dependencies.config ? *dependencies.config : Config::shared()),
      transport_(dependencies.transport ? std::move(dependencies.transport) : HttpTransport::shared()) {
    background_.setMaxThreadCount(2);
}

CohortClient::~CohortClient() { background_.waitForDone(); }

void CohortClient::waitForBackgroundWork() { background_.waitForDone(); }

std::optional<QUrl> CohortClient::endpoint(const QStringList& segments) const {
    const std::optional<QString> base = config_.cohortApiBaseURL();
    if (!base)
        return std::nullopt;
    QUrl url(*base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    // Each segment is one path component: whatever it holds cannot leave the cohort's path.
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QStringList encoded;
    for (const QString& segment : segments)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    path += encoded.join(QLatin1Char('/'));
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void CohortClient::submit(const QString& installShareId, const QString& isoDate,
                          const QMap<QString, double>& shares, int promptCount) {
    const std::optional<QUrl> url = endpoint({QStringLiteral("cohort"), QStringLiteral("submit")});
    if (!url)
        return;
    const double breadth = shares.value(QStringLiteral("breadth_of_approach"), 0);
    const double info = shares.value(QStringLiteral("information_management"), 0);
    const double task = shares.value(QStringLiteral("task_management"), 0);
    const double quant = shares.value(QStringLiteral("quantitative"), 0);
    // JSON has no NaN or infinity.
    if (!std::isfinite(breadth) || !std::isfinite(info) || !std::isfinite(task) || !std::isfinite(quant)) {
        Logger::log(QStringLiteral("cohort-submit: payload serialization failed"));
        return;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.timeout = submitTimeout;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("installShareId"), installShareId},
                                             {QStringLiteral("isoDate"), isoDate},
                                             {QStringLiteral("breadthShare"), breadth},
                                             {QStringLiteral("infoShare"), info},
                                             {QStringLiteral("taskShare"), task},
                                             {QStringLiteral("quantShare"), quant},
                                             {QStringLiteral("promptCount"), promptCount}})
                       .toJson(QJsonDocument::Compact);
    background_.start([transport = transport_, request, isoDate, promptCount] {
        const HttpResponse response = transport->send(request);
        if (!response.hasResponse())
            Logger::log(QStringLiteral("cohort-submit: failed — ") + transportFailure(response));
        else if (isRefused(response))
            Logger::log(QStringLiteral("cohort-submit: HTTP %1").arg(response.status));
        else
            Logger::log(QStringLiteral("cohort-submit: ok (%1, %2 prompts)").arg(isoDate).arg(promptCount));
    });
}

std::optional<CohortClient::PercentileResponse> CohortClient::fetchPercentile(const QString& installShareId,
                                                                              const QString& isoDate,
                                                                              const QString& dim) {
    expectWorkerThread("CohortClient::fetchPercentile");
    std::optional<QUrl> url = endpoint({QStringLiteral("cohort"), QStringLiteral("percentile")});
    if (!url)
        return std::nullopt;
    // Each value is percent-encoded whole, so that "&", "=" or "+" in it stay inside its item.
    QStringList items;
    for (const auto& [key, value] : {std::pair{QStringLiteral("installShareId"), installShareId},
                                     std::pair{QStringLiteral("isoDate"), isoDate},
                                     std::pair{QStringLiteral("dim"), dim}})
        items << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    url->setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);

    HttpRequest request;
    request.method = "GET";
    request.url = *url;
    request.timeout = percentileTimeout;
    const HttpResponse response = transport_->send(request);
    if (!response.hasResponse()) {
        Logger::log(QStringLiteral("cohort-percentile: request failed — ") + transportFailure(response));
        return std::nullopt;
    }
    if (!isSuccess(response)) {
        Logger::log(QStringLiteral("cohort-percentile: non-2xx response"));
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonValue data = document.isObject() ? document.object().value(QLatin1String("data")) : QJsonValue();
    if (!data.isObject()) {
        Logger::log(QStringLiteral("cohort-percentile: parse failure"));
        return std::nullopt;
    }
    const QJsonObject fields = data.toObject();
    PercentileResponse answer;
    answer.cohortSize = integer(fields.value(QLatin1String("cohortSize"))).value_or(0);
    answer.percentile = integer(fields.value(QLatin1String("percentile")));
    const QJsonValue answeredDim = fields.value(QLatin1String("dim"));
    answer.dim = answeredDim.isString() ? answeredDim.toString() : dim;
    Logger::log(QStringLiteral("cohort-percentile: cohort=%1, percentile=%2, dim=%3")
                    .arg(answer.cohortSize)
                    .arg(answer.percentile ? QString::number(*answer.percentile) : QStringLiteral("null"))
                    .arg(answer.dim));
    return answer;
}

void CohortClient::deleteAll(const QString& installShareId) {
    const std::optional<QUrl> url = endpoint({QStringLiteral("cohort"), installShareId});
    if (!url)
        return;
    HttpRequest request;
    request.method = "DELETE";
    request.url = *url;
    request.timeout = deleteTimeout;
    background_.start([transport = transport_, request] {
        const HttpResponse response = transport->send(request);
        if (!response.hasResponse())
            Logger::log(QStringLiteral("cohort-delete: failed — ") + transportFailure(response));
        else if (isRefused(response))
            Logger::log(QStringLiteral("cohort-delete: HTTP %1").arg(response.status));
        else
            Logger::log(QStringLiteral("cohort-delete: ok"));
    });
}
