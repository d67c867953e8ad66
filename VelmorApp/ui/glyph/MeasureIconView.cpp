#include "ui/glyph/MeasureIconView.h"

#include "ui/glyph/GlyphMarkData.h"
#include "ui/glyph/SVGPath.h"

#include "ui/design/AppAppearance.h"

#include <QPainter>

#include <algorithm>

MeasureIconView::MeasureIconView(const QString& dimension, const QColor& color, QWidget* parent)
    : MeasureIconView(dimension, BrandColor::fixed(color), parent) {}

MeasureIconView::MeasureIconView(const QString& dimension, const BrandColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFixedSize(34, 34);
    setAttribute(Qt::WA_TranslucentBackground);
    const auto& icons = GlyphMarkData::icons();
    const auto it = icons.find(dimension);
    if (it == icons.end())
        return;
    lineWidth_ = it->second.width;
    for (const auto& stroke : it->second.strokes)
        strokes_.push_back(SVGPath::cgPath(stroke));
}

double MeasureIconView::iconScale() const {
    return std::min(width(), height()) / 100.0 * 0.8;
}

void MeasureIconView::paintEvent(QPaintEvent*) {
    if (strokes_.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = iconScale();
    // The 100-unit box centred in the view, y down as the artwork is drawn.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-50, -50);
    QPen pen(color_.resolve(AppAppearance::effectiveAppearance(this)), lineWidth_, Qt::SolidLine,
             Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const auto& stroke : strokes_)
        p.drawPath(stroke);
}
