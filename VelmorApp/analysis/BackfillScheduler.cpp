#include "BackfillScheduler.h"

#include "Analyzer.h"
#include "InstantScorer.h"
#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/WakeNotice.h"
#include "SystemWake.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "telemetry/Funnel.h"

#include <QThreadPool>

#include <exception>
#include <mutex>
#include <optional>

namespace {

std::mutex& postScoringLock() {
    static std::mutex lock;
    return lock;
}
BackfillScheduler::PostScoringHandOffs& installedHandOffs() {
    static auto* handOffs = new BackfillScheduler::PostScoringHandOffs();
    return *handOffs;
}
BackfillScheduler::PostScoringServices& postScoringServices() {
    static auto* services = new BackfillScheduler::PostScoringServices();
    return *services;
}

} // namespace

struct BackfillScheduler::State : std::enable_shared_from_this<State> {
    explicit State(Dependencies d) : deps(std::move(d)) {}

    void scheduleInitialTick();
    void scheduleRecurring();
    void registerWakeObserver();
    void replaceTimer(std::optional<Clock::Token> timer);
    void onTick();
    void finishTick();

    Dependencies deps;
    std::optional<Clock::Token> timer;
    std::optional<quint64> wakeObserver;
    bool inFlight = false;
    std::optional<QDateTime> lastTickAt;
    SerialQueue stateQueue{QStringLiteral("com.quorrin.velmorith.backfill-state")};
};

void BackfillScheduler::defaultMarkFirstAnalysis(int promptCount) {
    Funnel::markFirstAnalysisIfFirst(promptCount);
}

void BackfillScheduler::defaultRecordStreakMilestone(const QString& practice, int milestone) {
    Funnel::recordStreakMilestoneIfNew(practice, milestone);
}

void BackfillScheduler::installPostScoringHandOffs(PostScoringHandOffs handOffs) {
    std::lock_guard guard(postScoringLock());
    installedHandOffs() = std::move(handOffs);
}

void BackfillScheduler::setPostScoringServicesForTesting(PostScoringServices services) {
    std::lock_guard guard(postScoringLock());
    postScoringServices() = std::move(services);
}

void BackfillScheduler::runPostScoringChecks(int scoredCount) {
    PostScoringHandOffs handOffs;
    PostScoringServices services;
    {
        std::lock_guard guard(postScoringLock());
        handOffs = installedHandOffs();
        services = postScoringServices();
    }
    if (handOffs.runMilestoneChecks)
        handOffs.runMilestoneChecks();
    if (handOffs.markFirstAnalysisIfFirst)
        handOffs.markFirstAnalysisIfFirst(scoredCount);
    if (handOffs.checkFirstTenMilestone)
        handOffs.checkFirstTenMilestone();

    Database& store = services.store ? *services.store : Database::shared();
    const PracticeStreak practice =
        services.activePractice ? services.activePractice() : Config::shared().activePracticeStreak();
    const QDateTime now = services.now ? services.now() : QDateTime::currentDateTimeUtc();
    const int streak = store.currentStreak(practice, now);
    if ((streak == 7 || streak == 14 || streak == 30 || streak == 60 || streak == 90) &&
        handOffs.recordStreakMilestoneIfNew)
        handOffs.recordStreakMilestoneIfNew(toString(practice), streak);

    NotificationCenter::shared().post(InstantScorer::scoringDidLandNotification);
}

BackfillScheduler::BackfillScheduler() : BackfillScheduler(Dependencies{}) {}

BackfillScheduler::BackfillScheduler(Dependencies d) {
    if (!d.clock)
        d.clock = Clock::system();
    if (!d.wake)
        d.wake = &systemWakeNotice();
    if (!d.store)
        d.store = &Database::shared();
    if (!d.scoreBatch)
        d.scoreBatch = [](const QList<Database::PromptRow>& rows) { return Analyzer::scoreBatch(rows); };
    if (!d.isInFlight)
        d.isInFlight = [](std::int64_t id) { return InstantScorer::isInFlight(id); };
    if (!d.postScoringChecks)
        d.postScoringChecks = [](int count) { runPostScoringChecks(count); };
    if (!d.pool)
        d.pool = QThreadPool::globalInstance();
    state_ = std::make_shared<State>(std::move(d));
}

