// Statistics and counts: read-only figures for the views, recaps and checks.

#include "Database.h"

#include "ScoreJson.h"
#include "Statement.h"
#include "analysis/Rubric.h"

#include <algorithm>
#include <array>

namespace {

// Weight of a score in a day's measure shares; above 5 weighs as 5.
double scoreWeight(int score) {
    static constexpr std::array<double, 5> weights{0.4, 0.6, 0.78, 0.92, 1.0};
    return weights[static_cast<std::size_t>(std::min(score, 5) - 1)];
}

} // namespace

int Database::count(const char* sql, const std::optional<DayBounds>& bounds) {
    return readOnQueue(0, [&](sqlite3* handle) {
        Statement read(handle, sql);
        if (bounds)
            read.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
        return read.nextRow() ? read.int32(0) : 0;
    });
}

int Database::dayCount(const char* sql, const std::optional<DayBounds>& bounds) {
    return bounds ? count(sql, bounds) : 0;
}

int Database::countPromptsTotal() { return count("SELECT COUNT(*) FROM prompts;"); }

int Database::countPromptsToday() {
    return dayCount("SELECT COUNT(*) FROM prompts WHERE ts >= ? AND ts < ?;", todayBounds());
}

int Database::countUnassistedPromptsTotal() {
    return count("SELECT COUNT(*) FROM prompts WHERE assistance_kind = 'none';");
}

int Database::countUnassistedPromptsToday() {
    return dayCount("SELECT COUNT(*) FROM prompts WHERE ts >= ? AND ts < ? AND assistance_kind = 'none' "
                    "AND source <> 'synced';",
                    todayBounds());
}

int Database::countScoredPromptsTotal() {
    return count("SELECT COUNT(*) FROM prompt_top_dimensions d JOIN prompts p ON p.id = d.prompt_id "
                 "WHERE p.source <> 'synced';");
}

int Database::countRewriteEventsTotal() { return count("SELECT COUNT(*) FROM rewrite_events;"); }

int Database::countHotkeyRewritesToday() {
    return dayCount("SELECT COUNT(*) FROM rewrite_events\nWHERE ts >= ? AND ts < ?;", todayBounds());
}

int Database::scoredLitPromptCount(const QString& isoDate) {
    return dayCount("SELECT COUNT(*) FROM prompt_top_dimensions ptd\n"
                    "JOIN prompts p ON p.id = ptd.prompt_id\n"
                    "WHERE p.ts >= ? AND p.ts < ? AND p.assistance_kind = 'none' AND p.source <> 'synced';",
                    localDayBounds(isoDate, currentTimeZone()));
}

bool Database::isOnlyScoredPrompt(std::int64_t promptId) {
    return readOnQueue(false, [&](sqlite3* handle) {
        // Restored tiles count here: once they exist, no real prompt is the only scored one.
        Statement read(handle, "SELECT d.prompt_id FROM prompt_top_dimensions d\n"
                               "JOIN prompts p ON p.id = d.prompt_id\n"
                               "WHERE p.assistance_kind = 'none' LIMIT 2;");
        if (!read.nextRow() || read.int64(0) != promptId)
            return false;
        return !read.step();
    });
}

QMap<QString, int> Database::dimensionCountsOverall() {
    return readOnQueue(QMap<QString, int>(), [](sqlite3* handle) {
        Statement read(handle, "SELECT d.dimension, COUNT(*) FROM prompt_top_dimensions d\n"
                               "JOIN prompts p ON p.id = d.prompt_id\n"
                               "WHERE p.assistance_kind = 'none' AND p.source <> 'synced'\n"
                               "GROUP BY d.dimension;");
        QMap<QString, int> counts;
        while (read.nextRow())
            if (!read.isNull(0))
                counts.insert(read.text(0), read.int32(1));
        return counts;
    });
}

