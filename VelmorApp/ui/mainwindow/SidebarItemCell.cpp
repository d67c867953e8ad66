#include "ui/mainwindow/SidebarItemCell.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QPainter>
#include <QPainterPath>

using namespace QuorrinBrand;

namespace {

constexpr int iconLeading = 20, iconSide = 16, labelGap = 10, labelTrailing = 12;

BrandColor withAlpha(const BrandColor& color, double alpha) {
    BrandColor out = color;
    out.light.setAlphaF(float(out.light.alphaF() * alpha));
    out.dark.setAlphaF(float(out.dark.alphaF() * alpha));
    return out;
}

} // namespace

SidebarItemCell::SidebarItemCell(MainWindowSection section, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent), section_(section), icon_(symbolName, iconSide), label_(new BrandLabel(this)) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(MainWindowSections::title(section));
    setAccessibleName(MainWindowSections::title(section));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTints();
}

void SidebarItemCell::setSelectedState(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    applyTints();
    update();
}

void SidebarItemCell::applyTints() {
    const BrandColor color = selected_ ? slateNavy() : withAlpha(slateNavy(), 0.85);
    label_->setText(MainWindowSections::title(section_), systemFont(scaled(13), selected_ ? 600 : 400),
                    color);
    update();
}

double SidebarItemCell::pillAlpha() const {
    return AppAppearance::effectiveAppearance(this).dark ? 0.24 : 0.1;
}

QSize SidebarItemCell::sizeHint() const {
    return QSize(iconLeading + iconSide + labelGap + label_->sizeHint().width() + labelTrailing, rowHeight);
}

void SidebarItemCell::resizeEvent(QResizeEvent*) {
    const int x = iconLeading + iconSide + labelGap;
    const int labelHeight = label_->sizeHint().height();
    label_->setGeometry(x, (height() - labelHeight) / 2, std::max(0, width() - x - labelTrailing),
                        labelHeight);
}

void SidebarItemCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    if (selected_) {
        QColor pill = primary().resolve(appearance);
        pill.setAlphaF(float(pillAlpha()));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(8, 1, -8, -1), 6, 6);
        painter.fillPath(shape, pill);
        const double barHeight = height() * 0.6;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(2, (height() - barHeight) * 0.5, 3, barHeight), 1.5, 1.5);
        painter.fillPath(bar, primary().resolve(appearance));
    }
    const QColor tint =
        selected_ ? primary().resolve(appearance) : withAlpha(slateNavy(), 0.7).resolve(appearance);
    if (const auto image = icon_.image(tint, devicePixelRatioF())) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(iconLeading, (height() - iconSide) / 2.0, iconSide, iconSide), *image);
    }
}
