#include "RecapInsights.h"

namespace RecapInsights {

QString toString(LensRole role) {
    switch (role) {
    case LensRole::strongest:
        return QStringLiteral("strongest");
    case LensRole::present:
        return QStringLiteral("present");
    case LensRole::growingEdge:
        return QStringLiteral("growingEdge");
    }
    return QStringLiteral("present");
}

std::optional<LensRole> lensRoleFromString(const QString& raw) {
    for (LensRole role : {LensRole::strongest, LensRole::present, LensRole::growingEdge})
        if (raw == toString(role))
            return role;
    return std::nullopt;
}

QString displayName(const QString& dimension) {
    if (dimension == QLatin1String("information_management"))
        return QStringLiteral("Information management");
    if (dimension == QLatin1String("task_management"))
        return QStringLiteral("Task management");
    if (dimension == QLatin1String("breadth_of_approach"))
        return QStringLiteral("Breadth of approach");
    if (dimension == QLatin1String("quantitative"))
        return QStringLiteral("Strategic quantitative reasoning");
    return dimension;
}

QString shortName(const QString& dimension) {
    if (dimension == QLatin1String("information_management"))
        return QStringLiteral("information");
    if (dimension == QLatin1String("task_management"))
        return QStringLiteral("tasks");
    if (dimension == QLatin1String("breadth_of_approach"))
        return QStringLiteral("breadth");
    if (dimension == QLatin1String("quantitative"))
        return QStringLiteral("quantitative reasoning");
    return dimension;
}

} // namespace RecapInsights
