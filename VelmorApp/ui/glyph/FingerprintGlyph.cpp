#include "FingerprintGlyph.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

FingerprintGlyph::FingerprintGlyph(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

double FingerprintGlyph::alphaFor(double v) {
    if (!(v > 0)) // NaN too
        return 0.4;
    return 0.4 + 0.5 * std::min(v, 1.0);
}

void FingerprintGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rect = QRectF(QWidget::rect()).adjusted(1, 1, -1, -1);
    const QPointF c = rect.center();
    const double r = std::min(rect.width(), rect.height()) / 2;
    const auto circle = [&](double radius) {
        return QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    };
    const auto appearance = AppAppearance::effectiveAppearance(this);

    if (milestoneRing) {
        p.save();
        p.setPen(QPen(*milestoneRing, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle(r + 2));
        p.restore();
    }

    // Quarters as they stand on screen; Qt's angles run counter-clockwise from 3 o'clock.
    const struct {
        double value;
        const BrandColor& color;
        int startDegrees;
    } wedges[] = {
        {scores.informationManagement, QuorrinBrand::purple(), -90}, // lower right
        {scores.taskManagement, QuorrinBrand::teal(), 0},            // upper right
        {scores.quantitative, QuorrinBrand::coral(), 90},            // upper left
        {scores.breadthOfApproach, QuorrinBrand::pink(), 180},       // lower left
    };
    for (const auto& wedge : wedges) {
        p.save();
        QColor fill = wedge.color.resolve(appearance);
        fill.setAlphaF(float(alphaFor(wedge.value)));
        QPainterPath path(c);
        path.arcTo(circle(r), wedge.startDegrees, 90);
        path.closeSubpath();
        p.fillPath(path, fill);
        p.restore();
    }

    const QColor separator = palette().color(QPalette::Mid);
    p.save();
    QPen dashed(separator, 0.5);
    dashed.setDashPattern({1 / 0.5, 2 / 0.5}); // in pen widths: 1 pt on, 2 off
    dashed.setDashOffset(0);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle(0.7 * r));
    p.restore();

    p.save();
    p.setPen(QPen(separator, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle(r));
    p.restore();

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(circle(2.5));
    p.restore();
}
