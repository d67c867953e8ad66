#pragma once

#include "Platform/analytics/AnalyticsClient.h"

#include <mutex>
#include <vector>

// Records every call, in order, and sends nothing.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    enum class Kind { setup, identify, capture, flush, optIn, optOut, reset };
    struct Call {
        Kind kind;
        QString name; // the event of a capture, the distinct id of an identify
        QVariantMap properties;
        QVariantMap personProperties;
    };

    void setup(const AnalyticsClientConfiguration& configuration) override;
    void identify(const QString& distinctId, const QVariantMap& personProperties) override;
    void capture(const QString& event, const QVariantMap& properties, const QVariantMap& personProperties) override;
    void flush() override;
    void optIn() override;
    void optOut() override;
    void reset() override;

    std::vector<Call> calls() const;
    std::vector<Call> captures() const;
    QStringList capturedEvents() const;
    // "setup", "identify", "capture:<event>", "flush", "opt_in", "opt_out", "reset"
    QStringList callNames() const;
    int setupCount() const;
    AnalyticsClientConfiguration lastConfiguration() const;

private:
    void record(Call call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    AnalyticsClientConfiguration configuration_;
};
