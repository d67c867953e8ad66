#pragma once

#include <QStringList>

// The scoring rubric's vocabulary.
namespace Rubric {

// The four measure keys, in this order.
inline const QStringList& dimensions() {
    static const QStringList keys{QStringLiteral("information_management"), QStringLiteral("task_management"),
                                  QStringLiteral("breadth_of_approach"), QStringLiteral("quantitative")};
    return keys;
}

} // namespace Rubric
