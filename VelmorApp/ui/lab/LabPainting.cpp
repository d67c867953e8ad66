#include "LabPainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace LabPainting {

namespace {

thread_local TextLog* activeLog = nullptr;

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

void fillRoundedRect(QPainter& p, const QRectF& rect, double radius, const QColor& color) {
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    p.fillPath(rounded(rect, radius), color);
}

void strokeRoundedRect(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width) {
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width));
    p.drawPath(rounded(rect, radius));
    p.restore();
}

QRectF circle(const QPointF& centre, double diameter) {
    return {centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter};
}

QSizeF measure(const std::vector<Run>& runs) {
    double width = 0;
    double height = 0;
    for (const Run& run : runs) {
        const QFontMetricsF metrics(run.font);
        width += metrics.horizontalAdvance(run.text);
        height = std::max(height, metrics.height());
    }
    return {width, height};
}

QRectF drawLine(QPainter& p, const std::vector<Run>& runs, double x, double y, HAlign h, VAlign v) {
    const QSizeF size = measure(runs);
    const double left = h == HAlign::left ? x : h == HAlign::centre ? x - size.width() / 2 : x - size.width();
    const double top = v == VAlign::top ? y : y - size.height() / 2;
    double ascent = 0;
    for (const Run& run : runs)
        ascent = std::max(ascent, QFontMetricsF(run.font).ascent());
    double at = left;
    for (const Run& run : runs) {
        p.setFont(run.font);
        p.setPen(run.color);
        p.drawText(QPointF(at, top + ascent), run.text);
        const double advance = QFontMetricsF(run.font).horizontalAdvance(run.text);
        if (activeLog) {
            QColor seen = run.color;
            seen.setAlphaF(float(seen.alphaF() * p.opacity()));
            const QRectF where = p.worldTransform().mapRect(QRectF(at, top, advance, size.height()));
            activeLog->texts.push_back({run.text, run.text, where, seen});
        }
        at += advance;
    }
    return {left, top, size.width(), size.height()};
}

TextLog::TextLog() : outer_(activeLog) {
    activeLog = this;
}

TextLog::~TextLog() {
    activeLog = outer_;
}

} // namespace LabPainting
