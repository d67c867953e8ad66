#include "HistorySyncReconciliation.h"

#include <algorithm>

namespace HistorySyncReconciliation {

TilePlan syntheticTilePlan(const Database::HistorySyncDay& day, const QMap<QString, int>& localCounts) {
    const auto missing = [&](const char* dimension, std::int64_t serverCount) {
        const QString key = QString::fromLatin1(dimension);
        return std::pair<QString, std::int64_t>(
            key, std::max<std::int64_t>(0, serverCount - localCounts.value(key, 0)));
    };
    return {missing("breadth_of_approach", day.breadthCount),
            missing("information_management", day.infoCount), missing("task_management", day.taskCount),
            missing("quantitative", day.quantCount)};
}

} // namespace HistorySyncReconciliation
