#pragma once

// Shared by the recap tests: fixture stores in New York with scored prompts written directly.
#include "../store/StoreFixtures.h"
#include "store/Database.h"

#include <QMap>
#include <QString>

namespace RecapFixtures {

using Scores = QMap<QString, int>;

inline const QString breadth = QStringLiteral("breadth_of_approach");
inline const QString info = QStringLiteral("information_management");
inline const QString task = QStringLiteral("task_management");
inline const QString quant = QStringLiteral("quantitative");

// A store whose prompts the test writes at local wall-clock times.
class RecapStoreTest : public StoreFixtures::OpenStoreTest {
protected:
    // A real prompt led by `dim` with score `score` on it (0 on the others unless given).
    std::int64_t scoredPrompt(const QString& local, const QString& dim, int score = 4,
                              const std::optional<QString>& rationale = QStringLiteral("why"),
                              std::optional<Scores> scores = std::nullopt) {
        const std::int64_t id = prompt(local, QStringLiteral("a prompt about ") + dim);
        if (!scores) {
            scores = Scores{{breadth, 0}, {info, 0}, {task, 0}, {quant, 0}};
            (*scores)[dim] = score;
        }
        db.setTopDimension(id, dim, rationale, scores);
        return id;
    }
    // `count` prompts led by `dim` on one local day, from 09:00 a minute apart.
    void scoredPrompts(const QString& day, const QString& dim, int count, int score = 4,
                       int startMinute = 0) {
        for (int i = 0; i < count; ++i) {
            const int minute = startMinute + i;
            scoredPrompt(QStringLiteral("%1 %2:%3")
                             .arg(day)
                             .arg(9 + minute / 60, 2, 10, QLatin1Char('0'))
                             .arg(minute % 60, 2, 10, QLatin1Char('0')),
                         dim, score);
        }
    }
};

} // namespace RecapFixtures
