#include "OnDemandTodayAnalysis.h"

#include "Platform/foundation/ErrorText.h"
#include "analysis/Analyzer.h"
#include "core/Logger.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

OnDemandTodayAnalysis::OnDemandTodayAnalysis(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    if (!deps_.clock)
        deps_.clock = Clock::system();
    if (!deps_.hasCompletedAnalysis)
        deps_.hasCompletedAnalysis = [](const QString& date) {
            return Database::shared().hasCompletedAnalysis(date);
        };
    if (!deps_.countUnassistedPromptsToday)
        deps_.countUnassistedPromptsToday = [] { return Database::shared().countUnassistedPromptsToday(); };
    if (!deps_.analyze)
        deps_.analyze = [](const QString& date) { Analyzer::analyze(date, GreetingHeadline::Mode::morning); };
    if (!deps_.pool)
        deps_.pool = QThreadPool::globalInstance();
}

void OnDemandTodayAnalysis::maybeRun(const QString& today) {
    if (deps_.hasCompletedAnalysis(today))
        return;
    if (inFlight_) {
        Logger::log(QStringLiteral("popover: on-demand analysis already in flight, skipping"));
        return;
    }
    const QDateTime now = deps_.clock->now();
    // A clock set back gives a negative difference, which is less than the hour too.
    if (lastStartedAt_ && lastStartedAt_->msecsTo(now) < minimumSecondsBetweenStarts * 1000)
        return;
    const int prompts = deps_.countUnassistedPromptsToday();
    if (prompts < minimumPrompts)
        return;

    inFlight_ = true;
    lastStartedAt_ = now;
    Logger::log(QStringLiteral("popover: kicking off on-demand today's analysis for %1 (%2 prompts)")
                    .arg(today)
                    .arg(prompts));
    const QPointer<OnDemandTodayAnalysis> self(this);
    const std::function<void(const QString&)> analyze = deps_.analyze;
    deps_.pool->start([self, analyze, today] {
        try {
            analyze(today);
            Logger::log(QStringLiteral("popover: on-demand today's analysis completed for ") + today);
        } catch (...) {
            Logger::log(QStringLiteral("popover: on-demand today's analysis failed: ") +
                        errorText(std::current_exception()));
        }
        // The result is not shown: the next summon renders from the store.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [self] {
                    if (self)
                        self->inFlight_ = false;
                },
                Qt::QueuedConnection);
    });
}
