#include "ShareText.h"

#include "ui/design/QuorrinBrand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace ShareText {

namespace {

std::mutex recorderLock;
Testing::RunRecorder recorder;

void record(const QPainter& painter, const QString& text, const QRectF& box, const QColor& color) {
    const std::lock_guard lock(recorderLock);
    if (!recorder)
        return;
    QColor shown = color;
    shown.setAlphaF(float(color.alphaF() * painter.opacity()));
    recorder(text, painter.worldTransform().mapRect(box), shown);
}

} // namespace

void Testing::setRunRecorder(RunRecorder r) {
    const std::lock_guard lock(recorderLock);
    recorder = std::move(r);
}

QFont font(int size, int weight) {
    QuorrinBrand::registerFonts();
    QFont f;
    // The design system's families: DejaVu Sans carries what Inter lacks.
    f.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    f.setPixelSize(std::max(1, size));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

QFont plainFont() {
    return font(12);
}

Line::Line(const QString& text, QFont font, const QColor& color, double kern) {
    if (kern != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    runs_.push_back({text, font, color});
    measure();
}

Line::Line(std::vector<Run> runs) : runs_(std::move(runs)) {
    measure();
}

void Line::measure() {
    width_ = ascent_ = descent_ = 0;
    for (const Run& run : runs_) {
        if (run.text.isEmpty())
            continue;
        const QFontMetricsF metrics(run.font);
        width_ += metrics.horizontalAdvance(run.text);
        ascent_ = std::max(ascent_, metrics.ascent());
        descent_ = std::max(descent_, metrics.descent());
    }
}

QString Line::text() const {
    QString all;
    for (const Run& run : runs_)
        all += run.text;
    return all;
}

Line Line::withText(const QString& text) const {
    if (runs_.empty())
        return Line(std::vector<Run>{{text, plainFont(), Qt::black}});
    return Line(std::vector<Run>{{text, runs_.front().font, runs_.front().color}});
}

void Line::draw(QPainter& painter, double x, double top) const {
    if (height() <= 0)
        return;
    const double baseline = top + ascent_;
    painter.save();
    for (const Run& run : runs_) {
        if (run.text.isEmpty())
            continue;
        painter.setFont(run.font);
        painter.setPen(run.color);
        painter.drawText(QPointF(x, baseline), run.text);
        const double advance = QFontMetricsF(run.font).horizontalAdvance(run.text);
        record(painter, run.text, QRectF(x, top, advance, height()), run.color);
        x += advance;
    }
    painter.restore();
}

std::vector<Line> wrap(const Line& line, double maxWidth) {
    const QStringList words = line.text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {line};
    std::vector<Line> lines;
    QString current;
    for (const QString& word : words) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (line.withText(candidate).width() <= maxWidth) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            lines.push_back(line.withText(current));
        current = word;
    }
    if (!current.isEmpty())
        lines.push_back(line.withText(current));
    return lines;
}

} // namespace ShareText
