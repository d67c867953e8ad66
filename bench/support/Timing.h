#pragma once

// What the windows' benchmarks time with: elapsed milliseconds and the median of a run's samples.
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace BenchTiming {

inline double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The mean of the two middle samples when there is an even number of them.
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace BenchTiming
