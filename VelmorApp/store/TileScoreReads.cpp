#include "TileScoreReads.h"

#include <memory>

namespace TileScoreReads {

DailyTileView::ScoresOf scoresOf(Database& database, const QList<Database::PromptRow>& prompts) {
    QList<std::int64_t> ids;
    ids.reserve(prompts.size());
    for (const Database::PromptRow& row : prompts)
        ids.append(row.id);
    auto records =
        std::make_shared<const QMap<std::int64_t, Database::ScoreRecord>>(database.scoreRecords(ids));
    return [records](std::int64_t promptId) -> std::optional<QMap<QString, int>> {
        const auto it = records->constFind(promptId);
        if (it == records->cend())
            return std::nullopt;
        return it->scores;
    };
}

} // namespace TileScoreReads
