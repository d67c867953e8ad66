// The recap pages' day read: every scored prompt of a day in one visit to the queue.

#include "Database.h"
#include "ScoreJson.h"
#include "Statement.h"

QMap<std::int64_t, Database::PromptScoreRecord> Database::unassistedScoreRecords(const QString& isoDate) {
    struct Raw {
        std::int64_t id;
        QString dimension;
        std::optional<QString> rationale;
        std::optional<QString> scoresJSON;
    };
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return {};
    const QList<Raw> rows = readOnQueue(QList<Raw>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT p.id, d.dimension, d.rationale, d.scores_json FROM prompts p "
                               "JOIN prompt_top_dimensions d ON d.prompt_id = p.id "
                               "WHERE p.ts >= ? AND p.ts < ? AND p.assistance_kind = 'none';");
        read.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
        QList<Raw> out;
        while (read.nextRow())
            out.append({read.int64(0), read.text(1), read.optionalText(2), read.optionalText(3)});
        return out;
    });
    // Parsed off the queue, exactly as promptScores() and topDimensionInfo() answer one prompt.
    QMap<std::int64_t, PromptScoreRecord> records;
    for (const Raw& row : rows) {
        PromptScoreRecord record{{row.dimension, row.rationale}, synthesizedScores(row.dimension)};
        if (row.scoresJSON)
            if (const auto object = ScoreJson::integerObject(*row.scoresJSON))
                record.scores = ScoreJson::measures(*object);
        records.insert(row.id, record);
    }
    return records;
}
