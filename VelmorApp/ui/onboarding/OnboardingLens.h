#pragma once

#include <QString>

#include <array>
#include <optional>

// Onboarding's lens vocabulary: the four measures, in this order everywhere onboarding lists them.
// Logs, settings and events carry the raw value (the measure key).
enum class OnboardingLens { breadth, information, tasks, quant };

namespace OnboardingLenses {

constexpr std::array<OnboardingLens, 4> all{OnboardingLens::breadth, OnboardingLens::information,
                                            OnboardingLens::tasks, OnboardingLens::quant};

QString rawValue(OnboardingLens lens);
// Only the exact raw values.
std::optional<OnboardingLens> fromRawValue(const QString& raw);
// "Breadth", "Information", "Tasks", "Quant": the chips and the suggestion line.
QString chipLabel(OnboardingLens lens);
// The rewrite card's name ("Strategic quantitative reasoning" for quant).
QString displayName(OnboardingLens lens);

} // namespace OnboardingLenses
