#pragma once

#include <QString>

#include <optional>

// The practice a streak is counted for.
enum class PracticeStreak { verifyBeforeAct, clarifyingOpening, quantitativePressure, breadthFirst, informationGathering };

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

// Exact, case-sensitive.
inline std::optional<PracticeStreak> practiceStreakFromString(const QString& raw) {
    for (PracticeStreak practice : {PracticeStreak::verifyBeforeAct, PracticeStreak::clarifyingOpening,
                                    PracticeStreak::quantitativePressure, PracticeStreak::breadthFirst,
                                    PracticeStreak::informationGathering})
        if (toString(practice) == raw)
            return practice;
    return std::nullopt;
}
