// Reads of one day's stored analysis.

#include "Database.h"
#include "ScoreJson.h"
#include "Statement.h"

#include <algorithm>

std::optional<RewriteSuggestion> Database::rewriteSuggestionForDate(const QString& isoDate) {
    return readOnQueue(
        std::optional<RewriteSuggestion>(), [&](sqlite3* handle) -> std::optional<RewriteSuggestion> {
            Statement read(handle,
                           "SELECT rewrite_original_prompt, rewrite_rewritten_prompt, rewrite_dimension, "
                           "rewrite_explanation FROM daily_analyses WHERE date = ? LIMIT 1;");
            read.bindText(1, isoDate);
            if (!read.nextRow())
                return std::nullopt;
            for (int column = 0; column < 4; ++column)
                if (read.isNull(column))
                    return std::nullopt;
            return RewriteSuggestion{read.text(0), read.text(1), read.text(2), read.text(3)};
        });
}

QMap<std::int64_t, Database::ScoreRecord> Database::scoreRecords(const QList<std::int64_t>& promptIds) {
    if (promptIds.isEmpty())
        return {};
    struct Raw {
        TopDimensionInfo info;
        std::optional<QString> scoresJSON;
    };
    const QMap<std::int64_t, Raw> raw = readOnQueue(QMap<std::int64_t, Raw>(), [&](sqlite3* handle) {
        // 500 ids a statement stays well under the engine's limit on bound parameters.
        constexpr qsizetype chunkSize = 500;
        QMap<std::int64_t, Raw> rows;
        for (qsizetype first = 0; first < promptIds.size(); first += chunkSize) {
            const qsizetype count = std::min(chunkSize, promptIds.size() - first);
            const QStringList marks(count, QStringLiteral("?"));
            auto read = Statement::tryPrepare(
                handle, QStringLiteral(
                            "SELECT prompt_id, dimension, rationale, scores_json FROM prompt_top_dimensions "
                            "WHERE prompt_id IN (") +
                            marks.join(QLatin1Char(',')) + QStringLiteral(");"));
            if (!read)
                continue;
            for (qsizetype i = 0; i < count; ++i)
                read->bindInt64(static_cast<int>(i + 1), promptIds[first + i]);
            while (read->nextRow())
                rows.insert(read->int64(0),
                            Raw{{read->text(1), read->optionalText(2)}, read->optionalText(3)});
        }
        return rows;
    });
    // The same reading of the scores as promptScores(): as stored, else 4 on the top measure.
    QMap<std::int64_t, ScoreRecord> records;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        std::optional<QMap<QString, int>> scores;
        if (it->scoresJSON)
            if (const auto object = ScoreJson::integerObject(*it->scoresJSON))
                scores = ScoreJson::measures(*object);
        records.insert(it.key(),
                       ScoreRecord{it->info, scores ? *scores : synthesizedScores(it->info.dimension)});
    }
    return records;
}