BackfillScheduler::~BackfillScheduler() {
    stop();
}

void BackfillScheduler::start() {
    stop();
    state_->scheduleInitialTick();
    state_->registerWakeObserver();
}

void BackfillScheduler::stop() {
    state_->replaceTimer(std::nullopt);
    if (state_->wakeObserver) {
        state_->deps.wake->remove(*state_->wakeObserver);
        state_->wakeObserver.reset();
    }
}

bool BackfillScheduler::isTickInFlight() const {
    return state_->stateQueue.sync([this] { return state_->inFlight; });
}

void BackfillScheduler::State::replaceTimer(std::optional<Clock::Token> next) {
    const std::optional<Clock::Token> previous = stateQueue.sync([&] {
        const std::optional<Clock::Token> old = timer;
        timer = next;
        return old;
    });
    if (previous)
        deps.clock->cancel(*previous);
}

void BackfillScheduler::State::scheduleInitialTick() {
    const std::weak_ptr<State> weak = weak_from_this();
    replaceTimer(deps.clock->schedule(initialDelaySeconds, [weak] {
        if (const auto self = weak.lock()) {
            self->onTick();
            self->scheduleRecurring();
        }
    }));
    Logger::log(QStringLiteral("backfill: initial tick in %1s, then every %2s")
                    .arg(static_cast<int>(initialDelaySeconds))
                    .arg(static_cast<int>(tickIntervalSeconds)));
}

void BackfillScheduler::State::scheduleRecurring() {
    const std::weak_ptr<State> weak = weak_from_this();
    replaceTimer(deps.clock->scheduleRepeating(tickIntervalSeconds, tickIntervalSeconds, [weak] {
        if (const auto self = weak.lock())
            self->onTick();
    }));
}

void BackfillScheduler::State::registerWakeObserver() {
    if (wakeObserver)
        deps.wake->remove(*wakeObserver);
    const std::weak_ptr<State> weak = weak_from_this();
    wakeObserver = deps.wake->observe([weak] {
        Logger::log(QStringLiteral("backfill: system woke from sleep — running tick"));
        if (const auto self = weak.lock())
            self->onTick();
    });
}

void BackfillScheduler::State::onTick() {
    const QDateTime now = deps.clock->now();
    const bool passed = stateQueue.sync([&] {
        if (inFlight)
            return false;
        inFlight = true;
        lastTickAt = now;
        return true;
    });
    if (!passed) {
        Logger::log(QStringLiteral("backfill: tick skipped (previous call still in flight)"));
        return;
    }

    QList<Database::PromptRow> kept;
    for (const Database::PromptRow& row : deps.store->unscoredPromptsToday(promptsPerTick))
        if (!deps.isInFlight(row.id))
            kept.append(row);
    if (kept.isEmpty()) {
        Logger::log(QStringLiteral("backfill: tick — nothing to score"));
        stateQueue.sync([this] { inFlight = false; });
        return;
    }
    Logger::log(QStringLiteral("backfill: tick — %1 unscored prompts queued").arg(kept.size()));

    const std::weak_ptr<State> weak = weak_from_this();
    auto scoreBatch = deps.scoreBatch;
    auto postScoringChecks = deps.postScoringChecks;
    deps.pool->start([weak, kept, scoreBatch, postScoringChecks] {
        try {
            const int stored = scoreBatch(kept);
            // A batch that stored nothing has nothing to announce: the checks could otherwise report
            // a first analysis that never happened.
            if (stored > 0) {
                const int count = static_cast<int>(kept.size());
                runOnMain([postScoringChecks, count] { postScoringChecks(count); });
            } else {
                Logger::log(QStringLiteral("backfill: batch of %1 stored nothing").arg(kept.size()));
            }
        } catch (...) {
            Logger::log(QStringLiteral("backfill: tick failed: ") + errorText(std::current_exception()));
        }
        if (const auto self = weak.lock())
            self->finishTick();
    });
}

void BackfillScheduler::State::finishTick() {
    stateQueue.sync([this] { inFlight = false; });
}
