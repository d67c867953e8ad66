#include "RecordingAnalyticsClient.h"

#include <QStringList>

void RecordingAnalyticsClient::record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

void RecordingAnalyticsClient::setup(const AnalyticsClientConfiguration& configuration) {
    {
        std::lock_guard lock(mutex_);
        configuration_ = configuration;
    }
    record({Kind::setup, {}, {}, {}});
}

void RecordingAnalyticsClient::identify(const QString& distinctId, const QVariantMap& personProperties) {
    record({Kind::identify, distinctId, {}, personProperties});
}

void RecordingAnalyticsClient::capture(const QString& event, const QVariantMap& properties,
                                       const QVariantMap& personProperties) {
    record({Kind::capture, event, properties, personProperties});
}

void RecordingAnalyticsClient::flush() { record({Kind::flush, {}, {}, {}}); }
void RecordingAnalyticsClient::optIn() { record({Kind::optIn, {}, {}, {}}); }
void RecordingAnalyticsClient::optOut() { record({Kind::optOut, {}, {}, {}}); }
void RecordingAnalyticsClient::reset() { record({Kind::reset, {}, {}, {}}); }

std::vector<RecordingAnalyticsClient::Call> RecordingAnalyticsClient::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordingAnalyticsClient::Call> RecordingAnalyticsClient::captures() const {
    std::vector<Call> result;
    for (const Call& call : calls())
        if (call.kind == Kind::capture)
            result.push_back(call);
    return result;
}

QStringList RecordingAnalyticsClient::capturedEvents() const {
    QStringList names;
    for (const Call& call : captures())
        names.append(call.name);
    return names;
}

QStringList RecordingAnalyticsClient::callNames() const {
    QStringList names;
    for (const Call& call : calls()) {
        switch (call.kind) {
        case Kind::setup: names.append(QStringLiteral("setup")); break;
        case Kind::identify: names.append(QStringLiteral("identify")); break;
        case Kind::capture: names.append(QStringLiteral("capture:") + call.name); break;
        case Kind::flush: names.append(QStringLiteral("flush")); break;
        case Kind::optIn: names.append(QStringLiteral("opt_in")); break;
        case Kind::optOut: names.append(QStringLiteral("opt_out")); break;
        case Kind::reset: names.append(QStringLiteral("reset")); break;
        }
    }
    return names;
}

int RecordingAnalyticsClient::setupCount() const {
    int count = 0;
    for (const Call& call : calls())
        count += call.kind == Kind::setup ? 1 : 0;
    return count;
}

AnalyticsClientConfiguration RecordingAnalyticsClient::lastConfiguration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}
