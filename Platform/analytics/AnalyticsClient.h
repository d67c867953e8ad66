#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>

struct AnalyticsClientConfiguration {
    QString projectKey;
    QString host; // base URL of the analytics service
    bool captureApplicationLifecycleEvents = false;
    bool captureScreenViews = false;
    int flushAt = 20; // send once this many events are buffered
    std::chrono::milliseconds flushInterval{30'000};
    bool captureErrors = true;
    // Where a fatal signal is recorded for the next launch to report; empty: signals are not captured.
    QString crashRecordPath;
};

// The product-analytics client the facade drives. Every call returns at once; delivery happens
// elsewhere. Calls before `setup` are ignored.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void setup(const AnalyticsClientConfiguration& configuration) = 0;
    virtual void identify(const QString& distinctId, const QVariantMap& personProperties) = 0;
    // `personProperties` are set on the person along with the event (may be empty).
    virtual void capture(const QString& event, const QVariantMap& properties,
                         const QVariantMap& personProperties) = 0;
    virtual void flush() = 0;  // send what is buffered now
    // Waits until what the last flush asked for has been sent (or given up), at most `limit`;
    // whether it has. A client that delivers nothing itself has nothing to wait for.
    virtual bool waitForDelivery(std::chrono::milliseconds limit) {
        (void)limit;
        return true;
    }
    virtual void optIn() = 0;
    virtual void optOut() = 0; // from now on nothing new is buffered or sent
    virtual void reset() = 0;  // forget the identity; a fresh anonymous one follows
};
