#include "LabChip.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace {

const BrandColor positiveText = BrandColor::fixed(QColor(31, 122, 85));
const BrandColor positiveFill = BrandColor::fixed(QColor(230, 246, 239));
const BrandColor negativeText = BrandColor::fixed(QColor(138, 90, 18));
const BrandColor negativeFill = BrandColor::fixed(QColor(253, 241, 227));

} // namespace

LabChip::LabChip(const QString& text, std::optional<bool> state, QWidget* parent) : QWidget(parent) {
    using namespace QuorrinBrand;
    const BrandColor& fill = !state ? gray100() : *state ? positiveFill : negativeFill;
    const BrandColor& ink = !state ? textMuted() : *state ? positiveText : negativeText;
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(12);
    // Resolved once: a chip keeps the fill of the appearance it was made in until it is rebuilt.
    layer->setBackgroundColor(fill.resolve(AppAppearance::effectiveAppearance(this)));

    label_ = new BrandLabel(text, systemFont(scaled(12), 600), ink);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 5, 11, 5);
    row->addWidget(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString LabChip::text() const {
    return label_->text();
}

void LabChip::setOnClick(std::function<void()> onClick) {
    onClick_ = std::move(onClick);
    if (onClick_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void LabChip::mousePressEvent(QMouseEvent* e) {
    e->accept();
    // A copy: the click may rebuild the page that holds the chip.
    const auto action = onClick_;
    if (action)
        action();
}
