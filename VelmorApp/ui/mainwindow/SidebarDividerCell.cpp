#include "ui/mainwindow/SidebarDividerCell.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

SidebarDividerCell::SidebarDividerCell(QWidget* parent) : QWidget(parent), line_(new QWidget(this)) {
    setFixedHeight(rowHeight);
    BrandColor color = QuorrinBrand::slateNavy();
    color.light.setAlphaF(0.08f);
    color.dark.setAlphaF(0.08f);
    setAdaptiveColors(line_, color, std::nullopt);
}

void SidebarDividerCell::resizeEvent(QResizeEvent*) {
    line_->setGeometry(16, (height() - 1) / 2, std::max(0, width() - 32), 1);
}
