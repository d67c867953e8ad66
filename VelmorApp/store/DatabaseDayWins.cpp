// The user's own verdict on a day: one answer per day, the latest one kept.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "Statement.h"

void Database::markDayAsWin(const QString& dayKey, bool isWin) {
    const QString stamp = Iso8601::velmor().string(now_());
    quietlyOnQueue([&](sqlite3* handle) {
        Statement write(handle,
                        "INSERT OR REPLACE INTO day_wins (date, is_win, updated_at) VALUES (?, ?, ?);");
        write.bindText(1, dayKey).bindInt(2, isWin ? 1 : 0).bindText(3, stamp);
        write.run();
    });
}
