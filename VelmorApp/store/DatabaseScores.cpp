// Prompt scores and daily analyses.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "ScoreJson.h"
#include "Statement.h"
#include "core/Logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A day's scores: integers as stored, other numbers rounded half away from zero; anything else,
// and numbers beyond the range of int, left out.
QMap<QString, int> roundedScores(const QString& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    QMap<QString, int> scores;
    if (!document.isObject())
        return scores;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isDouble())
            continue;
        const double rounded = std::round(it->toDouble());
        if (!std::isfinite(rounded) || rounded < std::numeric_limits<int>::min() ||
            rounded > std::numeric_limits<int>::max())
            continue;
        scores.insert(it.key(), static_cast<int>(rounded));
    }
    return scores;
}

} // namespace

bool Database::setTopDimension(std::int64_t promptId, const QString& dimension,
                               const std::optional<QString>& rationale,
                               const std::optional<QMap<QString, int>>& scores) {
    const std::optional<QString> scoresJSON =
        scores ? std::optional<QString>(ScoreJson::clampedText(*scores)) : std::nullopt;
    return readOnQueue(false, [&](sqlite3* handle) {
        inImmediateTransaction(handle, [&] {
            Statement store(handle,
                            "INSERT OR REPLACE INTO prompt_top_dimensions (prompt_id, dimension, rationale, "
                            "scores_json) VALUES (?, ?, ?, ?);");
            store.bindInt64(1, promptId)
                .bindText(2, dimension)
                .bindOptionalText(3, rationale)
                .bindOptionalText(4, scoresJSON);
            store.run();

            Statement day(handle,
                          "SELECT date(ts, 'localtime') FROM prompts WHERE id = ? AND source <> 'synced' "
                          "AND assistance_kind = 'none';");
            day.bindInt64(1, promptId);
            if (!day.step() || day.isNull(0))
                return; // no real prompt: nothing to mark
            try {
                markHistoryDayPendingLocked(day.text(0), handle);
            } catch (const DBError& error) {
                Logger::log(QStringLiteral("history dirty-day persistence failed: ") + error.description());
                throw;
            }
        });
        return true;
    });
}

void Database::quarantineFromScoring(std::int64_t promptId, const QString& reason,
                                     std::optional<int> httpStatus) {
    const QString now = Iso8601::velmor().string(now_());
    quietlyOnQueue([&](sqlite3* handle) {
        Statement store(handle,
                        "INSERT OR REPLACE INTO prompt_score_quarantine (prompt_id, reason, http_status, "
                        "quarantined_at) VALUES (?, ?, ?, ?);");
        store.bindInt64(1, promptId).bindText(2, reason).bindText(4, now);
        if (httpStatus)
            store.bindInt(3, *httpStatus);
        else
            store.bindNull(3);
        store.nextRow();
    });
}

std::optional<QString> Database::topDimension(std::int64_t promptId) {
    return readOnQueue(std::optional<QString>(), [&](sqlite3* handle) -> std::optional<QString> {
        Statement read(handle, "SELECT dimension FROM prompt_top_dimensions WHERE prompt_id = ?;");
        read.bindInt64(1, promptId);
        if (!read.nextRow())
            return std::nullopt;
        return read.text(0);
    });
}

QMap<std::int64_t, QString> Database::topDimensions(const QList<std::int64_t>& promptIds) {
    if (promptIds.isEmpty())
        return {};
    return readOnQueue(QMap<std::int64_t, QString>(), [&](sqlite3* handle) {
        // 500 ids a statement stays well under the engine's limit on bound parameters.
        constexpr qsizetype chunkSize = 500;
        QMap<std::int64_t, QString> dimensions;
        for (qsizetype first = 0; first < promptIds.size(); first += chunkSize) {
            const qsizetype count = std::min(chunkSize, promptIds.size() - first);
            QStringList marks(count, QStringLiteral("?"));
            auto read = Statement::tryPrepare(
                handle, QStringLiteral(
                            "SELECT prompt_id, dimension FROM prompt_top_dimensions WHERE prompt_id IN (") +
                            marks.join(QLatin1Char(',')) + QStringLiteral(");"));
            if (!read)
                continue;
            for (qsizetype i = 0; i < count; ++i)
                read->bindInt64(static_cast<int>(i + 1), promptIds[first + i]);
            while (read->nextRow())
                dimensions.insert(read->int64(0), read->text(1));
        }
        return dimensions;
    });
}

std::optional<Database::TopDimensionInfo> Database::topDimensionInfo(std::int64_t promptId) {
    return readOnQueue(
        std::optional<TopDimensionInfo>(), [&](sqlite3* handle) -> std::optional<TopDimensionInfo> {
            Statement read(handle,
                           "SELECT dimension, rationale FROM prompt_top_dimensions WHERE prompt_id = ?;");
            read.bindInt64(1, promptId);
            if (!read.nextRow())
                return std::nullopt;
            return TopDimensionInfo{read.text(0), read.optionalText(1)};
        });
}

std::optional<QMap<QString, int>> Database::promptScores(std::int64_t promptId) {
    struct Record {
        QString dimension;
        std::optional<QString> scoresJSON;
    };
    const auto record = readOnQueue(std::optional<Record>(), [&](sqlite3* handle) -> std::optional<Record> {
        Statement read(handle,
                       "SELECT dimension, scores_json FROM prompt_top_dimensions WHERE prompt_id = ?;");
        read.bindInt64(1, promptId);
        if (!read.nextRow())
            return std::nullopt;
        return Record{read.text(0), read.optionalText(1)};
    });
    if (!record)
        return std::nullopt;
    if (record->scoresJSON)
        if (const auto object = ScoreJson::integerObject(*record->scoresJSON))
            return ScoreJson::measures(*object); // as stored, not clamped
    return synthesizedScores(record->dimension);
}

