#pragma once

#include "Database.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <utility>

// How many restored tiles a downloaded day needs beside the real prompts the device still holds.
namespace HistorySyncReconciliation {

// Ordered (dimension key, count) pairs.
using TilePlan = QList<std::pair<QString, std::int64_t>>;

// Always the four measures, breadth, information, task, quantitative: the day's count less the
// local count of that dimension (0 when absent), never below 0.
TilePlan syntheticTilePlan(const Database::HistorySyncDay& day, const QMap<QString, int>& localCounts);

} // namespace HistorySyncReconciliation
