// Prompts: insert and read.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Text.h"
#include "ScoreJson.h"
#include "Statement.h"
#include "core/Logger.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {

// Rows of "id, ts, source, redacted_text".
QList<Database::PromptRow> promptRows(Statement& statement) {
    QList<Database::PromptRow> rows;
    while (statement.nextRow())
        rows.append({statement.int64(0), statement.text(1), statement.text(2), statement.text(3)});
    return rows;
}

} // namespace

std::int64_t Database::insertPrompt(const QString& ts, const QString& source, const QString& text,
                                    const QString& redactedText, const QString& assistanceKind) {
    // Inserting marks nothing pending: a day becomes pending when one of its real prompts is scored.
    return writeOnQueue([&](sqlite3* handle) {
        Statement insert(handle,
                         "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                         "VALUES (?, ?, ?, ?, ?, ?);");
        insert.bindText(1, ts)
            .bindText(2, source)
            .bindText(3, text)
            .bindText(4, redactedText)
            .bindInt(5, static_cast<std::int32_t>(Text::graphemeCount(text)))
            .bindText(6, assistanceKind);
        insert.run();
        return static_cast<std::int64_t>(sqlite3_last_insert_rowid(handle));
    });
}

QList<Database::PromptRow> Database::promptsForDate(const QString& isoDate) {
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return {};
    return readOnQueue(QList<PromptRow>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT id, ts, source, redacted_text FROM prompts WHERE ts >= ? AND ts < ? "
                               "AND assistance_kind = 'none' AND source <> 'synced' ORDER BY id;");
        read.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
        return promptRows(read);
    });
}

QList<Database::PromptRow> Database::unassistedPromptsChronological(const QString& isoDate) {
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return {};
    return readOnQueue(QList<PromptRow>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT id, ts, source, redacted_text FROM prompts WHERE ts >= ? AND ts < ? "
                               "AND assistance_kind = 'none' ORDER BY ts ASC, id ASC;");
        read.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
        return promptRows(read);
    });
}

QList<Database::PromptRow> Database::todaysUnassistedPromptsChronological() {
    return unassistedPromptsChronological(todayKey());
}

QList<Database::PromptRow> Database::unscoredPromptsToday(int limit) {
    const auto bounds = todayBounds();
    if (!bounds)
        return {};
    return readOnQueue(QList<PromptRow>(), [&](sqlite3* handle) {
        // No source condition: a restored tile always has a score record.
        Statement read(handle, "SELECT id, ts, source, redacted_text FROM prompts WHERE ts >= ? AND ts < ? "
                               "AND assistance_kind = 'none' "
                               "AND id NOT IN (SELECT prompt_id FROM prompt_top_dimensions) "
                               "AND id NOT IN (SELECT prompt_id FROM prompt_score_quarantine) "
                               "ORDER BY ts ASC LIMIT ?;");
        read.bindText(1, bounds->startISO).bindText(2, bounds->endISO).bindInt(3, limit);
        return promptRows(read);
    });
}

QList<Database::PromptRow> Database::allRealUnassistedPrompts() {
    return readOnQueue(QList<PromptRow>(), [](sqlite3* handle) {
        Statement read(handle,
                       "SELECT id, ts, source, redacted_text FROM prompts WHERE assistance_kind = 'none' "
                       "AND source <> 'synced' AND redacted_text <> '[reconstructed]' ORDER BY ts, id;");
        return promptRows(read);
    });
}

QList<Database::TodayPromptRow> Database::rawPromptsSince(const QString& isoDate) {
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return {};
    return readOnQueue(QList<TodayPromptRow>(), [&](sqlite3* handle) {
        Statement read(
            handle,
            "SELECT id, ts, source, text, redacted_text FROM prompts WHERE ts >= ? ORDER BY id DESC;");
        read.bindText(1, bounds->startISO);
        QList<TodayPromptRow> rows;
        while (read.nextRow())
            rows.append({read.int64(0), read.text(1), read.text(2), read.text(3), read.text(4)});
        return rows;
    });
}

std::optional<QString> Database::earliestUnassistedPromptDate() {
    return readOnQueue(std::optional<QString>(), [](sqlite3* handle) -> std::optional<QString> {
        Statement read(handle, "SELECT substr(MIN(ts), 1, 10) FROM prompts WHERE assistance_kind = 'none';");
        if (!read.nextRow())
            return std::nullopt;
        const auto date = read.optionalText(0);
        if (!date || date->isEmpty())
            return std::nullopt;
        return date;
    });
}

