#pragma once

#include "store/Database.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QThreadPool;
class UserDefaults;

// Scores each freshly captured prompt within seconds: everything queued while one batch is being
// scored goes out as the next batch, on the worker pool, and only the newest prompt of a batch is
// announced. It never retries: a skipped or failed prompt stays unscored for the backfill. Process-
// wide state under one lock; callable from any thread.
namespace InstantScorer {

// The posts of a scored prompt (main thread, no object).
inline const QString promptScoredNotification = QStringLiteral("pondrelPromptScored");
inline const QString scoringDidLandNotification = QStringLiteral("com.quorrin.velmorith.scoringDidLand");

inline constexpr double coolDownSeconds = 120;

enum class WinReason { firstEver, stretch };
QString toString(WinReason reason); // "first_ever", "stretch"

struct PendingScore {
    Database::PromptRow row;
    bool verifiedSubmission = false; // only passed on to the announcement
};

// The collaborators; an empty field takes the default beside it.
struct Services {
    std::function<bool()> promptWidgetEnabled; // Config::shared().promptWidgetEnabled()
    std::function<int(const QList<Database::PromptRow>&)> scoreBatch; // Analyzer::scoreBatch
    Database* store = nullptr;                                        // Database::shared()
    std::function<QDateTime()> now;                                   // the wall clock
    std::function<QString()> todayISODate;                            // Analyzer::todayISODate()
    UserDefaults* defaults = nullptr;                                 // UserDefaults::standard()
    QThreadPool* pool = nullptr;                                      // QThreadPool::globalInstance()
    std::function<void(int scoredCount)> postScoringChecks; // BackfillScheduler::runPostScoringChecks
};
// For tests: collaborators of their own, and the state of a fresh process. Not while a drain runs.
void setServicesForTesting(Services services);
void resetStateForTesting();
bool isDrainingForTesting();

// Queues the prompt unless the prompt widget is off or a failure cool-down runs; returns at once.
void scoreAndPulse(const Database::PromptRow& row, bool verifiedSubmission);
bool isInFlight(std::int64_t promptId);
std::optional<WinReason> evaluateWin(const QString& measure, const QMap<QString, int>& lifetime,
                                     const QMap<QString, int>& today);

} // namespace InstantScorer
