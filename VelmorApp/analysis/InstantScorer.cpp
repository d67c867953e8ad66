#include "InstantScorer.h"

#include "Analyzer.h"
#include "BackfillScheduler.h"
#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Config.h"
#include "core/DayKeys.h"
#include "core/Logger.h"
#include "core/Rubric.h"
#include "core/NextDraftNudge.h"

#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <mutex>

namespace InstantScorer {
namespace {

struct State {
    std::mutex lock;
    QList<PendingScore> pendingRows;
    QSet<std::int64_t> inFlightIds;
    bool drainActive = false;
    std::optional<QDateTime> lastFailureAt;
    Services services; // read under the lock, used outside it
};

State& state() {
    // Never released: a drain may still finish while the process exits.
    static auto* shared = new State();
    return *shared;
}

Services resolved(Services s) {
    if (!s.promptWidgetEnabled)
        s.promptWidgetEnabled = [] { return Config::shared().promptWidgetEnabled(); };
    if (!s.scoreBatch)
        s.scoreBatch = [](const QList<Database::PromptRow>& rows) { return Analyzer::scoreBatch(rows); };
    if (!s.store)
        s.store = &Database::shared();
    if (!s.now)
        s.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!s.todayISODate)
        s.todayISODate = [] { return Analyzer::todayISODate(); };
    if (!s.defaults)
        s.defaults = &UserDefaults::standard();
    if (!s.pool)
        s.pool = QThreadPool::globalInstance();
    if (!s.postScoringChecks)
        s.postScoringChecks = [](int count) { BackfillScheduler::runPostScoringChecks(count); };
    return s;
}

Services currentServices() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return resolved(s.services);
}

void coolDown(const Services& services) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.lastFailureAt = services.now();
}

void announce(const Services& services, const PendingScore& latest, const QString& measure,
              const std::optional<QString>& rationale, std::optional<WinReason> win,
              const QMap<QString, int>& scores, int batchSize) {
    NextDraftNudge::recordScore(scores, static_cast<double>(services.now().toMSecsSinceEpoch()) / 1000.0,
                                *services.defaults);
    QVariantMap info{{QStringLiteral("measure"), measure},
                     {QStringLiteral("isWin"), win.has_value()},
                     {QStringLiteral("promptId"), QVariant::fromValue<qint64>(latest.row.id)},
                     {QStringLiteral("verifiedSubmission"), latest.verifiedSubmission}};
    if (win)
        info.insert(QStringLiteral("winReason"), toString(*win));
    if (rationale && !rationale->isEmpty())
        info.insert(QStringLiteral("rationale"), *rationale);
    NotificationCenter::shared().post(promptScoredNotification, info);
    services.postScoringChecks(batchSize);
}

void scoreAndAnnounce(const Services& services, const QList<PendingScore>& batch) {
    const qsizetype n = batch.size();
    QList<Database::PromptRow> rows;
    for (const PendingScore& pending : batch)
        rows.append(pending.row);

    int stored = 0;
    try {
        stored = services.scoreBatch(rows);
    } catch (...) {
        coolDown(services);
        Logger::log(QStringLiteral("instant-score: batch of %1 failed (%2) — leaving for backfill")
                        .arg(n)
                        .arg(errorText(std::current_exception())));
        return;
    }
    if (stored < 1) {
        coolDown(services);
        Logger::log(
            QStringLiteral("instant-score: batch of %1 wrote nothing — cooling down, leaving for backfill")
                .arg(n));
        return;
    }

    const std::optional<Database::TopDimensionInfo> info =
        batch.isEmpty() ? std::nullopt : services.store->topDimensionInfo(batch.last().row.id);
    if (!info) {
        Logger::log(QStringLiteral("instant-score: batch scored but latest prompt has no dimension row"));
        return;
    }
    const PendingScore latest = batch.last();
    const QMap<QString, int> lifetime = services.store->dimensionCountsOverall();
    const QMap<QString, int> today = services.store->localDimensionCountsForDate(services.todayISODate());
    const std::optional<WinReason> win = evaluateWin(info->dimension, lifetime, today);

    QString line = QStringLiteral("instant-score: prompt %1 -> %2").arg(latest.row.id).arg(info->dimension);
    if (win)
        line += QStringLiteral(" (win: %1)").arg(toString(*win));
    line += QStringLiteral(" [batch of %1]").arg(n);
    Logger::log(line);

    const QMap<QString, int> scores =
        services.store->promptScores(latest.row.id).value_or(QMap<QString, int>());
    QStringList parts;
    for (const QString& key : Rubric::dimensions())
        parts << QStringLiteral("%1=%2").arg(key.left(4)).arg(scores.value(key, 0));
    Logger::log(QStringLiteral("instant-score: prompt %1 scores %2").arg(latest.row.id).arg(parts.join(' ')));

    runOnMain([services, latest, measure = info->dimension, rationale = info->rationale, win, scores,
               batchSize = static_cast<int>(n)] {
        announce(services, latest, measure, rationale, win, scores, batchSize);
    });
}

