#include "ui/mainwindow/LogRowPainter.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/LogPromptText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace LogRowPainter {

using namespace QuorrinBrand;

Fonts Fonts::current() {
    Fonts f;
    f.time = monospacedFont(scaled(11), 600);
    f.prompt = systemFont(scaled(13));
    f.pill = systemFont(scaled(13));
    f.header = systemFont(scaled(11), 500);
    f.message = systemFont(scaled(13));
    f.promptLineHeight = LogPromptText::lineHeight(f.prompt);
    f.pillHeight = 2 + LogPromptText::lineHeight(f.pill) + 2;
    return f;
}

int textWidth(int viewWidth) {
    return std::max(viewWidth - textLeft - textTrailing, 120);
}

int rowHeight(int lines, const Fonts& fonts) {
    return std::clamp(lines, 0, 2) * fonts.promptLineHeight + textTop + pillGap + fonts.pillHeight +
           bottomInset;
}

BrandColor sourceColor(const QString& sourceApp) {
    const QString id = sourceApp.toLower();
    if (id.contains(QLatin1String("claude")))
        return BrandColor::fixed(QColor::fromRgbF(218 / 255.0f, 122 / 255.0f, 90 / 255.0f));
    if (id.contains(QLatin1String("conductor")))
        return primary();
    return gray500();
}

QString pillLabel(const TodayLogEntry& entry) {
    if (entry.sourceURL && !entry.sourceURL->isEmpty())
        return *entry.sourceURL;
    return TodayLogEntry::friendlySourceName(entry.sourceApp);
}

QRect textRect(const QRect& row, int lines, const Fonts& fonts) {
    const int width = std::max(row.width() - textLeft - textTrailing, 0);
    return QRect(row.left() + textLeft, row.top() + textTop, width,
                 std::clamp(lines, 0, 2) * fonts.promptLineHeight);
}

QRect pillRect(const TodayLogEntry& entry, int lines, const Fonts& fonts) {
    const QFontMetricsF metrics(fonts.pill);
    const int labelWidth = int(std::ceil(metrics.horizontalAdvance(pillLabel(entry))));
    const int top = textTop + std::clamp(lines, 0, 2) * fonts.promptLineHeight + pillGap;
    return QRect(textLeft, top, 8 + 8 + 5 + labelWidth + 8, fonts.pillHeight);
}

QRect deleteButtonRect(const QRect& row) {
    return QRect(row.right() + 1 - deleteTrailing - deleteSize, row.top() + textTop, deleteSize, deleteSize);
}

namespace {

void drawRows(QPainter& painter, const QRect& area, const QStringList& rows, const QFont& font) {
    const QFontMetricsF metrics(font);
    const int lineHeight = LogPromptText::lineHeight(font);
    painter.setFont(font);
    for (int i = 0; i < rows.size(); ++i) {
        const QPointF baseline(area.left(), area.top() + i * lineHeight + metrics.ascent());
        painter.drawText(baseline, rows[i]);
    }
}

} // namespace

void paintPrompt(QPainter& painter, const QRect& row, const TodayLogEntry& entry, const QStringList& rows,
                 const Fonts& fonts, const EffectiveAppearance& a, bool hovered, bool withText) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered)
        painter.fillRect(row, gray50().resolve(a));
    painter.fillRect(QRect(row.left(), row.top(), row.width(), 1), gray100().resolve(a));

    painter.setPen(gray500().resolve(a));
    painter.setFont(fonts.time);
    const QFontMetricsF timeMetrics(fonts.time);
    painter.drawText(QPointF(row.left() + timeLeft, row.top() + timeTop + timeMetrics.ascent()),
                     entry.displayTime());

    const int lines = int(rows.size());
    if (withText) {
        painter.setPen(textOnLight().resolve(a));
        drawRows(painter, textRect(row, lines, fonts), rows, fonts.prompt);
    }

    const QRect pill = pillRect(entry, lines, fonts).translated(row.topLeft());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(pill), 9, 9);
    painter.fillPath(shape, gray100().resolve(a));
    QPainterPath dot;
    dot.addRoundedRect(QRectF(pill.left() + 8, pill.top() + (pill.height() - 8) / 2.0, 8, 8), 2, 2);
    painter.fillPath(dot, sourceColor(entry.sourceApp).resolve(a));
    painter.setPen(textMuted().resolve(a));
    painter.setFont(fonts.pill);
    const QFontMetricsF pillMetrics(fonts.pill);
    painter.drawText(QPointF(pill.left() + 21, pill.top() + 2 + pillMetrics.ascent()), pillLabel(entry));
    painter.restore();
}

void paintHeader(QPainter& painter, const QRect& row, const QString& title, bool isFirst, const Fonts& fonts,
                 const EffectiveAppearance& a) {
    painter.save();
    painter.setPen(textMuted().resolve(a));
    painter.setFont(fonts.header);
    const QFontMetricsF metrics(fonts.header);
    const int top = isFirst ? 6 : 14;
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, row.width() - 4));
    painter.drawText(QPointF(row.left() + 4, row.top() + top + metrics.ascent()), shown);
    painter.restore();
}

void paintMessage(QPainter& painter, const QRect& row, const Fonts& fonts, const EffectiveAppearance& a) {
    painter.save();
    painter.setPen(gray500().resolve(a));
    painter.setFont(fonts.message);
    const int width = std::max(0, std::min(560, row.width() - 4));
    QTextLayout layout(emptyMessage, fonts.message);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (int i = 0; i < 3; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(row.left() + 4, row.top() + 8));
    painter.restore();
}

} // namespace LogRowPainter
