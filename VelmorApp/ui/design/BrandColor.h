#pragma once

#include <QColor>

// Dark or light, and whether the desktop asked for more contrast. A fixed appearance on a window
// or view carries the same two.
struct EffectiveAppearance {
    bool dark = false;
    bool highContrast = false;
    bool operator==(const EffectiveAppearance&) const = default;
};

// One brand colour in both appearances. High-contrast variants resolve as their base appearance.
struct BrandColor {
    QColor light;
    QColor dark;

    static BrandColor fixed(const QColor& color) { return {color, color}; }
    QColor resolve(const EffectiveAppearance& appearance) const { return appearance.dark ? dark : light; }
    bool operator==(const BrandColor&) const = default;
};