QMap<QString, int> Database::measureUsageCounts(int daysBack) {
    const auto start = windowStartISO(daysBack);
    if (!start)
        return {};
    QMap<QString, int> zeros;
    for (const QString& key : Rubric::dimensions())
        zeros.insert(key, 0);
    return queue_.sync([&] {
        if (!handle_)
            return QMap<QString, int>();
        QMap<QString, int> counts = zeros;
        auto read = Statement::tryPrepare(handle_, "SELECT ptd.dimension, COUNT(*) FROM prompt_top_dimensions ptd\n"
                                                   "JOIN prompts p ON p.id = ptd.prompt_id\n"
                                                   "WHERE p.ts >= ? AND p.assistance_kind = 'none' "
                                                   "AND p.source <> 'synced'\n"
                                                   "GROUP BY ptd.dimension;");
        if (!read)
            return counts;
        read->bindText(1, *start);
        while (read->nextRow())
            if (!read->isNull(0))
                counts.insert(read->text(0), read->int32(1));
        return counts;
    });
}

QList<Database::DayDimShares> Database::dailyDimShares(int daysBack) {
    struct Row {
        QString day;
        QString dimension;
        std::optional<QString> scoresJSON;
    };
    const auto start = windowStartISO(daysBack);
    if (!start)
        return {};
    const QList<Row> rows = readOnQueue(QList<Row>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT date(p.ts, 'localtime'), ptd.dimension, ptd.scores_json\n"
                               "FROM prompt_top_dimensions ptd\n"
                               "JOIN prompts p ON p.id = ptd.prompt_id\n"
                               "WHERE p.ts >= ? AND p.assistance_kind = 'none' AND p.source <> 'synced'\n"
                               "ORDER BY 1 ASC;");
        read.bindText(1, *start);
        QList<Row> found;
        while (read.nextRow())
            if (!read.isNull(0) && !read.isNull(1))
                found.append({read.text(0), read.text(1), read.optionalText(2)});
        return found;
    });

    QMap<QString, QMap<QString, double>> totals; // day -> measure -> weight; ascending by day
    for (const Row& row : rows) {
        std::optional<QMap<QString, int>> object;
        if (row.scoresJSON)
            object = ScoreJson::integerObject(*row.scoresJSON);
        const QMap<QString, int> scores = object ? ScoreJson::measures(*object) : synthesizedScores(row.dimension);
        for (auto it = scores.begin(); it != scores.end(); ++it)
            if (it.value() >= 1)
                totals[row.day][it.key()] += scoreWeight(it.value());
    }

    QList<DayDimShares> shares;
    for (auto day = totals.begin(); day != totals.end(); ++day) {
        double sum = 0;
        for (double weight : day.value())
            sum += weight;
        if (!(sum > 0))
            continue;
        DayDimShares entry{day.key(), {}};
        for (const QString& key : Rubric::dimensions())
            entry.shares.insert(key, day.value().value(key, 0.0) / sum);
        shares.append(entry);
    }
    return shares;
}

int Database::weakPromptCount(const QStringList& isoDates, int threshold) {
    if (isoDates.isEmpty())
        return 0;
    const auto [earliest, latest] = std::minmax_element(isoDates.begin(), isoDates.end());
    const auto first = localDayBounds(*earliest, currentTimeZone());
    const auto last = localDayBounds(*latest, currentTimeZone());
    if (!first || !last)
        return 0;
    const QStringList stored = readOnQueue(QStringList(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT ptd.scores_json\n"
                               "FROM prompt_top_dimensions ptd\n"
                               "JOIN prompts p ON p.id = ptd.prompt_id\n"
                               "WHERE p.ts >= ? AND p.ts < ? AND p.assistance_kind = 'none' "
                               "AND p.source <> 'synced'\n"
                               "  AND ptd.scores_json IS NOT NULL;");
        read.bindText(1, first->startISO).bindText(2, last->endISO);
        QStringList texts;
        while (read.nextRow())
            texts.append(read.text(0));
        return texts;
    });
    int weak = 0;
    for (const QString& json : stored) {
        const auto object = ScoreJson::integerObject(json);
        if (!object)
            continue;
        const QMap<QString, int> scores = ScoreJson::measures(*object);
        const int best = *std::max_element(scores.begin(), scores.end());
        if (best > 0 && best <= threshold)
            ++weak;
    }
    return weak;
}
