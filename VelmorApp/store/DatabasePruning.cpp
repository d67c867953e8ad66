// Deleting prompts: the daily retention prune, clearing a range of time, and forgetting everything.

#include "Database.h"
#include "Platform/foundation/UserDefaults.h"
#include "Statement.h"
#include "core/Logger.h"

#include <sqlcipher/sqlite3.h>

void Database::deleteOrphansLocked() {
    // Outcomes ignored: an orphan left by an interrupted run goes with the next prune or clear.
    exec(
        QStringLiteral("DELETE FROM prompt_top_dimensions WHERE prompt_id NOT IN (SELECT id FROM prompts);"));
    exec(QStringLiteral(
        "DELETE FROM prompt_growth_rewrites WHERE prompt_id NOT IN (SELECT id FROM prompts);"));
}

int Database::pruneOldPrompts(int daysToKeep) {
    const QTimeZone zone = currentTimeZone();
    const QString cutoff = dateString(now_().toTimeZone(zone).addDays(-daysToKeep), zone);
    return readOnQueue(0, [&](sqlite3* handle) {
        // The stored instant's first ten characters are its UTC date; restored tiles go too.
        int deleted = 0;
        try {
            Statement prune(handle, "DELETE FROM prompts WHERE substr(ts, 1, 10) < ?;");
            prune.bindText(1, cutoff);
            prune.run();
            deleted = sqlite3_changes(handle);
        } catch (const DBError& e) {
            Logger::log(QStringLiteral("pruneOldPrompts: delete failed: ") + e.message());
            return 0;
        }
        deleteOrphansLocked();
        if (deleted > 0)
            Logger::log(QStringLiteral("pruneOldPrompts: deleted ") + QString::number(deleted) +
                        QStringLiteral(" rows older than ") + cutoff);
        return deleted;
    });
}

int Database::clearPromptsInRange(const QString& startISO, const QString& endISO) {
    return readOnQueue(0, [&](sqlite3* handle) {
        int deleted = 0;
        try {
            Statement clear(handle, "DELETE FROM prompts WHERE ts >= ? AND ts < ?;");
            clear.bindText(1, startISO).bindText(2, endISO);
            clear.run();
            deleted = sqlite3_changes(handle);
        } catch (const DBError& e) {
            Logger::log(QStringLiteral("clearPromptsInRange: delete failed: ") + e.message());
            return 0;
        }
        deleteOrphansLocked();
        if (deleted > 0) {
            Logger::log(QStringLiteral("clearPromptsInRange: deleted ") + QString::number(deleted) +
                        QStringLiteral(" rows in [") + startISO + QStringLiteral(", ") + endISO +
                        QStringLiteral(")"));
            countDeletionsLocked(deleted);
        }
        return deleted;
    });
}

Database::ForgetOutcome Database::forgetEverything() {
    UserDefaults::standard().remove(QStringLiteral("pondrel.thinkingLab.round"));
    UserDefaults::standard().remove(QStringLiteral("pondrel.thinkingLab.lastSnapshot"));
    ForgetOutcome outcome;
    outcome.storeOpen = queue_.sync([&] {
        if (!handle_)
            return false;
        // Each statement stands alone: what one removed stays removed when a later one fails, and
        // the next attempt only has the rest to do. The accepted rewrites stay listed, and
        // quarantine rows stay: prompt ids are never reused.
        const auto run = [&](const QByteArray& sql) {
            return !runAloneLocked(QStringLiteral("forgetEverything"), sql);
        };
        for (const char* table : forgottenTables)
            if (!run(QByteArray("DELETE FROM ") + table + ';'))
                outcome.tablesLeft << QString::fromLatin1(table);
        outcome.compacted = run(QByteArrayLiteral("VACUUM;"));
        sessionDeleteCount_ = 0;
        return true;
    });
    return outcome;
}
