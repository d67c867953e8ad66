#include "ui/mainwindow/TodayLogLoader.h"

#include "Platform/foundation/Iso8601.h"
#include "store/Database.h"
#include "ui/mainwindow/LogPromptText.h"

namespace TodayLogLoader {

Result load(Database& database, const QDateTime& loadTime, const QFont& promptFont,
            const std::function<int()>& textWidth) {
    // "0001-01-01" reaches the whole history.
    const QList<Database::TodayPromptRow> rows = database.rawPromptsSince(QStringLiteral("0001-01-01"));
    QList<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const Database::TodayPromptRow& row : rows)
        ids.append(row.id);
    const QMap<std::int64_t, QString> dimensions = database.topDimensions(ids);

    Result result;
    result.entries.reserve(size_t(rows.size()));
    for (const Database::TodayPromptRow& row : rows) {
        TodayLogEntry entry;
        entry.id = row.id;
        entry.timestamp = Iso8601::velmor().date(row.ts).value_or(loadTime);
        entry.sourceApp = row.source;
        entry.promptText = row.text;
        if (const auto found = dimensions.constFind(row.id); found != dimensions.constEnd())
            entry.dimensionIfAnalyzed = *found;
        result.entries.push_back(std::move(entry));
    }
    result.items = TodayLogModel::buildItems(result.entries, loadTime.toLocalTime().date());
    result.textWidth = textWidth();
    result.lineCounts = lineCounts(result.entries, promptFont, result.textWidth);
    return result;
}

std::vector<std::uint8_t> lineCounts(const std::vector<TodayLogEntry>& entries, const QFont& promptFont,
                                     int textWidth) {
    std::vector<std::uint8_t> counts;
    counts.reserve(entries.size());
    LogPromptText::LineCounter counter(promptFont, textWidth);
    for (const TodayLogEntry& entry : entries)
        counts.push_back(std::uint8_t(counter.count(entry.promptText)));
    return counts;
}

} // namespace TodayLogLoader
