#include "DashedSwatchView.h"

#include <QPainter>
#include <QPainterPath>

DashedSwatchView::DashedSwatchView(QWidget* parent) : QWidget(parent) {}

QColor DashedSwatchView::fillColor() {
    return QColor::fromRgbF(220 / 255.f, 230 / 255.f, 251 / 255.f, 1);
}

QColor DashedSwatchView::strokeColor() {
    return QColor::fromRgbF(97 / 255.f, 130 / 255.f, 247 / 255.f, 0.55f);
}

void DashedSwatchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(fill, fillColor());
    QPen pen(strokeColor(), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({1.5, 1.0});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