void drainQueue(const Services& services) {
    State& s = state();
    for (;;) {
        QList<PendingScore> batch;
        {
            std::lock_guard guard(s.lock);
            batch.swap(s.pendingRows);
            if (batch.isEmpty()) {
                s.drainActive = false;
                return;
            }
        }
        scoreAndAnnounce(services, batch);
        std::lock_guard guard(s.lock);
        for (const PendingScore& pending : batch)
            s.inFlightIds.remove(pending.row.id);
    }
}

} // namespace

QString toString(WinReason reason) {
    return reason == WinReason::firstEver ? QStringLiteral("first_ever") : QStringLiteral("stretch");
}

void setServicesForTesting(Services services) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.services = std::move(services);
}

void resetStateForTesting() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.pendingRows.clear();
    s.inFlightIds.clear();
    s.drainActive = false;
    s.lastFailureAt.reset();
}

bool isDrainingForTesting() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.drainActive;
}

void scoreAndPulse(const Database::PromptRow& row, bool verifiedSubmission) {
    const Services services = currentServices();
    if (!services.promptWidgetEnabled())
        return;
    State& s = state();
    {
        std::unique_lock guard(s.lock);
        if (s.lastFailureAt && s.lastFailureAt->msecsTo(services.now()) < coolDownSeconds * 1000) {
            guard.unlock();
            Logger::log(
                QStringLiteral(
                    "instant-score: prompt %1 skipped (cooling down after failure) — leaving for backfill")
                    .arg(row.id));
            return;
        }
        s.inFlightIds.insert(row.id);
        s.pendingRows.append(PendingScore{row, verifiedSubmission});
        if (s.drainActive)
            return;
        s.drainActive = true;
    }
    services.pool->start([services] {
        // Utility work: below the interface, and the pool thread gets its priority back afterwards.
        QThread* thread = QThread::currentThread();
        const QThread::Priority previous = thread->priority();
        thread->setPriority(QThread::LowPriority);
        drainQueue(services);
        thread->setPriority(previous == QThread::InheritPriority ? QThread::NormalPriority : previous);
    });
}

bool isInFlight(std::int64_t promptId) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.inFlightIds.contains(promptId);
}

std::optional<WinReason> evaluateWin(const QString& measure, const QMap<QString, int>& lifetime,
                                     const QMap<QString, int>& today) {
    if (lifetime.value(measure, 0) <= 1)
        return WinReason::firstEver;
    // QMap iterates in key order, so the first of equal counts stays.
    QString dominant;
    int highest = 0;
    for (auto it = lifetime.cbegin(); it != lifetime.cend(); ++it)
        if (dominant.isEmpty() || it.value() > highest) {
            dominant = it.key();
            highest = it.value();
        }
    if (dominant == measure)
        return std::nullopt;
    const bool debug = currentServices().defaults->boolForKey(QStringLiteral("pondrelWinDebug"));
    if (today.value(measure, 0) >= 2 && !debug)
        return std::nullopt;
    return WinReason::stretch;
}

} // namespace InstantScorer
