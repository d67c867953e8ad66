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

    bool operator==(const GreetingHeadline&) const = default;

    // The plain greeting of a day without a headline of its own, built from counts alone. Fixed
    // English; the nouns stay plural for every count.
    static GreetingHeadline fallback(Mode mode, int promptCount, int sessionCount);
};
