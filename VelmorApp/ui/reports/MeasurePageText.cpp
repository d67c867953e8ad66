#include "MeasurePageText.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <cmath>

namespace MeasurePageText {

BrandLabel* eyebrow(const QString& text) {
    auto* label = new BrandLabel(text.toUpper(), QuorrinBrand::systemFont(QuorrinBrand::scaled(11), 500),
                                 QuorrinBrand::gray500());
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

BrandLabel* body(const QString& text, const BrandColor& color) {
    auto* label = new BrandLabel(text, QuorrinBrand::systemFont(QuorrinBrand::scaled(13)), color);
    label->setWordWrap(true);
    return label;
}

QWidget* colorDot(double diameter, const BrandColor& color) {
    auto* dot = new QWidget;
    const int side = int(std::lround(diameter));
    dot->setFixedSize(side, side);
    Layer::ensure(dot)->setCornerRadius(diameter / 2);
    setAdaptiveColors(dot, color, std::nullopt);
    return dot;
}

} // namespace MeasurePageText
