#pragma once

// The history the store's and the windows' benchmarks share: 60 days of 200 prompts a day (12,000),
// nine in ten scored, in a store file under the given key with the store's own schema.
#include "Platform/foundation/Iso8601.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <sqlcipher/sqlite3.h>

namespace BenchHistory {

inline constexpr int days = 60;
inline constexpr int promptsPerDay = 200;

// Writes the history into a new store at `path` (a test store keyed with Database::testKey).
inline void writeSixtyDays(const QString& path) {
    {
        Database store(path);
        store.open(); // schema
        store.close();
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
    executeSql(db, "BEGIN;");
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-days);
    const QString text =
        QStringLiteral("Please compare these two approaches to caching and tell me which one "
                       "fits a read-heavy workload with occasional bulk writes.");
    for (int i = 0; i < days * promptsPerDay; ++i) {
        const QDateTime ts = start.addSecs(static_cast<qint64>(i) * (86400 / promptsPerDay));
        Statement insert(db,
                         "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                         "VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
        insert.bindText(1, Iso8601::velmor().string(ts)).bindText(2, text).bindText(3, text).bindInt(4, 120);
        insert.run();
        if (i % 10 != 0) {
            Statement s(db,
                        "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, 'task_management', 'because', '{\"task_management\":4}');");
            s.bindInt64(1, sqlite3_last_insert_rowid(db));
            s.run();
        }
    }
    executeSql(db, "COMMIT;");
    sqlite3_close(db);
}

} // namespace BenchHistory
