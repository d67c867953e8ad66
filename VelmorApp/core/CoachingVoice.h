#pragma once

#include <QString>

#include <optional>

// The tone of coaching and rewrite requests.
enum class CoachingVoice { socratic, direct, analytical, minimal };

inline QString toString(CoachingVoice voice) {
    switch (voice) {
    case CoachingVoice::socratic: return QStringLiteral("socratic");
    case CoachingVoice::direct: return QStringLiteral("direct");
    case CoachingVoice::analytical: return QStringLiteral("analytical");
    case CoachingVoice::minimal: return QStringLiteral("minimal");
    }
    return QStringLiteral("socratic");
}

// Exact, case-sensitive.
inline std::optional<CoachingVoice> coachingVoiceFromString(const QString& raw) {
    for (CoachingVoice voice : {CoachingVoice::socratic, CoachingVoice::direct, CoachingVoice::analytical,
                                CoachingVoice::minimal})
        if (toString(voice) == raw)
            return voice;
    return std::nullopt;
}
