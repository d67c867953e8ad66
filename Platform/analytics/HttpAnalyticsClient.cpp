#include "HttpAnalyticsClient.h"

#include "FatalSignalRecorder.h"
#include "Platform/foundation/Iso8601.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

bool isRetryable(const HttpResponse& response) {
    if (!response.hasResponse())
        return true;
    return response.status == 408 || response.status == 429 || response.status >= 500;
}

QString anonymousId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace

HttpAnalyticsClient::HttpAnalyticsClient(std::shared_ptr<HttpTransport> transport, Clock clock)
    : transport_(std::move(transport)), clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
      distinctId_(anonymousId()) {
    worker_ = std::thread([this] { run(); });
}

HttpAnalyticsClient::~HttpAnalyticsClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    delivered_.notify_all();
    worker_.join();
}

void HttpAnalyticsClient::setup(const AnalyticsClientConfiguration& configuration) {
    std::lock_guard lock(mutex_);
    configuration_ = configuration;
    if (configuration_.flushAt < 1)
        configuration_.flushAt = 1;
    configured_ = true;
    lastSendAt_ = clock_();
    if (configuration_.captureErrors && !configuration_.crashRecordPath.isEmpty()) {
        if (auto signalName = FatalSignalRecorder::takeRecord(configuration_.crashRecordPath))
            enqueueLocked(QStringLiteral("$exception"),
                          QJsonObject{{QStringLiteral("$exception_type"), *signalName},
                                      {QStringLiteral("$exception_message"), QStringLiteral("Fatal signal ") + *signalName},
                                      {QStringLiteral("$exception_level"), QStringLiteral("fatal")}});
        FatalSignalRecorder::install(configuration_.crashRecordPath);
    }
}

void HttpAnalyticsClient::identify(const QString& distinctId, const QVariantMap& personProperties) {
    std::lock_guard lock(mutex_);
    if (!configured_)
        return;
    distinctId_ = distinctId;
    QJsonObject properties;
    if (!personProperties.isEmpty())
        properties.insert(QStringLiteral("$set"), QJsonObject::fromVariantMap(personProperties));
    enqueueLocked(QStringLiteral("$identify"), properties);
}

void HttpAnalyticsClient::capture(const QString& event, const QVariantMap& properties,
                                  const QVariantMap& personProperties) {
    std::lock_guard lock(mutex_);
    if (!configured_)
        return;
    QJsonObject object = QJsonObject::fromVariantMap(properties);
    if (!personProperties.isEmpty())
        object.insert(QStringLiteral("$set"), QJsonObject::fromVariantMap(personProperties));
    enqueueLocked(event, object);
}

void HttpAnalyticsClient::enqueueLocked(const QString& event, QJsonObject properties) {
    if (optedOut_)
        return;
    queue_.push_back(QJsonObject{
        {QStringLiteral("event"), event},
        {QStringLiteral("distinct_id"), distinctId_},
        {QStringLiteral("properties"), properties},
        {QStringLiteral("timestamp"), Iso8601::velmor().string(QDateTime::currentDateTimeUtc())},
    });
    while (queue_.size() > queueCapacity) {
        queue_.pop_front();
        if (flushedCount_ > 0)
            --flushedCount_;
    }
    if (queue_.size() >= static_cast<std::size_t>(configuration_.flushAt)) {
        sendRequested_ = true;
        wake_.notify_all();
    }
}

void HttpAnalyticsClient::flush() {
    std::lock_guard lock(mutex_);
    if (!configured_)
        return;
    flushedCount_ = queue_.size();
    sendRequested_ = true;
    ++flushesRequested_;
    wake_.notify_all();
}

bool HttpAnalyticsClient::waitForDelivery(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t awaited = flushesRequested_;
    return delivered_.wait_for(lock, limit, [this, awaited] { return stopping_ || flushesServed_ >= awaited; });
}

void HttpAnalyticsClient::optIn() {
    std::lock_guard lock(mutex_);
    optedOut_ = false;
}

void HttpAnalyticsClient::optOut() {
    std::lock_guard lock(mutex_);
    optedOut_ = true;
    queue_.resize(std::min(queue_.size(), flushedCount_));
}

void HttpAnalyticsClient::reset() {
    std::lock_guard lock(mutex_);
    distinctId_ = anonymousId();
}

void HttpAnalyticsClient::checkFlushTimer() {
    std::lock_guard lock(mutex_);
    if (timerDueLocked()) {
        sendRequested_ = true;
        wake_.notify_all();
    }
}

std::size_t HttpAnalyticsClient::queuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool HttpAnalyticsClient::timerDueLocked() const {
    return configured_ && !queue_.empty() && clock_() - lastSendAt_ >= configuration_.flushInterval;
}

void HttpAnalyticsClient::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || sendRequested_; });
        if (stopping_)
            break;
        if (!sendRequested_ && !timerDueLocked())
            continue;
        sendRequested_ = false;
        const std::uint64_t serving = flushesRequested_;
        deliverLocked(lock);
        flushesServed_ = std::max(flushesServed_, serving);
        delivered_.notify_all();
    }
}

void HttpAnalyticsClient::deliverLocked(std::unique_lock<std::mutex>& lock) {
    lastSendAt_ = clock_();
    while (configured_ && !queue_.empty() && !stopping_) {
        // While opted out only the events flushed before the opt-out may leave.
        const std::size_t allowed = optedOut_ ? flushedCount_ : queue_.size();
        const std::size_t count = std::min(allowed, maxBatchSize);
        if (count == 0)
            return;
        std::vector<QJsonObject> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        const std::size_t flushedInBatch = std::min(flushedCount_, count);
        flushedCount_ -= flushedInBatch;

        QJsonArray events;
        for (const QJsonObject& event : batch)
            events.append(event);
        QString host = configuration_.host;
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(host + QStringLiteral("/batch/"));
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QJsonDocument(QJsonObject{{QStringLiteral("api_key"), configuration_.projectKey},
                                                 {QStringLiteral("batch"), events}})
                           .toJson(QJsonDocument::Compact);
        request.timeout = std::chrono::seconds(10);

        lock.unlock();
        const HttpResponse response = transport_->send(request);
        lock.lock();

        if (response.isSuccess() || !isRetryable(response))
            continue; // delivered, or refused for good: retrying would only block the queue
        if (optedOut_)
            return; // no second try once the user has opted out
        // Back to the front, in order; the next flush tries again.
        queue_.insert(queue_.begin(), batch.begin(), batch.end());
        flushedCount_ += flushedInBatch;
        while (queue_.size() > queueCapacity) {
            queue_.pop_front();
            if (flushedCount_ > 0)
                --flushedCount_;
        }
        return;
    }
}
