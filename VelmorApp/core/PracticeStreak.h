#pragma once

#include <QString>

#include <array>
#include <optional>

// The thinking practices a user can work on; streaks of practice days are counted per practice.
// The raw value (the case name) is what the store, the preferences and analytics hold.
enum class PracticeStreak { verifyBeforeAct, clarifyingOpening, quantitativePressure, breadthFirst, informationGathering };

// Every practice, in order; the first is the default active practice.
inline constexpr std::array<PracticeStreak, 5> allPracticeStreaks{
    PracticeStreak::verifyBeforeAct, PracticeStreak::clarifyingOpening, PracticeStreak::quantitativePressure,
    PracticeStreak::breadthFirst, PracticeStreak::informationGathering};

inline QString toString(PracticeStreak practice) {
    switch (practice) {
    case PracticeStreak::verifyBeforeAct: return QStringLiteral("verifyBeforeAct");
    case PracticeStreak::clarifyingOpening: return QStringLiteral("clarifyingOpening");
    case PracticeStreak::quantitativePressure: return QStringLiteral("quantitativePressure");
    case PracticeStreak::breadthFirst: return QStringLiteral("breadthFirst");
    case PracticeStreak::informationGathering: return QStringLiteral("informationGathering");
    }
    return QStringLiteral("verifyBeforeAct");
}

// Exact, case-sensitive, no trimming.
inline std::optional<PracticeStreak> practiceStreakFromString(const QString& raw) {
    for (PracticeStreak practice : allPracticeStreaks)
        if (toString(practice) == raw)
            return practice;
    return std::nullopt;
}
