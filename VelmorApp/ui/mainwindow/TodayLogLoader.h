#pragma once

#include "ui/mainwindow/TodayLogEntry.h"
#include "ui/mainwindow/TodayLogModel.h"

#include <QDateTime>
#include <QFont>

#include <cstdint>
#include <functional>
#include <vector>

class Database;

// The prompt log's load, made to run on a worker: both store reads, the mapping to entries and each
// prompt's line count, so the main thread only swaps the result in.
namespace TodayLogLoader {

struct Result {
    std::vector<TodayLogEntry> entries;        // newest id first
    std::vector<TodayLogModel::LogItem> items; // the entries cut into days around the load's today
    std::vector<std::uint8_t> lineCounts;      // per entry, 0...2, at `textWidth`
    int textWidth = 0;
};

// Every stored prompt with its top measure, cut into days around `loadTime`'s local day. A time stamp
// that does not parse reads as `loadTime`. `textWidth` is asked once the reads are done: the view may
// have been laid out meanwhile.
Result load(Database& database, const QDateTime& loadTime, const QFont& promptFont,
            const std::function<int()>& textWidth);

// Each entry's line count at `textWidth`.
std::vector<std::uint8_t> lineCounts(const std::vector<TodayLogEntry>& entries, const QFont& promptFont,
                                     int textWidth);

} // namespace TodayLogLoader
