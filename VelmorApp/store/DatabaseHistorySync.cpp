// History sync state in the store, and the day arithmetic of every day-scoped query.

#include "Database.h"

#include "Statement.h"
#include "Platform/foundation/Iso8601.h"

#include <QDate>
#include <QUuid>

namespace {

const QString dayKeyFormat = QStringLiteral("yyyy-MM-dd");

std::optional<QDate> parseDayKey(const QString& text) {
    const QDate date = QDate::fromString(text, dayKeyFormat);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<Database::DayBounds> Database::localDayBounds(const QString& isoDate, const QTimeZone& timeZone) {
    const auto date = parseDayKey(isoDate);
    if (!date)
        return std::nullopt;
    // startOfDay covers days whose midnight a clock change skips.
    const QDateTime start = date->startOfDay(timeZone);
    const QDateTime end = date->addDays(1).startOfDay(timeZone);
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return DayBounds{Iso8601::velmor().string(start), Iso8601::velmor().string(end)};
}

bool Database::isStrictHistoryISODate(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const char c = bytes[i];
        if (i == 4 || i == 7 ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    const auto date = parseDayKey(text);
    return date && date->toString(dayKeyFormat) == text;
}

void Database::markHistoryDayPendingLocked(const QString& isoDate, sqlite3* handle) {
    if (!isStrictHistoryISODate(isoDate))
        return;
    const auto bounds = localDayBounds(isoDate, QTimeZone::systemTimeZone());
    if (!bounds)
        return;
    // Every failure here is a step failure to the callers, which roll back.
    const auto prepare = [handle](const char* sql) {
        auto statement = Statement::tryPrepare(handle, sql);
        if (!statement)
            throw DBError::step(sqliteErrorMessage(handle));
        return std::move(*statement);
    };
    Statement realPrompt = prepare("SELECT 1 FROM prompts WHERE ts >= ? AND ts < ? AND source <> 'synced' "
                                   "AND assistance_kind = 'none' LIMIT 1;");
    realPrompt.bindText(1, bounds->startISO).bindText(2, bounds->endISO);
    const QString key = QStringLiteral("dirty:") + isoDate;
    if (realPrompt.step()) {
        Statement mark = prepare("INSERT OR REPLACE INTO history_sync_state (key, value) VALUES (?, ?);");
        mark.bindText(1, key).bindText(2, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        mark.run();
    } else {
        Statement unmark = prepare("DELETE FROM history_sync_state WHERE key = ?;");
        unmark.bindText(1, key);
        unmark.run();
    }
}
