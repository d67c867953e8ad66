#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// One stored prompt as a row of the prompt log shows it.
struct TodayLogEntry {
    std::int64_t id = 0;
    QDateTime timestamp;
    QString sourceApp;                // the stored source: a bundle identifier, or the restore marker
    std::optional<QString> sourceURL; // replaces the source's name in the pill when not empty
    QString promptText;               // the stored text, not its redacted copy
    std::optional<QString> dimensionIfAnalyzed;

    // "HH:mm" in the current time zone.
    QString displayTime() const;

    // The application's display name for a few known identifiers (exact, case-sensitive); any other
    // identifier unchanged.
    static QString friendlySourceName(const QString& bundleIdentifier);

    bool operator==(const TodayLogEntry&) const = default;
};
