#pragma once

#include "Platform/foundation/Clock.h"
#include "core/PracticeStreak.h"
#include "store/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QThreadPool;
class WakeNotice;

// Scores today's prompts that instant scoring skipped or failed: a tick 30 s after start, then
// every 900 s and on every wake, at most 20 prompts a tick. A main-thread object; the scoring runs on
// the worker pool and reaches the scheduler's state only while it still exists.
class BackfillScheduler {
public:
    static constexpr double initialDelaySeconds = 30;
    static constexpr double tickIntervalSeconds = 900;
    static constexpr int promptsPerTick = 20;

    static void defaultMarkFirstAnalysis(int promptCount);
    static void defaultRecordStreakMilestone(const QString& practice, int milestone);

    // Collaborators; an empty field takes the default beside it.
    struct Dependencies {
        std::shared_ptr<Clock> clock; // Clock::system()
        WakeNotice* wake = nullptr;   // systemWakeNotice(): the workspace's wake notices
        Database* store = nullptr;    // Database::shared()
        std::function<int(const QList<Database::PromptRow>&)> scoreBatch; // Analyzer::scoreBatch
        std::function<bool(std::int64_t)> isInFlight;                     // InstantScorer::isInFlight
        std::function<void(int scoredCount)> postScoringChecks;           // runPostScoringChecks
        QThreadPool* pool = nullptr;                                      // QThreadPool::globalInstance()
    };

    // Where the post-scoring checks reach the milestones and the funnel. The milestone members are
    // installed by whoever owns the milestones (until then they do nothing); the funnel members
    // default to the activation funnel.
    struct PostScoringHandOffs {
        std::function<void()> runMilestoneChecks; // on today's tiles
        std::function<void(int promptCount)> markFirstAnalysisIfFirst = defaultMarkFirstAnalysis;
        std::function<void()> checkFirstTenMilestone;
        std::function<void(const QString& practice, int milestone)> recordStreakMilestoneIfNew =
            defaultRecordStreakMilestone;
    };
    static void installPostScoringHandOffs(PostScoringHandOffs handOffs);

    // What the streak step reads; an empty field takes the default.
    struct PostScoringServices {
        Database* store = nullptr;                      // Database::shared()
        std::function<PracticeStreak()> activePractice; // Config::shared().activePracticeStreak()
        std::function<QDateTime()> now;                 // the wall clock
    };
    static void setPostScoringServicesForTesting(PostScoringServices services);

    // Milestones, first analysis, first ten, streak milestones, then "scoring did land". Main thread.
    static void runPostScoringChecks(int scoredCount);

    BackfillScheduler();
    explicit BackfillScheduler(Dependencies dependencies);
    ~BackfillScheduler(); // stops; a batch being scored finishes without it
    BackfillScheduler(const BackfillScheduler&) = delete;
    BackfillScheduler& operator=(const BackfillScheduler&) = delete;

    void start();
    // Disarms the timer and the wake observer; cancels nothing that runs.
    void stop();

    // From a tick's gate until its batch has finished.
    bool isTickInFlight() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
