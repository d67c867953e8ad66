#include "GlyphActionRow.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int leading = 10, titleToChip = 8, chipTrailing = 8, rowInset = 6;
constexpr int chipPadX = 6, chipPadY = 2, chipMinHeight = 20, chipMinWidth = 40;
constexpr int titlePreferredWidth = 104;

} // namespace

GlyphActionRow::GlyphActionRow(const QString& title, const QString& chip, const QString& chord, Style style,
                               QWidget* parent)
    : GlyphPressableView(QAccessible::Button, parent), style_(style) {
    using namespace QuorrinBrand;
    const bool filled = style == Style::filled;
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    if (filled)
        layer->setShadow(Layer::Shadow{Qt::black, 0.05, 2, QPointF(0, -1)});
    setAdaptiveColors(this, filled ? primary() : primarySoft(), std::nullopt);

    title_ = new BrandLabel(title, filled ? systemFont(scaled(13), 600) : systemFont(12, 600),
                            filled ? BrandColor::fixed(Qt::white) : textOnLight(), this);
    if (filled) {
        title_->setMaximumLines(1);
    } else {
        title_->setWordWrap(true);
        title_->setMaximumLines(2);
    }
    title_->setPreferredMaxLayoutWidth(titlePreferredWidth);

    chip_ = new QWidget(this);
    Layer::ensure(chip_)->setCornerRadius(4);
    // On the filled row the key cap is primary's deeper shade: a white wash over primary left its
    // white text at 2.6:1.
    setAdaptiveColors(chip_, filled ? primaryHover() : surface(), std::nullopt);
    // The key cap keeps 11 pt at every text size: the chord runs to six characters here, and a
    // larger cap would cut the title beside it.
    chipText_ = new BrandLabel(chip, monospacedFont(11, 500),
                               filled ? BrandColor::fixed(Qt::white) : gray500(), chip_);
    chipText_->setAlignment(Qt::AlignCenter);

    for (QWidget* child : {static_cast<QWidget*>(title_), chip_, static_cast<QWidget*>(chipText_)})
        passClicksThrough(child);

    setToolTip(title + QStringLiteral(" (") + chord + u')');
    setAccessibleName(title + QStringLiteral(", ") + chord);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize GlyphActionRow::chipSize() const {
    const QSize text = chipText_->sizeHint();
    return {std::max(chipMinWidth, text.width() + 2 * chipPadX),
            std::max(chipMinHeight, text.height() + 2 * chipPadY)};
}

int GlyphActionRow::titleWidth(int width) const {
    // The chip never shrinks; the title gives way.
    return std::max(0, width - leading - titleToChip - chipSize().width() - chipTrailing);
}

QSize GlyphActionRow::sizeHint() const {
    const int title = std::min(title_->sizeHint().width(), titlePreferredWidth);
    const int width = leading + title + titleToChip + chipSize().width() + chipTrailing;
    return {width, heightForWidth(width)};
}

int GlyphActionRow::heightForWidth(int width) const {
    const int title =
        title_->wordWrap() ? title_->heightForWidth(titleWidth(width)) : title_->sizeHint().height();
    return std::max(title, chipSize().height()) + 2 * rowInset;
}

void GlyphActionRow::layoutParts() {
    const QSize chip = chipSize();
    const int titleW = titleWidth(width());
    const int titleH = title_->wordWrap() ? title_->heightForWidth(titleW) : title_->sizeHint().height();
    title_->setGeometry(leading, (height() - titleH) / 2, titleW, titleH);
    chip_->setGeometry(width() - chipTrailing - chip.width(), (height() - chip.height()) / 2, chip.width(),
                       chip.height());
    chipText_->setGeometry(chipPadX, 0, chip.width() - 2 * chipPadX, chip.height());
}
