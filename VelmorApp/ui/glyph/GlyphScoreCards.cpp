#include "GlyphScoreCards.h"

#include "GlyphIntroState.h"

#include "Platform/foundation/UserDefaults.h"

std::optional<GlyphScoreCards::Card> GlyphScoreCards::present(UserDefaults& defaults, double nowSeconds) {
    if (isMorphing || !pending)
        return std::nullopt;
    shown = std::move(pending);
    pending.reset();
    if (const auto* intro = std::get_if<Intro>(&*shown)) {
        GlyphIntroState::markIntroduced(intro->measure, defaults);
        if (intro->firstReading)
            defaults.set(GlyphIntroState::firstReadingShownAtKey, nowSeconds);
    }
    return shown;
}
