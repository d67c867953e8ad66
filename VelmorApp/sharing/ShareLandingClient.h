#pragma once

#include <QString>
#include <optional>

// The client of the share service.
class ShareLandingClient {
public:
    // The optional percentile line of a shared day.
    struct PercentileContext {
        std::optional<int> value; // the percentile figure
        QString lens;             // a measure key
        QString lensLabel;        // lensLabel(lens)
        std::optional<QString> comparisonText;
        bool operator==(const PercentileContext&) const = default;
    };

    // The short share label of a measure key; any other text comes back unchanged.
    static QString lensLabel(const QString& measure) {
        if (measure == QLatin1String("breadth_of_approach"))
            return QStringLiteral("Breadth");
        if (measure == QLatin1String("information_management"))
            return QStringLiteral("Information");
        if (measure == QLatin1String("task_management"))
            return QStringLiteral("Tasks");
        if (measure == QLatin1String("quantitative"))
            return QStringLiteral("Quantitative");
        return measure;
    }
};
