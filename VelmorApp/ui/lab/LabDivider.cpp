#include "LabDivider.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QPainter>

LabDivider::LabDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void LabDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(QuorrinBrand::gray200().resolve(AppAppearance::effectiveAppearance(this)), 1);
    pen.setDashPattern({3, 3});
    pen.setDashOffset(0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const double y = height() - 0.5;
    p.drawLine(QPointF(0, y), QPointF(width(), y));
}
