#pragma once

#include <QString>
#include <optional>

// The one-line coaching greeting of an analysed day.
struct GreetingHeadline {
    enum class Mode { morning, evening };

    QString headline;
    int evidenceCount = 0;
    std::optional<QString> dimension; // measure key
    Mode mode = Mode::morning;
};
