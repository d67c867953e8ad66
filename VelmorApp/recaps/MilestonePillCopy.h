#pragma once

#include "core/MilestoneKind.h"

#include <QString>

// The three texts every place that shows a milestone shows. Reads only the system locale, time
// zone and calendar; any thread.
namespace MilestonePillCopy {

struct Strings {
    QString kicker; // always upper case
    QString verdict;
    QString subtitle;
    bool operator==(const Strings&) const = default;
};

Strings copy(const MilestoneKind& kind);

} // namespace MilestonePillCopy
