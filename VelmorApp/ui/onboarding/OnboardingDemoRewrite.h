#pragma once

#include "core/CoachingVoice.h"
#include "services/RewritePrompts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The demo's live rewrite of a prompt the user typed, as the mentor does it: the weakest measure
// (or the fallback), then a rewrite through it in the user's voice. Only the redacted prompt leaves
// the process; the prompt is never logged. One runs at a time; a run is never cancelled and
// reports through the signals on the main thread, so a demo screen built again meanwhile receives
// the late answer. Nothing waits for a run: its workers hold copies of what they need, and once this
// object is gone they end on their own and their answer is dropped.
class OnboardingDemoRewrite final : public QObject {
    Q_OBJECT
public:
    // The service calls, made on a worker thread with the redacted text.
    struct Service {
        std::function<std::optional<QString>(const QString& text)> weakestDimension;
        std::function<RewritePrompts::RewriteResult(const QString& isoDate, const QString& text,
                                                    const QString& measure, CoachingVoice voice)>
            rewrite;
        std::function<CoachingVoice()> voice; // read on the main thread
        std::function<QString()> today;       // "yyyy-MM-dd"
    };
    // The shared scorer and client with the shared configuration's voice.
    static Service liveService();

    explicit OnboardingDemoRewrite(Service service, QObject* parent = nullptr);

    bool inFlight() const { return inFlight_; }
    // Starts a run for `prompt` (trimmed, not empty); `fallbackMeasure` stands in for a weakest
    // measure the service does not name. Does nothing while a run is in flight.
    void start(const QString& prompt, const QString& fallbackMeasure);

signals:
    void measureKnown(const QString& measure);
    void succeeded(const QString& rewritten);
    void failed();

private:
    void rewriteThrough(const QString& redacted, const QString& measure);

    Service service_;
    bool inFlight_ = false;
};
