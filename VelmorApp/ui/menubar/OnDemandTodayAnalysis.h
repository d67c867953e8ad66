#pragma once

#include "Platform/foundation/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// Opening the popover may start the full daily analysis of today, at most once an hour, for a day
// with at least 3 real prompts that has no completed analysis yet. The gate runs on the main thread;
// the analysis on the worker pool, and only the in-flight flag's reset comes back, skipped once this
// object is gone. State is in memory only.
class OnDemandTodayAnalysis final : public QObject {
public:
    static constexpr qint64 minimumSecondsBetweenStarts = 3600;
    static constexpr int minimumPrompts = 3;

    struct Dependencies {
        std::shared_ptr<Clock> clock;                                  // Clock::system()
        std::function<bool(const QString& date)> hasCompletedAnalysis; // Database::shared()
        std::function<int()> countUnassistedPromptsToday;              // Database::shared()
        // Blocking, on a worker; throws on failure. Analyzer::analyze(date, morning).
        std::function<void(const QString& date)> analyze;
        QThreadPool* pool = nullptr; // QThreadPool::globalInstance()
    };

    explicit OnDemandTodayAnalysis(Dependencies dependencies, QObject* parent = nullptr);

    // The gate, then the start; `today` is "yyyy-MM-dd".
    void maybeRun(const QString& today);

    bool inFlight() const { return inFlight_; }
    std::optional<QDateTime> lastStartedAt() const { return lastStartedAt_; }

private:
    Dependencies deps_;
    bool inFlight_ = false;
    std::optional<QDateTime> lastStartedAt_;
};
