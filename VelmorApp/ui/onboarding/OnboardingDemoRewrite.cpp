#include "ui/onboarding/OnboardingDemoRewrite.h"

#include "core/Config.h"
#include "core/DayKeys.h"
#include "core/Logger.h"
#include "core/Redaction.h"
#include "mentor/MentorScorer.h"
#include "services/PondrelLlmClient.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <exception>

namespace {

struct RewriteOutcome {
    std::optional<QString> rewritten;
    QString error;
};

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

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
    : QObject(parent), service_(std::move(service)), pool_(new QThreadPool(this)) {
    pool_->setMaxThreadCount(1);
}

OnboardingDemoRewrite::~OnboardingDemoRewrite() {
    pool_->waitForDone();
}

void OnboardingDemoRewrite::waitForWorkers() {
    pool_->waitForDone();
}

void OnboardingDemoRewrite::start(const QString& prompt, const QString& fallbackMeasure) {
    if (inFlight_)
        return;
    inFlight_ = true;
    // The service sees what the mentor would send: the draft with its private details masked.
    const QString redacted = Redaction::redact(prompt);
    const auto weakest = service_.weakestDimension;
    QtConcurrent::run(pool_, [weakest, redacted]() -> std::optional<QString> {
        if (!weakest)
            return std::nullopt;
        try {
            return weakest(redacted);
        } catch (...) {
            return std::nullopt;
        }
    }).then(this, [this, redacted, fallbackMeasure](const std::optional<QString>& answer) {
        const QString measure = answer.value_or(fallbackMeasure);
        emit measureKnown(measure);
        const CoachingVoice voice = service_.voice ? service_.voice() : CoachingVoice::socratic;
        const QString today = service_.today ? service_.today() : Analyzer::todayISODate();
        const auto rewrite = service_.rewrite;
        QtConcurrent::run(pool_, [rewrite, today, redacted, measure, voice] {
            RewriteOutcome outcome;
            try {
                if (!rewrite)
                    throw std::runtime_error("no rewrite service");
                outcome.rewritten = rewrite(today, redacted, measure, voice).rewritten;
            } catch (...) {
                outcome.error = describe(std::current_exception());
            }
            return outcome;
        }).then(this, [this](const RewriteOutcome& outcome) {
            inFlight_ = false;
            if (outcome.rewritten) {
                emit succeeded(*outcome.rewritten);
            } else {
                Logger::log(QStringLiteral("onboarding rewrite failed: ") + outcome.error);
                emit failed();
            }
        });
    });
}