QList<TileCanvas::Tile> Database::allScoredTilesChronological() {
    struct Row {
        std::int64_t id;
        QString dimension;
        std::optional<QString> scoresJSON;
    };
    const QList<Row> rows = readOnQueue(QList<Row>(), [](sqlite3* handle) {
        Statement read(handle, "SELECT p.id, d.dimension, d.scores_json FROM prompt_top_dimensions d\n"
                               "JOIN prompts p ON p.id = d.prompt_id\n"
                               "WHERE p.assistance_kind = 'none' ORDER BY p.ts ASC;");
        QList<Row> found;
        while (read.nextRow())
            found.append({read.int64(0), read.text(1), read.optionalText(2)});
        return found;
    });
    QList<TileCanvas::Tile> tiles;
    for (const Row& row : rows) {
        int score = 4; // no readable score on its own dimension, as a restored tile
        if (row.scoresJSON)
            if (const auto object = ScoreJson::integerObject(*row.scoresJSON);
                object && object->contains(row.dimension))
                score = std::clamp(object->value(row.dimension), 1, 5);
        tiles.append({row.id, TileRenderState::scoredLit(row.dimension, score)});
    }
    return tiles;
}

void Database::upsertDailyAnalysis(const QString& date, const QString& rubricVersion,
                                   const QString& scoresJSON, const std::optional<QString>& focusDimension,
                                   const std::optional<QString>& tip,
                                   const std::optional<QString>& notesInternal, int promptCount,
                                   const std::optional<PromptCallback>& promptCallback,
                                   const std::optional<RewriteSuggestion>& rewriteSuggestion) {
    const QString now = Iso8601::velmor().string(now_());
    writeOnQueue([&](sqlite3* handle) {
        inImmediateTransaction(handle, [&] {
            // Every column is written: a re-analysis replaces the whole row, clearing a call-back or
            // suggestion it does not have.
            Statement upsert(
                handle,
                "INSERT OR REPLACE INTO daily_analyses (date, rubric_version, scores_json, "
                "focus_dimension, tip, notes_internal, prompt_count, created_at, callback_prompt_id, "
                "callback_prompt_text, callback_dimension, callback_rationale, rewrite_original_prompt, "
                "rewrite_rewritten_prompt, rewrite_dimension, rewrite_explanation)\n"
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
            upsert.bindText(1, date)
                .bindText(2, rubricVersion)
                .bindText(3, scoresJSON)
                .bindOptionalText(4, focusDimension)
                .bindOptionalText(5, tip)
                .bindOptionalText(6, notesInternal)
                .bindInt(7, promptCount)
                .bindText(8, now);
            if (promptCallback)
                upsert.bindInt64(9, promptCallback->promptId)
                    .bindText(10, promptCallback->promptText)
                    .bindText(11, promptCallback->rubricDimension)
                    .bindText(12, promptCallback->rationale);
            else
                upsert.bindNull(9).bindNull(10).bindNull(11).bindNull(12);
            if (rewriteSuggestion)
                upsert.bindText(13, rewriteSuggestion->originalPrompt)
                    .bindText(14, rewriteSuggestion->rewrittenPrompt)
                    .bindText(15, rewriteSuggestion->dimensionImproved)
                    .bindText(16, rewriteSuggestion->explanation);
            else
                upsert.bindNull(13).bindNull(14).bindNull(15).bindNull(16);
            upsert.run();
            if (rubricVersion != QLatin1String("synced")) // a restored day is never marked
                markHistoryDayPendingLocked(date, handle);
        });
    });
}

QList<Database::AnalysisRow> Database::recentAnalyses(int limit) {
    return readOnQueue(QList<AnalysisRow>(), [&](sqlite3* handle) {
        Statement read(handle,
                       "SELECT date, scores_json, focus_dimension, tip, prompt_count, callback_prompt_id, "
                       "callback_prompt_text, callback_dimension, callback_rationale, "
                       "rewrite_original_prompt, rewrite_rewritten_prompt, rewrite_dimension, "
                       "rewrite_explanation FROM daily_analyses ORDER BY date DESC LIMIT ?;");
        read.bindInt(1, limit);
        const auto allPresent = [&read](int first) {
            for (int column = first; column < first + 4; ++column)
                if (read.isNull(column))
                    return false;
            return true;
        };
        QList<AnalysisRow> rows;
        while (read.nextRow()) {
            AnalysisRow row;
            row.date = read.text(0);
            row.scores = roundedScores(read.text(1));
            row.focusDimension = read.optionalText(2);
            row.tip = read.optionalText(3);
            row.promptCount = read.int32(4);
            if (allPresent(5))
                row.promptCallback = PromptCallback{read.int64(5), read.text(6), read.text(7), read.text(8)};
            if (allPresent(9))
                row.rewriteSuggestion =
                    RewriteSuggestion{read.text(9), read.text(10), read.text(11), read.text(12)};
            rows.append(row);
        }
        return rows;
    });
}

bool Database::hasCompletedAnalysis(const QString& date) {
    return readOnQueue(false, [&](sqlite3* handle) {
        Statement read(handle, "SELECT 1 FROM daily_analyses WHERE date = ? AND tip IS NOT NULL LIMIT 1;");
        read.bindText(1, date);
        return read.nextRow();
    });
}
