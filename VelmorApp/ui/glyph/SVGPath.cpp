#include "ui/glyph/SVGPath.h"

#include <QList>

#include <cmath>
#include <optional>

namespace SVGPath {

namespace {

// An optional "-", then digits with at most one "."; at least one digit, and finite.
std::optional<double> parseNumber(const QString& text) {
    qsizetype i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool seenDot = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            if (seenDot)
                return std::nullopt;
            seenDot = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            seenDigit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

class Reader {
public:
    void endNumber() {
        if (const auto value = parseNumber(pending_))
            numbers_.append(*value);
        pending_.clear();
    }

    void execute() {
        const auto n = numbers_.size();
        if (command_ == QLatin1Char('M') && n >= 2) {
            path_.moveTo(numbers_[0], numbers_[1]);
            hasPoint_ = true;
        } else if (command_ == QLatin1Char('L') && n >= 2 && hasPoint_) {
            path_.lineTo(numbers_[0], numbers_[1]);
        } else if (command_ == QLatin1Char('C') && n >= 6 && hasPoint_) {
            path_.cubicTo(numbers_[0], numbers_[1], numbers_[2], numbers_[3], numbers_[4], numbers_[5]);
        } else if (command_ == QLatin1Char('Z') && hasPoint_) {
            path_.closeSubpath();
        }
        numbers_.clear();
    }

    void read(QChar c) {
        if (c == QLatin1Char('M') || c == QLatin1Char('L') || c == QLatin1Char('C') ||
            c == QLatin1Char('Z')) {
            endNumber();
            execute();
            command_ = c;
            if (c == QLatin1Char('Z'))
                execute();
        } else if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
            endNumber();
        } else if (c == QLatin1Char('-')) {
            endNumber();
            pending_ = c;
        } else {
            pending_.append(c);
        }
    }

    QPainterPath finish() {
        endNumber();
        execute();
        return path_;
    }

private:
    QPainterPath path_;
    QChar command_ = QLatin1Char('M');
    QList<double> numbers_;
    QString pending_;
    // A line, curve or close before any move has no start point: it is dropped, not drawn from the origin.
    bool hasPoint_ = false;
};

} // namespace

QPainterPath cgPath(const QString& text) {
    Reader reader;
    for (const QChar c : text)
        reader.read(c);
    return reader.finish();
}

const QPainterPath& star() {
    static const QPainterPath path = [] {
        QPainterPath p;
        p.moveTo(0, -1);
        p.cubicTo(0.15, -0.15, 0.15, -0.15, 1, 0);
        p.cubicTo(0.15, 0.15, 0.15, 0.15, 0, 1);
        p.cubicTo(-0.15, 0.15, -0.15, 0.15, -1, 0);
        p.cubicTo(-0.15, -0.15, -0.15, -0.15, 0, -1);
        p.closeSubpath();
        return p;
    }();
    return path;
}

} // namespace SVGPath