std::optional<QString> Database::earliestUnassistedPromptTimestamp() {
    return readOnQueue(std::optional<QString>(), [](sqlite3* handle) -> std::optional<QString> {
        Statement read(handle, "SELECT MIN(ts) FROM prompts WHERE assistance_kind = 'none';");
        if (!read.nextRow())
            return std::nullopt;
        const auto ts = read.optionalText(0);
        if (!ts || ts->isEmpty())
            return std::nullopt;
        return ts;
    });
}

int Database::distinctPromptDayCount() {
    return readOnQueue(0, [](sqlite3* handle) {
        Statement read(handle, "SELECT COUNT(DISTINCT substr(ts, 1, 10)) FROM prompts;");
        return read.nextRow() ? read.int32(0) : 0;
    });
}

std::optional<QString> Database::rawText(std::int64_t promptId) {
    return readOnQueue(std::optional<QString>(), [&](sqlite3* handle) -> std::optional<QString> {
        Statement read(handle, "SELECT text FROM prompts WHERE id = ?;");
        read.bindInt64(1, promptId);
        if (!read.nextRow())
            return std::nullopt;
        return read.text(0);
    });
}

Database::DeleteOutcome Database::deletePrompt(std::int64_t promptId) {
    DeleteOutcome outcome;
    outcome.storeOpen = queue_.sync([&] {
        if (!handle_)
            return false;
        const QString operation = QStringLiteral("deletePrompt %1").arg(promptId);
        static constexpr struct {
            const char* table;
            const char* sql;
        } steps[] = {
            {"prompt_top_dimensions", "DELETE FROM prompt_top_dimensions WHERE prompt_id = ?;"},
            {"prompt_growth_rewrites", "DELETE FROM prompt_growth_rewrites WHERE prompt_id = ?;"},
            {"prompts", "DELETE FROM prompts WHERE id = ?;"},
        };
        for (const auto& step : steps) {
            const std::optional<QString> refused = runAloneLocked(operation, step.sql, promptId);
            if (!refused)
                continue;
            outcome.tablesLeft << QString::fromLatin1(step.table);
            if (outcome.reason.isEmpty())
                outcome.reason = *refused;
        }
        // A prompt counts once its own row went (an id that names none still counts).
        if (!outcome.tablesLeft.contains(QStringLiteral("prompts")))
            countDeletionsLocked(1);
        return true;
    });
    return outcome;
}

std::optional<QString> Database::runAloneLocked(const QString& operation, const QByteArray& sql,
                                                std::optional<std::int64_t> id) {
    try {
        Statement statement(handle_, sql.constData());
        if (id)
            statement.bindInt64(1, *id);
        statement.run();
        return std::nullopt;
    } catch (const DBError& error) {
        Logger::log(QStringLiteral("database: ") + operation + QStringLiteral(": ") +
                    QString::fromLatin1(sql) + QStringLiteral(" failed: ") + error.message());
        return error.message();
    }
}

void Database::countDeletionsLocked(std::int64_t deleted) {
    sessionDeleteCount_ += deleted;
    if (sessionDeleteCount_ < vacuumThreshold_)
        return;
    exec(QStringLiteral("VACUUM;"));
    sessionDeleteCount_ = 0;
}

QList<Database::LabPromptRow> Database::scoredPromptsForLab() {
    struct Row {
        QString ts;
        QString scoresJSON;
    };
    const QList<Row> rows = readOnQueue(QList<Row>(), [](sqlite3* handle) {
        Statement read(handle, "SELECT p.ts, d.scores_json FROM prompts p\n"
                               "JOIN prompt_top_dimensions d ON d.prompt_id = p.id\n"
                               "WHERE d.scores_json IS NOT NULL AND d.scores_json <> '' "
                               "AND p.assistance_kind = 'none' AND p.source <> 'synced'\n"
                               "ORDER BY p.ts ASC;");
        QList<Row> found;
        while (read.nextRow())
            found.append({read.text(0), read.text(1)});
        return found;
    });

    QList<LabPromptRow> prompts;
    for (const Row& row : rows) {
        const auto scores = ScoreJson::measureScores(row.scoresJSON.toUtf8());
        if (!scores || std::any_of(scores->begin(), scores->end(), [](const std::optional<int>& score) {
                return !score || *score < 0 || *score > 5;
            }))
            continue; // all four measures, each 0...5
        auto ts = Iso8601::velmor().date(row.ts);
        if (!ts)
            ts = Iso8601::standard().date(row.ts);
        if (!ts)
            continue;
        prompts.append({*ts, *(*scores)[0], *(*scores)[1], *(*scores)[2], *(*scores)[3]}); // im, tm, bo, q
    }
    return prompts;
}
