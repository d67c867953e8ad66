#pragma once

#include "Platform/foundation/Clock.h"
#include "core/GreetingHeadline.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>

class Database;
class QThreadPool;
class WakeNotice;

// Makes sure yesterday is analysed once: a catch-up at start, after every wake and daily at the
// configured local hour, debounced to one per 30 s and never beside a running analysis. Each catch-up
// that passes prunes prompts older than 60 days. A main-thread object; the analysis runs on the worker
// pool and reaches the scheduler's state only while it still exists.
class Scheduler {
public:
    static constexpr double debounceSeconds = 30;
    static constexpr int daysToKeep = 60;

    // Collaborators; an empty field takes the default beside it.
    struct Dependencies {
        std::shared_ptr<Clock> clock; // Clock::system()
        WakeNotice* wake = nullptr;   // systemWakeNotice(): the workspace's wake notices
        Database* store = nullptr;    // Database::shared()
        // Blocking, on a worker; the day stores itself: Analyzer::analyze.
        std::function<void(const QString& date, GreetingHeadline::Mode mode)> analyze;
        QThreadPool* pool = nullptr; // QThreadPool::globalInstance()
    };

    // The hour is passed to the calendar as it is (0-23 expected).
    explicit Scheduler(int hour);
    Scheduler(int hour, Dependencies dependencies);
    ~Scheduler(); // stops; an analysis that runs finishes without it
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void start();
    // Disarms the timer and the wake observer; cancels nothing that runs.
    void stop();

    // From the start of an analysis until it has returned or failed.
    bool isAnalysisInFlight() const;

    // The next time the wall clock of `timeZone` shows `hour`:00:00 after `now`. A skipped hour fires
    // where the clock resumes; a repeated hour fires at its first occurrence only.
    static QDateTime nextFireDate(int hour, const QDateTime& now);
    static QDateTime nextFireDate(int hour, const QDateTime& now, const QTimeZone& timeZone);

    struct State;

private:
    std::shared_ptr<State> state_;
};
