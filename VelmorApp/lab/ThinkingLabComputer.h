#pragma once

#include <QDateTime>
#include <cstdint>

namespace ThinkingLabComputer {

// One scored prompt as the thinking lab reads it: when it was captured and its four scores (0 to 5).
struct Prompt {
    QDateTime ts;
    std::int64_t im = 0; // information_management
    std::int64_t tm = 0; // task_management
    std::int64_t bo = 0; // breadth_of_approach
    std::int64_t q = 0;  // quantitative

    bool operator==(const Prompt&) const = default;
};

} // namespace ThinkingLabComputer
