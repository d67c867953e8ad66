#pragma once

#include <chrono>

#include "Platform/analytics/AnalyticsClient.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/SerialQueue.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class Config;

// The one road of every analytics event. It starts the analytics client only while consent is
// granted and a project key is configured, and sends on its own serial queue; it never reports
// an error to its callers.
class Analytics {
public:
    static Analytics& shared();
    // The shared instance when something has used it, else null (never creates it).
    static Analytics* sharedIfCreated();

    Analytics(std::shared_ptr<AnalyticsClient> client, const Config& config, const Bundle& bundle = Bundle::main());
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // The synchronous operations below wait for the queue; called from a block already on the
    // queue they run in place instead of waiting for themselves.
    void configureIfConsented();
    void setOptedIn(bool optedIn);
    // Asks the client to send what is buffered; with a limit, then waits up to that long for the
    // delivery (the client keeps nothing on disk: what is still buffered at exit is lost).
    void flush(std::chrono::milliseconds waitForDelivery = std::chrono::milliseconds::zero());
    void resetIdentity();

    // Returns at once. Dropped unless consent is granted now and still when its turn comes, the
    // generation is unchanged (the expected one when given) and the client is configured.
    void track(const QString& event, const std::optional<QVariantMap>& properties = std::nullopt,
               const std::optional<QVariantMap>& setPersonProperties = std::nullopt,
               std::optional<quint64> expectedConsentGeneration = std::nullopt);

    // Waits until every block queued so far has run.
    void waitUntilIdle();

private:
    template <typename F> void onQueue(F&& block) {
        if (queue_.isCurrent())
            block();
        else
            queue_.sync(std::forward<F>(block));
    }
    void startClientOnQueue();

    std::shared_ptr<AnalyticsClient> client_;
    const Config& config_;
    const Bundle& bundle_;
    bool configured_ = false; // read and written on queue_ only
    // Last member: destroyed first, so the blocks it still drains see every other member alive.
    SerialQueue queue_{QStringLiteral("com.quorrin.velmorith.analytics")};
};
