// Restoring downloaded history days: the day's analysis, and restored tiles that stand for the
// prompts the account knows of and the device does not.

#include "Database.h"
#include "HistorySyncReconciliation.h"
#include "Statement.h"
#include "core/Logger.h"

#include <sqlcipher/sqlite3.h>

namespace {

// A reply cannot fill the store or hold its queue: a day claiming more prompts than a person can
// send is malformed.
bool hasPlausibleCounts(const Database::HistorySyncDay& day) {
    const std::int64_t limit = Database::maxRestoredPromptsPerDay;
    for (std::int64_t count :
         {day.promptCount, day.breadthCount, day.infoCount, day.taskCount, day.quantCount})
        if (count > limit)
            return false;
    // Each term is at most the limit, so the sum cannot overflow.
    const std::int64_t tiles =
        std::max<std::int64_t>(0, day.breadthCount) + std::max<std::int64_t>(0, day.infoCount) +
        std::max<std::int64_t>(0, day.taskCount) + std::max<std::int64_t>(0, day.quantCount);
    return tiles <= limit;
}

} // namespace

bool Database::shouldReplaceWithRestoredAnalysis(const QString& isoDate) {
    return readOnQueue(false, [&](sqlite3* handle) {
        Statement read(handle, "SELECT rubric_version FROM daily_analyses WHERE date = ?;");
        read.bindText(1, isoDate);
        if (!read.nextRow())
            return true;
        // An analysis made on this device is never overwritten.
        return read.optionalText(0) == QStringLiteral("synced");
    });
}

void Database::deleteSyncedTilesLocked(const DayBounds& bounds, sqlite3* handle) {
    Statement remove(handle, "DELETE FROM prompts WHERE ts >= ? AND ts < ? AND source = 'synced';");
    remove.bindText(1, bounds.startISO).bindText(2, bounds.endISO);
    remove.run();
    executeSql(handle, "DELETE FROM prompt_top_dimensions WHERE prompt_id NOT IN (SELECT id FROM prompts);");
}

void Database::insertSyncedTilesLocked(const QList<std::pair<QString, std::int64_t>>& plan,
                                       const QString& timestamp, sqlite3* handle) {
    if (plan.isEmpty())
        return;
    Statement tile(handle,
                   "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind)\n"
                   "VALUES (?, 'synced', '[restored]', '[restored]', 0, 'none');");
    Statement score(handle, "INSERT INTO prompt_top_dimensions (prompt_id, dimension) VALUES (?, ?);");
    tile.bindText(1, timestamp);
    for (const auto& [dimension, count] : plan) {
        score.bindText(2, dimension);
        for (std::int64_t i = 0; i < count; ++i) {
            tile.run();
            score.bindInt64(1, sqlite3_last_insert_rowid(handle));
            score.run();
            tile.reset();
            score.reset();
        }
    }
}

bool Database::importHistoryDay(const HistorySyncDay& day) {
    const auto bounds = localDayBounds(day.isoDate, currentTimeZone());
    if (!bounds)
        return false;
    if (!hasPlausibleCounts(day)) {
        Logger::log(QStringLiteral("history import skipped a day with implausible counts: ") + day.isoDate);
        return false;
    }

    if (shouldReplaceWithRestoredAnalysis(day.isoDate)) {
        try {
            // "synced" marks nothing pending: a restore does not echo back to the account.
            upsertDailyAnalysis(day.isoDate, QStringLiteral("synced"), day.scoresJSON, day.focusDimension,
                                day.tip, QStringLiteral("Restored from account sync."),
                                static_cast<int>(day.promptCount), std::nullopt, std::nullopt);
        } catch (const std::exception&) {
            // The tiles are reconciled all the same.
        }
    }

    bool merged = false;
    quietlyOnQueue([&](sqlite3* handle) {
        QMap<QString, std::int64_t> planned;
        HistorySyncReconciliation::TilePlan plan;
        QMap<QString, int> present;
        try {
            const QMap<QString, int> local = historyDimensionCountsLocked(*bounds, false, handle);
            for (const auto& pair : HistorySyncReconciliation::syntheticTilePlan(day, local))
                if (pair.second > 0) {
                    plan.append(pair);
                    planned.insert(pair.first, pair.second);
                }
            present = historyDimensionCountsLocked(*bounds, true, handle);
        } catch (const DBError& error) {
            Logger::log(QStringLiteral("history tile replacement failed: ") + error.description());
            return;
        }
        QMap<QString, std::int64_t> presentCounts;
        for (auto it = present.begin(); it != present.end(); ++it)
            presentCounts.insert(it.key(), it.value());
        if (planned == presentCounts) {
            merged = true; // the day already has the tiles it needs
            return;
        }
        try {
            // The day's tiles are replaced as a whole.
            inImmediateTransaction(handle, [&] {
                deleteSyncedTilesLocked(*bounds, handle);
                insertSyncedTilesLocked(plan, bounds->startISO, handle);
            });
            merged = true;
        } catch (const DBError& error) {
            Logger::log(QStringLiteral("history tile replacement failed: ") + error.description());
        }
    });
    return merged;
}
