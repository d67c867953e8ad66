#include "ui/mainwindow/TintedSymbol.h"

#include "ui/design/BrandSymbols.h"

std::optional<QImage> TintedSymbol::image(const QColor& tint, qreal devicePixelRatio) const {
    if (!looked_ || cachedTint_ != tint || cachedRatio_ != devicePixelRatio) {
        cached_ = BrandSymbols::image(name_, tint, pointSize_, devicePixelRatio);
        cachedTint_ = tint;
        cachedRatio_ = devicePixelRatio;
        looked_ = true;
    }
    return cached_;
}

bool TintedSymbol::available() const {
    return BrandSymbols::has(name_);
}
