#include "GlyphTapLabel.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

GlyphTapLabel::GlyphTapLabel(const QString& text, const BrandColor& color, QWidget* parent)
    : GlyphPressableView(QAccessible::Link, parent) {
    label_ = new BrandLabel(text, QuorrinBrand::systemFont(12, 600), color, this);
    passClicksThrough(label_);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GlyphTapLabel::sizeHint() const {
    return label_->sizeHint();
}

void GlyphTapLabel::layoutParts() {
    label_->setGeometry(rect());
}
