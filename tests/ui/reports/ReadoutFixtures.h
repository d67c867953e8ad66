#pragma once

// Stores for the measure readout and the views over it: day analyses with chosen scores, written
// newest first, and plain prompts to reach the prompt count the readout asks for.
#include "../../store/StoreFixtures.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace ReadoutFixtures {

using Scores = QMap<QString, int>;

inline const QString info = QStringLiteral("information_management");
inline const QString task = QStringLiteral("task_management");
inline const QString breadth = QStringLiteral("breadth_of_approach");
inline const QString quant = QStringLiteral("quantitative");

// One day's scores per entry, the newest day (the day before `today`) first.
inline void writeAnalyses(Database& db, const QList<Scores>& newestFirst,
                          const QDate& today = QDate(2025, 3, 14)) {
    for (qsizetype i = 0; i < newestFirst.size(); ++i) {
        QJsonObject json;
        for (auto it = newestFirst[i].cbegin(); it != newestFirst[i].cend(); ++it)
            json.insert(it.key(), it.value());
        db.upsertDailyAnalysis(today.addDays(-1 - i).toString(Qt::ISODate), QStringLiteral("v0.2"),
                               QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)),
                               std::nullopt, std::nullopt, std::nullopt, 10, std::nullopt, std::nullopt);
    }
}

// `count` days scoring `scores` each.
inline QList<Scores> days(int count, const Scores& scores) {
    return QList<Scores>(count, scores);
}

inline void writePrompts(Database& db, int count) {
    for (int i = 0; i < count; ++i)
        db.insertPrompt(StoreFixtures::localTs(QStringLiteral("2025-03-10 08:00")),
                        QStringLiteral("com.openai.chat"), QStringLiteral("a prompt"),
                        QStringLiteral("a prompt"), QStringLiteral("none"));
}

} // namespace ReadoutFixtures
