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

// A line of a row as a paint places it: from its baseline, in its font and colour.
struct Line {
    QString text;
    QPointF baseline;
    QFont font;
    QColor color;
};

// The time, the prompt's rows (when `withText`) and the pill's label of a prompt row.
std::vector<Line> promptLines(const QRect& row, const TodayLogEntry& entry, const QStringList& rows,
                              const Fonts& fonts, const EffectiveAppearance& a, bool withText) {
    std::vector<Line> lines;
    const QFontMetricsF timeMetrics(fonts.time);
    lines.push_back({entry.displayTime(),
                     QPointF(row.left() + timeLeft, row.top() + timeTop + timeMetrics.ascent()), fonts.time,
                     gray500().resolve(a)});
    const int count = int(rows.size());
    if (withText) {
        const QRect area = textRect(row, count, fonts);
        const QFontMetricsF metrics(fonts.prompt);
        const int lineHeight = LogPromptText::lineHeight(fonts.prompt);
        for (int i = 0; i < count; ++i)
            lines.push_back({rows[i], QPointF(area.left(), area.top() + i * lineHeight + metrics.ascent()),
                             fonts.prompt, textOnLight().resolve(a)});
    }
    const QRect pill = pillRect(entry, count, fonts).translated(row.topLeft());
    const QFontMetricsF pillMetrics(fonts.pill);
    lines.push_back({pillLabel(entry), QPointF(pill.left() + 21, pill.top() + 2 + pillMetrics.ascent()),
                     fonts.pill, textMuted().resolve(a)});
    return lines;
}

Line headerLine(const QRect& row, const QString& title, bool isFirst, const Fonts& fonts,
                const EffectiveAppearance& a) {
    const QFontMetricsF metrics(fonts.header);
    const int top = isFirst ? 6 : 14;
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, row.width() - 4));
    return {shown, QPointF(row.left() + 4, row.top() + top + metrics.ascent()), fonts.header,
            textMuted().resolve(a)};
}

// The empty log's message, wrapped into at most three lines of `layout`, placed from (0, 0).
void layOutMessage(QTextLayout& layout, const QRect& row) {
    const int width = std::max(0, std::min(560, row.width() - 4));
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
}

QPointF messageOrigin(const QRect& row) {
    return QPointF(row.left() + 4, row.top() + 8);
}

} // namespace

void paintPrompt(QPainter& painter, const QRect& row, const TodayLogEntry& entry, const QStringList& rows,
                 const Fonts& fonts, const EffectiveAppearance& a, bool hovered, bool withText) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered)
        painter.fillRect(row, gray50().resolve(a));
    painter.fillRect(QRect(row.left(), row.top(), row.width(), 1), gray100().resolve(a));

    const QRect pill = pillRect(entry, int(rows.size()), fonts).translated(row.topLeft());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(pill), 9, 9);
    painter.fillPath(shape, gray100().resolve(a));
    QPainterPath dot;
    dot.addRoundedRect(QRectF(pill.left() + 8, pill.top() + (pill.height() - 8) / 2.0, 8, 8), 2, 2);
    painter.fillPath(dot, sourceColor(entry.sourceApp).resolve(a));

    for (const Line& line : promptLines(row, entry, rows, fonts, a, withText)) {
        painter.setPen(line.color);
        painter.setFont(line.font);
        painter.drawText(line.baseline, line.text);
    }
    painter.restore();
}

void paintHeader(QPainter& painter, const QRect& row, const QString& title, bool isFirst, const Fonts& fonts,
                 const EffectiveAppearance& a) {
    painter.save();
    const Line line = headerLine(row, title, isFirst, fonts, a);
    painter.setPen(line.color);
    painter.setFont(line.font);
    painter.drawText(line.baseline, line.text);
    painter.restore();
}

void paintMessage(QPainter& painter, const QRect& row, const Fonts& fonts, const EffectiveAppearance& a) {
    painter.save();
    painter.setPen(gray500().resolve(a));
    painter.setFont(fonts.message);
    QTextLayout layout(emptyMessage, fonts.message);
    layOutMessage(layout, row);
    layout.draw(&painter, messageOrigin(row));
    painter.restore();
}

std::vector<PaintedText> promptTexts(const QRect& row, const TodayLogEntry& entry, const QStringList& rows,
                                     const Fonts& fonts, const EffectiveAppearance& a, bool withText) {
    std::vector<PaintedText> texts;
    for (const Line& line : promptLines(row, entry, rows, fonts, a, withText))
        texts.push_back(paintedLine(line.text, line.baseline, line.font, line.color));
    if (!withText || rows.isEmpty())
        return texts;
    // The prompt's rows (after the time) are one text: what shows of the prompt, cut where it goes on.
    const auto first = texts.begin() + 1, end = first + rows.size();
    PaintedText prompt = *first;
    for (auto it = first + 1; it != end; ++it)
        prompt.rect |= it->rect;
    prompt.shown = rows.join(QLatin1Char(' '));
    prompt.text = rows.last().endsWith(QChar(0x2026)) ? entry.promptText : prompt.shown;
    texts.insert(texts.erase(first, end), prompt);
    return texts;
}

std::vector<PaintedText> headerTexts(const QRect& row, const QString& title, bool isFirst, const Fonts& fonts,
                                     const EffectiveAppearance& a) {
    const Line line = headerLine(row, title, isFirst, fonts, a);
    PaintedText text = paintedLine(line.text, line.baseline, line.font, line.color);
    text.text = title;
    return {text};
}

std::vector<PaintedText> messageTexts(const QRect& row, const Fonts& fonts, const EffectiveAppearance& a) {
    QTextLayout layout(emptyMessage, fonts.message);
    layOutMessage(layout, row);
    QRectF drawn;
    QString shown;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        drawn |= line.naturalTextRect();
        shown += emptyMessage.mid(line.textStart(), line.textLength());
    }
    return {{emptyMessage,
             shown.trimmed() == emptyMessage ? emptyMessage : shown,
             drawn.translated(messageOrigin(row)),
             gray500().resolve(a),
             {}}};
}

} // namespace LogRowPainter
