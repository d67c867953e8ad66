// Statistics and counts: read-only figures for the views, recaps and checks.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "ScoreJson.h"
#include "Statement.h"
#include "core/Rubric.h"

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

int Database::countPromptsTotal() {
    return count("SELECT COUNT(*) FROM prompts;");
}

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

int Database::countRewriteEventsTotal() {
    return count("SELECT COUNT(*) FROM rewrite_events;");
}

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
        auto read =
            Statement::tryPrepare(handle_, "SELECT ptd.dimension, COUNT(*) FROM prompt_top_dimensions ptd\n"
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
    const auto start = windowStartISO(daysBack);
    if (!start)
        return {};
    const QStringList& keys = Rubric::dimensions();
    // Weight per measure of each local day, ascending by day.
    using Weights = std::array<double, 4>;
    const QTimeZone zone = currentTimeZone();
    const QMap<QString, Weights> totals = readOnQueue(QMap<QString, Weights>(), [&](sqlite3* handle) {
        // Each row's local day is found by its timestamp's place among local day bounds, as in every
        // day-scoped query: the rows come in time order, so the bounds are worked out once per day
        // instead of converting every timestamp to local time.
        Statement read(handle, "SELECT p.ts, ptd.dimension, ptd.scores_json\n"
                               "FROM prompt_top_dimensions ptd\n"
                               "JOIN prompts p ON p.id = ptd.prompt_id\n"
                               "WHERE p.ts >= ? AND p.assistance_kind = 'none' AND p.source <> 'synced'\n"
                               "ORDER BY p.ts ASC;");
        read.bindText(1, *start);
        QMap<QString, Weights> days;
        QByteArray dayStart, dayEnd;
        Weights* current = nullptr;
        while (read.nextRow()) {
            if (read.isNull(1))
                continue;
            const QByteArrayView ts = read.utf8(0);
            if (!current || ts < dayStart || ts >= dayEnd) {
                current = nullptr;
                auto instant = Iso8601::velmor().date(QString::fromUtf8(ts));
                if (!instant)
                    instant = Iso8601::standard().date(QString::fromUtf8(ts));
                const QString key = instant ? dateString(*instant, zone) : QString();
                const auto bounds = localDayBounds(key, zone);
                if (!bounds)
                    continue; // a timestamp that is no instant belongs to no day
                dayStart = bounds->startISO.toUtf8();
                dayEnd = bounds->endISO.toUtf8();
                current = &days[key];
            }
            std::optional<ScoreJson::Measures> scores;
            if (!read.isNull(2))
                scores = ScoreJson::measureScores(read.utf8(2));
            if (!scores) { // 4 on the top dimension, 0 elsewhere
                scores.emplace();
                const qsizetype top = keys.indexOf(read.text(1));
                if (top >= 0)
                    (*scores)[static_cast<std::size_t>(top)] = 4;
            }
            for (std::size_t i = 0; i < 4; ++i)
                if (const int score = scores->at(i).value_or(0); score >= 1)
                    (*current)[i] += scoreWeight(score);
        }
        return days;
    });

    QList<DayDimShares> shares;
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        const Weights& weights = it.value();
        const double sum = weights[0] + weights[1] + weights[2] + weights[3];
        if (!(sum > 0))
            continue;
        DayDimShares entry{it.key(), {}};
        for (std::size_t i = 0; i < 4; ++i)
            entry.shares.insert(keys[static_cast<qsizetype>(i)], weights[i] / sum);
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
    return readOnQueue(0, [&](sqlite3* handle) {
        Statement read(handle, "SELECT ptd.scores_json\n"
                               "FROM prompt_top_dimensions ptd\n"
                               "JOIN prompts p ON p.id = ptd.prompt_id\n"
                               "WHERE p.ts >= ? AND p.ts < ? AND p.assistance_kind = 'none' "
                               "AND p.source <> 'synced'\n"
                               "  AND ptd.scores_json IS NOT NULL;");
        read.bindText(1, first->startISO).bindText(2, last->endISO);
        int weak = 0;
        while (read.nextRow()) {
            const auto scores = ScoreJson::measureScores(read.utf8(0));
            if (!scores)
                continue; // unreadable scores are skipped
            int best = 0;
            for (const auto& score : *scores)
                best = std::max(best, score.value_or(0));
            if (best > 0 && best <= threshold)
                ++weak;
        }
        return weak;
    });
}
