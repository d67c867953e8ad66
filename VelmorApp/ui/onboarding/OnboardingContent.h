#pragma once

#include "ui/onboarding/OnboardingLens.h"

#include <QString>

#include <array>
#include <map>
#include <vector>

// The fixed English texts of the onboarding screens that depend on the chosen lens.
namespace OnboardingContent {

// The demo screen for one chosen lens; `rewrites` holds all four lenses.
struct Demo {
    QString hint;
    QString samplePrompt;
    OnboardingLens suggestedLens;
    std::map<OnboardingLens, QString> rewrites;
};
Demo demo(OnboardingLens lens);

// The suggested lens first, then the others in lens order.
std::vector<OnboardingLens> chipOrder(OnboardingLens suggested);

struct AspirationOption {
    OnboardingLens lens;
    QString label;
    QString descriptor;
};
const std::vector<AspirationOption>& aspirationOptions();

// The close screen's reflection of the lens.
struct CloseCopy {
    QString aspirationPhrase;
    QString measureWord;
    QString patternLabel;
    QString exampleCaption;
};
CloseCopy closeCopy(OnboardingLens lens);

// The example wall: two rows of sixteen tiles, each a colour index (0 the chosen lens, k the k-th
// other lens in lens order) and an alpha.
struct WallTile {
    OnboardingLens lens;
    double alpha;
};
std::array<std::array<WallTile, 16>, 2> closeWall(OnboardingLens chosen);

} // namespace OnboardingContent
