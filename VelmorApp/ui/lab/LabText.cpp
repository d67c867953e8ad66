#include "LabText.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QHBoxLayout>
#include <QWidget>

namespace LabText {

namespace {

const BrandColor hitText = BrandColor::fixed(QColor(31, 122, 85));
const BrandColor hitFill = BrandColor::fixed(QColor(230, 246, 239));
const BrandColor missText = BrandColor::fixed(QColor(138, 90, 18));
const BrandColor missFill = BrandColor::fixed(QColor(253, 241, 227));

} // namespace

BrandLabel* label(const QString& text, double size, int weight, const BrandColor& color, bool wraps) {
    auto* l = new BrandLabel(text, QuorrinBrand::systemFont(QuorrinBrand::scaled(size), weight), color);
    l->setWordWrap(wraps);
    return l;
}

BrandLabel* question(const QString& text) {
    return label(text, 16, 600, QuorrinBrand::textOnLight(), true);
}

BrandLabel* body(const QString& text) {
    return label(text, 12.5, 400, QuorrinBrand::gray500(), true);
}

BrandLabel* caption(const QString& text) {
    return label(text, 11.5, 400, QuorrinBrand::gray500(), true);
}

QWidget* insight(const QString& text) {
    auto* box = new QWidget;
    Layer* layer = Layer::ensure(box);
    layer->setCornerRadius(8);
    // The bar follows the rounded corners.
    layer->setMasksToBounds(true);
    setAdaptiveColors(box, QuorrinBrand::primarySoft(), std::nullopt);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 14, 0);
    row->setSpacing(0);
    auto* bar = new QWidget;
    bar->setFixedWidth(3);
    setAdaptiveColors(bar, QuorrinBrand::teal(), std::nullopt);
    row->addWidget(bar);
    row->addSpacing(11);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 9, 0, 9);
    inner->addWidget(label(text, 12.5, 400, QuorrinBrand::textOnLight(), true));
    row->addLayout(inner, 1);
    return box;
}

QWidget* pill(const QString& text, bool hit) {
    auto* box = new QWidget;
    Layer* layer = Layer::ensure(box);
    layer->setCornerRadius(13);
    layer->setBackgroundColor((hit ? hitFill : missFill).light);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 5, 12, 5);
    row->addWidget(label(text, 12.5, 600, hit ? hitText : missText, true));
    return box;
}

} // namespace LabText
