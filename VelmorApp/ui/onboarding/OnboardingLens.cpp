#include "ui/onboarding/OnboardingLens.h"

namespace OnboardingLenses {

QString rawValue(OnboardingLens lens) {
    switch (lens) {
    case OnboardingLens::breadth:
        return QStringLiteral("breadth_of_approach");
    case OnboardingLens::information:
        return QStringLiteral("information_management");
    case OnboardingLens::tasks:
        return QStringLiteral("task_management");
    case OnboardingLens::quant:
        return QStringLiteral("quantitative");
    }
    return {};
}

std::optional<OnboardingLens> fromRawValue(const QString& raw) {
    for (OnboardingLens lens : all)
        if (rawValue(lens) == raw)
            return lens;
    return std::nullopt;
}

QString chipLabel(OnboardingLens lens) {
    switch (lens) {
    case OnboardingLens::breadth:
        return QStringLiteral("Breadth");
    case OnboardingLens::information:
        return QStringLiteral("Information");
    case OnboardingLens::tasks:
        return QStringLiteral("Tasks");
    case OnboardingLens::quant:
        return QStringLiteral("Quant");
    }
    return {};
}

QString displayName(OnboardingLens lens) {
    switch (lens) {
    case OnboardingLens::breadth:
        return QStringLiteral("Breadth of approach");
    case OnboardingLens::information:
        return QStringLiteral("Information management");
    case OnboardingLens::tasks:
        return QStringLiteral("Task management");
    case OnboardingLens::quant:
        return QStringLiteral("Strategic quantitative reasoning");
    }
    return {};
}

} // namespace OnboardingLenses
