#include "ui/onboarding/OnboardingStyle.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QSizePolicy>

namespace OnboardingStyle {

QFont brandFont(double base, int weight, bool italic) {
    QFont f = QuorrinBrand::systemFont(QuorrinBrand::scaled(base), weight);
    f.setItalic(italic);
    return f;
}

BrandColor withAlpha(const BrandColor& color, double alpha) {
    BrandColor out = color;
    out.light.setAlphaF(alpha);
    out.dark.setAlphaF(alpha);
    return out;
}

BrandLabel* label(const QString& text, const QFont& font, const BrandColor& color, int wrapWidth,
                  int maxLines) {
    auto* l = new BrandLabel(text, font, color);
    if (wrapWidth > 0) {
        l->setWordWrap(true);
        l->setPreferredMaxLayoutWidth(wrapWidth);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
    }
    l->setMaximumLines(maxLines);
    return l;
}

void panel(QWidget* view, const BrandColor& background, const BrandColor* border, double radius) {
    Layer* layer = Layer::ensure(view);
    layer->setCornerRadius(radius);
    if (border)
        layer->setBorderWidth(1);
    setAdaptiveColors(view, background, border ? std::optional<BrandColor>(*border) : std::nullopt);
}

} // namespace OnboardingStyle
