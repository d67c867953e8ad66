#pragma once

// The recap benchmarks' history: 60 days of 200 prompts a day (9 of 10 scored, the four lenses in
// turn, scores 1 to 5, one analysis with a call-back per day), written once per process into a
// temporary store, and that store opened.
#include "Platform/foundation/Iso8601.h"
#include "recaps/RecapDataSource.h"
#include "recaps/WeeklyRecapComputer.h"
#include "store/Database.h"
#include "store/SQLCipherKey.h"
#include "store/Statement.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlcipher/sqlite3.h>

namespace RecapHistory {

struct History {
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/history.db"; }
};

inline const History& history() {
    static History* fixture = [] {
        auto* h = new History;
        {
            Database store(h->path());
            store.open();
            store.close();
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(h->path()).constData(), &db);
        executeSql(db, SQLCipherKey::keyingStatement(QString::fromLatin1(Database::testKey)).constData());
        executeSql(db, "BEGIN;");
        const char* lenses[] = {"information_management", "task_management", "breadth_of_approach",
                                "quantitative"};
        const QString text =
            QStringLiteral("Please compare these two approaches to caching and tell me which one "
                           "fits a read-heavy workload with occasional bulk writes.");
        const QDate today = QDateTime::currentDateTime().date();
        for (int day = 59; day >= 0; --day) {
            const QDate date = today.addDays(-day);
            const QDateTime start = date.startOfDay(QTimeZone::systemTimeZone());
            std::int64_t callback = 0;
            for (int i = 0; i < 200; ++i) {
                const QDateTime ts = start.addSecs(static_cast<qint64>(i) * 400 + 60);
                Statement insert(db, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, "
                                     "assistance_kind) VALUES (?, 'com.openai.chat', ?, ?, ?, 'none');");
                insert.bindText(1, Iso8601::velmor().string(ts))
                    .bindText(2, text)
                    .bindText(3, text)
                    .bindInt(4, 120);
                insert.run();
                const std::int64_t id = sqlite3_last_insert_rowid(db);
                if (i % 10 == 0)
                    continue; // unscored
                const char* lens = lenses[(i + day) % 4];
                const int score = 1 + (i * 7 + day) % 5;
                const QString scores = QStringLiteral(R"({"%1":%2,"%3":%4})")
                                           .arg(QLatin1String(lens))
                                           .arg(score)
                                           .arg(QLatin1String(lenses[(i + day + 1) % 4]))
                                           .arg(std::max(0, score - 1));
                Statement s(
                    db, "INSERT INTO prompt_top_dimensions (prompt_id, dimension, rationale, scores_json) "
                        "VALUES (?, ?, 'because it weighs the options', ?);");
                s.bindInt64(1, id).bindText(2, QLatin1String(lens)).bindText(3, scores);
                s.run();
                callback = id;
            }
            Statement analysis(
                db,
                "INSERT INTO daily_analyses (date, rubric_version, scores_json, prompt_count, created_at, "
                "callback_prompt_id, callback_prompt_text, callback_dimension, callback_rationale) "
                "VALUES (?, 'v0.2', '{}', 200, '2025-01-01T00:00:00.000Z', ?, 'text', 'task_management', "
                "'why');");
            analysis.bindText(1, date.toString("yyyy-MM-dd")).bindInt64(2, callback);
            analysis.run();
        }
        executeSql(db, "COMMIT;");
        sqlite3_close(db);
        return h;
    }();
    return *fixture;
}

inline Database& store() {
    static Database* db = [] {
        auto* d = new Database(history().path());
        d->open();
        return d;
    }();
    return *db;
}

inline QString lastWeek() {
    return WeeklyRecapComputer::mostRecentCompletedWeekEndingISO(QDateTime::currentDateTimeUtc()).value();
}

} // namespace RecapHistory
