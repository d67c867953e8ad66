// History sync state in the store: the owner claim, pending days with their change tokens, and the
// day records offered for upload.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "Statement.h"
#include "core/Rubric.h"
#include "core/Logger.h"

#include <QUuid>
#include <array>

namespace {

const QString dirtyPrefix = QStringLiteral("dirty:");

constexpr std::array<std::pair<Database::HistorySyncOwnership, const char*>, 5> ownershipNames{{
    {Database::HistorySyncOwnership::owned, "owned"},
    {Database::HistorySyncOwnership::claimed, "claimed"},
    {Database::HistorySyncOwnership::ownerMismatch, "owner_mismatch"},
    {Database::HistorySyncOwnership::databaseUnavailable, "database_unavailable"},
    {Database::HistorySyncOwnership::databaseError, "database_error"},
}};

} // namespace

QString toString(Database::HistorySyncOwnership ownership) {
    for (const auto& [value, name] : ownershipNames)
        if (value == ownership)
            return QString::fromLatin1(name);
    return QStringLiteral("database_error");
}

std::optional<Database::HistorySyncOwnership> historySyncOwnershipFromString(const QString& raw) {
    for (const auto& [value, name] : ownershipNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

bool allowsSync(Database::HistorySyncOwnership ownership) {
    return ownership == Database::HistorySyncOwnership::owned ||
           ownership == Database::HistorySyncOwnership::claimed;
}

Database::HistorySyncOwnership Database::historySyncOwnership(const QString& accountID,
                                                              const QString& environment) {
    const QString owner = accountID + QLatin1Char('|') + environment;
    return queue_.sync([&] {
        if (!handle_)
            return HistorySyncOwnership::databaseUnavailable;
        try {
            Statement read(handle_, "SELECT value FROM history_sync_state WHERE key = 'owner';");
            if (!read.step()) {
                Statement claim(handle_, "INSERT INTO history_sync_state (key, value) VALUES ('owner', ?);");
                claim.bindText(1, owner);
                claim.run();
                return HistorySyncOwnership::claimed;
            }
            // Never re-assigned: another account or environment stays out until everything is forgotten.
            return read.optionalText(0) == owner ? HistorySyncOwnership::owned
                                                 : HistorySyncOwnership::ownerMismatch;
        } catch (const DBError&) {
            return HistorySyncOwnership::databaseError;
        }
    });
}

void Database::markHistoryDayPendingLocked(const QString& isoDate, sqlite3* handle) {
    if (!isStrictHistoryISODate(isoDate))
        return;
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return;
    // Every failure here is a step failure to the callers, which roll back.
    const auto prepare = [handle](const char* sql) {
        auto statement = Statement::tryPrepare(handle, sql);
        if (!statement)
            throw DBError::step(sqliteErrorMessage(handle));
        return std::move(*statement);
    };
    Statement realPrompt = prepare("SELECT 1 FROM prompts WHERE ts >= ? AND ts < ? AND source <> 'synced' "
                                   "AND assistance_kind = 'none' LIMIT 1;");
    realPrompt.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
    const QString key = dirtyPrefix + isoDate;
    if (realPrompt.step()) {
        // A new token on every change: an upload acknowledges only the version it read.
        Statement mark = prepare("INSERT OR REPLACE INTO history_sync_state (key, value) VALUES (?, ?);");
        mark.bindText(1, key).bindText(2, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        mark.run();
    } else {
        Statement unmark = prepare("DELETE FROM history_sync_state WHERE key = ?;");
        unmark.bindText(1, key);
        unmark.run();
    }
}

QMap<QString, QString> Database::pendingHistoryDays() {
    return readOnQueue(QMap<QString, QString>(), [](sqlite3* handle) {
        QMap<QString, QString> days;
        Statement read(handle, "SELECT key, value FROM history_sync_state WHERE key LIKE 'dirty:%';");
        while (read.nextRow()) {
            const QString day = read.text(0).mid(dirtyPrefix.size());
            if (isStrictHistoryISODate(day)) // a malformed marker is skipped and left in place
                days.insert(day, read.text(1));
        }
        return days;
    });
}

void Database::acknowledgeHistoryDays(const QMap<QString, QString>& days) {
    quietlyOnQueue([&](sqlite3* handle) {
        for (auto it = days.begin(); it != days.end(); ++it) {
            auto clear =
                Statement::tryPrepare(handle, "DELETE FROM history_sync_state WHERE key = ? AND value = ?;");
            if (!clear)
                continue;
            clear->bindText(1, dirtyPrefix + it.key()).bindText(2, it.value());
            clear->nextRow();
        }
    });
}

bool Database::hasAnyLocalHistory() {
    return readOnQueue(false, [](sqlite3* handle) {
        Statement read(handle, "SELECT EXISTS(SELECT 1 FROM prompts LIMIT 1) OR "
                               "EXISTS(SELECT 1 FROM daily_analyses LIMIT 1);");
        return read.nextRow() && read.int32(0) == 1;
    });
}

QList<Database::HistorySyncDay> Database::historyDaysForSync(const std::optional<QDateTime>& since) {
    struct Row {
        std::optional<QString> day;
        QString rubricVersion;
        QString scoresJSON;
        std::optional<QString> focus;
        std::optional<QString> tip;
        std::optional<QString> notes;
    };
    const QString today = todayKey();
    const auto todayRange = localDayBounds(today, currentTimeZone());

    QString sql =
        QStringLiteral("WITH local_days AS (\n"
                       "    SELECT date FROM daily_analyses\n"
                       "    UNION\n"
                       "    SELECT substr(key, 7) FROM history_sync_state WHERE key LIKE 'dirty:%'\n"
                       "    UNION\n"
                       "    SELECT date(p.ts, 'localtime') FROM prompts p\n"
                       "    JOIN prompt_top_dimensions scores ON scores.prompt_id = p.id\n"
                       "    WHERE p.source <> 'synced' AND p.assistance_kind = 'none' ");
    if (since)
        sql += QStringLiteral("AND p.ts >= ?3 AND p.ts < ?4");
    sql += QStringLiteral(
        "\n)\nSELECT d.date, COALESCE(a.rubric_version, 'pending'), COALESCE(a.scores_json, '{}'),\n"
        "       a.focus_dimension, a.tip, a.notes_internal, COALESCE(a.prompt_count, 0)\n"
        "FROM local_days d LEFT JOIN daily_analyses a ON a.date = d.date\n");
    if (since)
        sql += QStringLiteral(
            "WHERE d.date = ?1 OR a.created_at >= ?2\n"
            "   OR EXISTS (SELECT 1 FROM history_sync_state h WHERE h.key = 'dirty:' || d.date)");
    sql += QStringLiteral(" ORDER BY d.date;");

    const QList<Row> rows = readOnQueue(QList<Row>(), [&](sqlite3* handle) {
        QList<Row> read;
        if (since && !todayRange)
            return read;
        Statement days(handle, sql);
        if (since)
            days.bindText(1, today)
                .bindText(2, Iso8601::velmor().string(*since))
                .bindText(3, todayRange->startISO)
                .bindText(4, todayRange->endISO);
        while (days.nextRow())
            read.append(Row{days.optionalText(0), days.text(1), days.text(2), days.optionalText(3),
                            days.optionalText(4), days.optionalText(5)});
        return read;
    });

    QList<HistorySyncDay> out;
    for (const Row& row : rows) {
        if (!row.day)
            continue; // a timestamp the engine could not read as a date
        if (!isStrictHistoryISODate(*row.day)) {
            Logger::log(QStringLiteral("history sync skipped malformed local analysis date: ") + *row.day);
            continue;
        }
        // A day made only of restored data is never uploaded again.
        const int realPrompts = locallyCreatedPromptCount(*row.day);
        if (realPrompts == 0)
            continue;
        const QMap<QString, int> counts = localDimensionCountsForDate(*row.day);
        HistorySyncDay day;
        day.isoDate = *row.day;
        const bool withoutAnalysis = row.rubricVersion == QLatin1String("synced") ||
                                     row.rubricVersion == QLatin1String("pending") ||
                                     row.notes == QStringLiteral("not enough prompts");
        if (!withoutAnalysis) {
            day.scoresJSON = row.scoresJSON;
            day.focusDimension = row.focus;
            day.tip = row.tip;
        }
        day.promptCount = realPrompts;
        day.breadthCount = counts.value(QStringLiteral("breadth_of_approach"), 0);
        day.infoCount = counts.value(QStringLiteral("information_management"), 0);
        day.taskCount = counts.value(QStringLiteral("task_management"), 0);
        day.quantCount = counts.value(QStringLiteral("quantitative"), 0);
        out.append(day);
    }
    return out;
}

int Database::locallyCreatedPromptCount(const QString& isoDate) {
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return 0;
    return readOnQueue(0, [&](sqlite3* handle) {
        Statement count(handle,
                        "SELECT COUNT(*) FROM prompts WHERE ts >= ? AND ts < ? AND source <> 'synced' "
                        "AND assistance_kind = 'none';");
        count.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
        return count.step() ? count.int32(0) : 0;
    });
}

QMap<QString, int> Database::localDimensionCountsForDate(const QString& isoDate) {
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return {};
    return readOnQueue(QMap<QString, int>(),
                       [&](sqlite3* handle) { return historyDimensionCountsLocked(*bounds, false, handle); });
}

QMap<QString, int> Database::historyDimensionCountsLocked(const DayBounds& bounds, bool restored,
                                                          sqlite3* handle) {
    const QString sql = QStringLiteral("SELECT d.dimension, COUNT(*) FROM prompt_top_dimensions d\n"
                                       "JOIN prompts p ON p.id = d.prompt_id\n"
                                       "WHERE p.ts >= ? AND p.ts < ? AND ") +
                        (restored ? QStringLiteral("p.source = 'synced'")
                                  : QStringLiteral("p.assistance_kind = 'none' AND p.source <> 'synced'")) +
                        QStringLiteral("\nGROUP BY d.dimension;");
    Statement counts(handle, sql);
    counts.bindText(1, bounds.startISO).bindText(2, bounds.endISO);
    QMap<QString, int> result;
    while (counts.step())
        if (!counts.isNull(0))
            result.insert(counts.text(0), counts.int32(1));
    return result;
}

bool Database::isRestoredAnalysis(const QString& isoDate) {
    return readOnQueue(false, [&](sqlite3* handle) {
        Statement read(handle, "SELECT rubric_version FROM daily_analyses WHERE date = ?;");
        read.bindText(1, isoDate);
        return read.nextRow() && read.optionalText(0) == QStringLiteral("synced");
    });
}

QMap<QString, int> Database::synthesizedScores(const QString& dimension) {
    QMap<QString, int> scores;
    for (const QString& key : Rubric::dimensions())
        scores.insert(key, key == dimension ? 4 : 0);
    return scores;
}
