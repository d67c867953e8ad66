// Accepted mentor rewrites and practice days.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Text.h"
#include "Statement.h"
#include "core/Redaction.h"
#include "core/Logger.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

constexpr qsizetype maxRewriteCharacters = 4000;

// Week of the year with weeks from Sunday to Saturday, week 1 being the one that holds 1 January,
// so the last days of December can fall in week 1.
int weekOfYear(const QDate& date) {
    const QDate sunday = date.addDays(-(date.dayOfWeek() % 7));
    if (sunday.addDays(6).year() > date.year())
        return 1;
    const int januaryFirstWeekday = QDate(date.year(), 1, 1).dayOfWeek() % 7; // Sunday 0
    return (date.dayOfYear() - 1 + januaryFirstWeekday) / 7 + 1;
}

} // namespace

void Database::recordRewriteEvent(const QString& measure, const QString& original, const QString& rewritten) {
    const QString stamp = Iso8601::velmor().string(now_());
    // The draft is kept as typed (only shortened); the accepted rewrite passes the redaction rules.
    const QString draft = Text::graphemePrefix(original, maxRewriteCharacters);
    const QString accepted = Text::graphemePrefix(Redaction::redact(rewritten), maxRewriteCharacters);
    quietlyOnQueue([&](sqlite3* handle) {
        auto insert = Statement::tryPrepare(
            handle,
            "INSERT INTO rewrite_events (ts, measure, original_text, rewritten_text) VALUES (?, ?, ?, ?);");
        if (!insert)
            return;
        insert->bindText(1, stamp).bindText(2, measure).bindText(3, draft).bindText(4, accepted);
        try {
            insert->run();
        } catch (const DBError&) {
            Logger::log(QStringLiteral("recordRewriteEvent: insert failed"));
        }
    });
}

QList<Database::RewriteEventRow> Database::rewritesForDate(const QString& isoDate) {
    const auto bounds = localDayBounds(isoDate, currentTimeZone());
    if (!bounds)
        return {};
    return readOnQueue(QList<RewriteEventRow>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT id, ts, measure, original_text, rewritten_text FROM rewrite_events "
                               "WHERE ts >= ? AND ts < ? ORDER BY ts ASC;");
        read.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
        QList<RewriteEventRow> rows;
        while (read.nextRow())
            rows.append({read.int32(0), read.text(1), read.text(2), read.text(3), read.text(4)});
        return rows;
    });
}

QList<Database::RewriteEventRow> Database::todaysRewrites() {
    return rewritesForDate(todayKey());
}

QList<Database::RewriteRecord> Database::recentRewrites(int limit) {
    return readOnQueue(QList<RewriteRecord>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT ts, measure, original_text, rewritten_text FROM rewrite_events "
                               "ORDER BY ts DESC LIMIT ?;");
        read.bindInt(1, limit);
        QList<RewriteRecord> rows;
        while (read.nextRow())
            rows.append({read.text(0), read.text(1), read.text(2), read.text(3)});
        return rows;
    });
}

QStringList Database::practiceDays(PracticeStreak practice, int limit) {
    return readOnQueue(QStringList(), [&](sqlite3* handle) {
        Statement read(handle,
                       "SELECT date FROM practice_days WHERE practice = ? ORDER BY date DESC LIMIT ?;");
        read.bindText(1, toString(practice)).bindInt(2, limit);
        QStringList days;
        while (read.nextRow())
            days.append(read.text(0));
        return days;
    });
}

int Database::currentStreak(PracticeStreak practice, const QDateTime& now) {
    const QStringList stored = practiceDays(practice, 365);
    const QSet<QString> days(stored.begin(), stored.end());
    if (days.isEmpty())
        return 0;
    const QTimeZone zone = currentTimeZone();
    // Today not practised yet neither counts nor breaks the streak.
    QDateTime cursor = now.toTimeZone(zone);
    if (!days.contains(dateString(cursor, zone)))
        cursor = cursor.addDays(-1);
    QHash<int, int> missedByWeek;
    int streak = 0;
    for (;;) {
        if (days.contains(dateString(cursor, zone))) {
            ++streak;
        } else {
            int& missed = missedByWeek[weekOfYear(cursor.date())];
            if (missed > 0)
                break;
            ++missed;
        }
        cursor = cursor.addDays(-1);
    }
    return streak;
}
