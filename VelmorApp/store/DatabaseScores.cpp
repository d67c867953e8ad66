// Prompt scores and daily analyses.

#include "Database.h"

#include "Statement.h"
#include "Platform/foundation/Json.h"
#include "shell/Logger.h"

#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 4> measureKeys{"information_management", "task_management", "breadth_of_approach",
                                                 "quantitative"};

// The four measures, each clamped to 0...5 (0 when missing), as compact JSON in sorted key order.
QString scoresText(const QMap<QString, int>& scores) {
    QJsonObject object;
    for (const char* key : measureKeys)
        object.insert(QLatin1String(key), std::clamp(scores.value(QLatin1String(key), 0), 0, 5));
    return QString::fromUtf8(Json::compactSorted(object));
}

} // namespace

bool Database::setTopDimension(std::int64_t promptId, const QString& dimension, const std::optional<QString>& rationale,
                               const std::optional<QMap<QString, int>>& scores) {
    const std::optional<QString> scoresJSON = scores ? std::optional<QString>(scoresText(*scores)) : std::nullopt;
    return readOnQueue(false, [&](sqlite3* handle) {
        inImmediateTransaction(handle, [&] {
            Statement store(handle, "INSERT OR REPLACE INTO prompt_top_dimensions (prompt_id, dimension, rationale, "
                                    "scores_json) VALUES (?, ?, ?, ?);");
            store.bindInt(1, static_cast<std::int32_t>(promptId))
                .bindText(2, dimension)
                .bindOptionalText(3, rationale)
                .bindOptionalText(4, scoresJSON);
            store.run();

            Statement day(handle, "SELECT date(ts, 'localtime') FROM prompts WHERE id = ? AND source <> 'synced' "
                                  "AND assistance_kind = 'none';");
            day.bindInt(1, static_cast<std::int32_t>(promptId));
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
