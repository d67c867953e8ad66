#include "ui/onboarding/OnboardingDemoRewrite.h"

#include "core/Config.h"
#include "core/DayKeys.h"
#include "core/Logger.h"
#include "core/Redaction.h"
#include "mentor/MentorScorer.h"
#include "services/PondrelLlmClient.h"

#include "Platform/foundation/ErrorText.h"
#include "ui/design/WorkerTask.h"

#include <exception>
#include <memory>
#include <stdexcept>

OnboardingDemoRewrite::Service OnboardingDemoRewrite::liveService() {
    Service s;
    s.weakestDimension = [](const QString& text) { return MentorScorer::weakestDimension(text); };
    s.rewrite = [](const QString& isoDate, const QString& text, const QString& measure, CoachingVoice voice) {
        return PondrelLlmClient::shared().rewrite(isoDate, text, measure, voice);
    };
    s.voice = [] { return Config::shared().coachingVoice(); };
    s.today = [] { return Analyzer::todayISODate(); };
    return s;
}

OnboardingDemoRewrite::OnboardingDemoRewrite(Service service, QObject* parent)
    : QObject(parent), service_(std::move(service)) {}

void OnboardingDemoRewrite::start(const QString& prompt, const QString& fallbackMeasure) {
    if (inFlight_)
        return;
    inFlight_ = true;
    // The service sees what the mentor would send: the draft with its private details masked.
    const QString redacted = Redaction::redact(prompt);
    const auto weakest = service_.weakestDimension;
    auto answer = std::make_shared<std::optional<QString>>();
    runOnWorkerFor(
        this,
        [weakest, redacted, answer] {
            if (weakest)
                *answer = weakest(redacted);
        },
        // A failed reading falls back like an unnamed measure.
        [this, redacted, fallbackMeasure, answer](std::exception_ptr) {
            rewriteThrough(redacted, answer->value_or(fallbackMeasure));
        });
}

void OnboardingDemoRewrite::rewriteThrough(const QString& redacted, const QString& measure) {
    emit measureKnown(measure);
    const CoachingVoice voice = service_.voice ? service_.voice() : CoachingVoice::socratic;
    const QString today = service_.today ? service_.today() : Analyzer::todayISODate();
    const auto rewrite = service_.rewrite;
    auto rewritten = std::make_shared<QString>();
    runOnWorkerFor(
        this,
        [rewrite, today, redacted, measure, voice, rewritten] {
            if (!rewrite)
                throw std::runtime_error("no rewrite service");
            *rewritten = rewrite(today, redacted, measure, voice).rewritten;
        },
        [this, rewritten](std::exception_ptr error) {
            inFlight_ = false;
            if (!error) {
                emit succeeded(*rewritten);
            } else {
                Logger::log(QStringLiteral("onboarding rewrite failed: ") + errorText(error));
                emit failed();
            }
        });
}
