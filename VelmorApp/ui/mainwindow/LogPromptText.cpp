#include "ui/mainwindow/LogPromptText.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

namespace {

const QChar ellipsis(0x2026);

// Line breaks of every kind as the layout's own separator, so "\n" starts a new row.
QString flowText(const QString& text, qsizetype limit) {
    QString flow = text.left(limit);
    flow.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : flow)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    // Trailing breaks and spaces take no row of their own.
    while (!flow.isEmpty() && flow.back().isSpace())
        flow.chop(1);
    return flow;
}

// Two rows of the narrowest glyphs hold fewer characters than this; a text longer than the bound is
// laid out over its first characters only.
qsizetype prefixLimit(double width) {
    return qsizetype(std::max(64.0, std::ceil(width)) * 2 + 64);
}

struct Rows {
    QString flow;
    int count = 0; // lines the text takes, up to two
    int laid = 0;  // rows laid out
    int starts[2] = {0, 0};
    int lengths[2] = {0, 0};
    bool more = false; // text goes on after the rows
};

Rows layOut(const QString& text, const QFont& font, double width) {
    Rows rows;
    if (text.isEmpty())
        return rows;
    const qsizetype limit = prefixLimit(width);
    rows.flow = flowText(text, limit);
    if (rows.flow.isEmpty()) {
        rows.count = 1; // white space only: one empty row
        return rows;
    }
    QTextLayout layout(rows.flow, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int end = 0;
    while (rows.laid < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        rows.starts[rows.laid] = line.textStart();
        rows.lengths[rows.laid] = line.textLength();
        end = line.textStart() + line.textLength();
        ++rows.laid;
    }
    layout.endLayout();
    rows.more = end < rows.flow.size() || text.size() > limit;
    rows.count = rows.laid;
    // Fewer rows than two from the prefix of a longer text (zero-width characters): the rest of it
    // would fill the second.
    if (rows.count < 2 && text.size() > limit)
        rows.count = 2;
    return rows;
}

QString rowText(const Rows& rows, int index) {
    QString row = rows.flow.mid(rows.starts[index], rows.lengths[index]);
    while (!row.isEmpty() && (row.back() == QChar::LineSeparator || row.back().isSpace()))
        row.chop(1);
    return row;
}

} // namespace

namespace LogPromptText {

int lineCount(const QString& text, const QFont& font, double width) {
    return LineCounter(font, width).count(text);
}

// Characters up to the end of the IPA block have one glyph each, whatever stands beside them.
constexpr char16_t latinEnd = 0x0300;

struct LineCounter::State {
    QFont font;
    QFontMetricsF metrics;
    double width;
    std::array<float, latinEnd> advances{};
    std::array<bool, latinEnd> known{};
    State(const QFont& f, double w) : font(f), metrics(f), width(w) {}

    float advance(char16_t c) {
        if (!known[c]) {
            advances[c] = float(metrics.horizontalAdvance(QChar(c)));
            known[c] = true;
        }
        return advances[c];
    }
    // The summed widths of a Latin text; none when it holds other characters.
    std::optional<double> estimate(const QString& flow) {
        double sum = 0;
        for (const QChar c : flow) {
            if (c.unicode() >= latinEnd)
                return std::nullopt;
            sum += advance(c.unicode());
        }
        return sum;
    }
};

LineCounter::LineCounter(const QFont& font, double width) : state_(std::make_unique<State>(font, width)) {}

LineCounter::~LineCounter() = default;

int LineCounter::count(const QString& text) {
    State& s = *state_;
    if (text.isEmpty())
        return 0;
    if (text.size() > prefixLimit(s.width))
        return 2;
    // Capped at two, the count only asks whether the text fits one row: a break, or more width than
    // the row has, makes two. Only a width within a hair of the row's goes through the layout.
    const QString flow = flowText(text, text.size());
    if (flow.isEmpty())
        return 1;
    if (flow.contains(QChar::LineSeparator))
        return 2;
    if (const std::optional<double> estimate = s.estimate(flow)) {
        if (*estimate <= s.width * 0.9)
            return 1;
        if (*estimate > s.width * 1.1)
            return 2;
    }
    const double advance = s.metrics.horizontalAdvance(flow);
    if (advance <= s.width - 0.5)
        return 1;
    if (advance > s.width + 0.5)
        return 2;
    return layOut(text, s.font, s.width).count;
}

QStringList displayedRows(const QString& text, const QFont& font, double width) {
    const Rows rows = layOut(text, font, width);
    QStringList out;
    for (int i = 0; i < rows.laid; ++i)
        out << rowText(rows, i);
    if (!out.isEmpty() && rows.more) {
        const QFontMetricsF metrics(font);
        QString last = out.back();
        if (metrics.horizontalAdvance(last + ellipsis) <= width)
            last += ellipsis;
        else
            last = metrics.elidedText(last + ellipsis + ellipsis, Qt::ElideRight, width);
        out.back() = last;
    }
    return out;
}

int lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading() - 1e-6));
}

} // namespace LogPromptText
