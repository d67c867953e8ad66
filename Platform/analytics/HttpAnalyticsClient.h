#pragma once

#include "AnalyticsClient.h"
#include "Platform/http/HttpTransport.h"

#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Sends events in JSON batches, `POST {host}/batch/` with {"api_key", "batch": [...]}, from a
// thread of its own, so no caller ever waits for the network. At most `queueCapacity` events wait
// (the oldest go first); a batch that fails with a connection error, a time-out, 408, 429 or a 5xx
// goes back to the front of the queue and is tried again at the next flush.
class HttpAnalyticsClient final : public AnalyticsClient {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t queueCapacity = 1000;
    static constexpr std::size_t maxBatchSize = 100;

    explicit HttpAnalyticsClient(std::shared_ptr<HttpTransport> transport, Clock clock = {});
    ~HttpAnalyticsClient() override;

    void setup(const AnalyticsClientConfiguration& configuration) override;
    void identify(const QString& distinctId, const QVariantMap& personProperties) override;
    void capture(const QString& event, const QVariantMap& properties, const QVariantMap& personProperties) override;
    void flush() override;
    bool waitForDelivery(std::chrono::milliseconds limit) override;
    void optIn() override;
    void optOut() override;
    void reset() override;

    // Sends if the flush interval has run out by the clock; the client's own thread calls this
    // every second, tests call it after moving their clock on.
    void checkFlushTimer();

    std::size_t queuedCount() const;

private:
    void enqueueLocked(const QString& event, QJsonObject properties);
    bool timerDueLocked() const;
    void run();
    void deliverLocked(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<HttpTransport> transport_;
    Clock clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable delivered_;
    // Flushes asked for, and those whose delivery round has ended.
    std::uint64_t flushesRequested_ = 0;
    std::uint64_t flushesServed_ = 0;
    AnalyticsClientConfiguration configuration_;
    bool configured_ = false;
    bool optedOut_ = false;
    bool sendRequested_ = false;
    bool stopping_ = false;
    QString distinctId_;
    std::deque<QJsonObject> queue_;
    // How many events at the front of the queue were there when flush() was last called: an
    // opt-out still lets these go out once (they were buffered with consent).
    std::size_t flushedCount_ = 0;
    std::chrono::steady_clock::time_point lastSendAt_{};
    std::thread worker_;
};
