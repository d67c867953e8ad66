#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

#include <vector>

class QPainter;

// Texts of the share images. Each is one line of one or more runs, measured by its fonts' typographic
// box (ascent + descent; an empty line is 0 high) and drawn from its top with the baseline one ascent
// below. Fonts are sized in pixels of the canvas, never by a screen, and unhinted, so a text measures
// and draws alike on every machine. Any thread.
namespace ShareText {

// The brand's sans-serif families at `size` pixels; `weight` 400 regular ... 800 heavy.
QFont font(int size, int weight = 400);
// The font of a run that names none: 12 regular.
QFont plainFont();

struct Run {
    QString text;
    QFont font;
    QColor color;
};

class Line {
public:
    Line() = default;
    // One run; `kern` adds that many pixels after every character (0: none).
    Line(const QString& text, QFont font, const QColor& color, double kern = 0);
    explicit Line(std::vector<Run> runs);

    QString text() const;
    const std::vector<Run>& runs() const { return runs_; }
    double width() const { return width_; }
    double height() const { return ascent_ + descent_; }
    double ascent() const { return ascent_; }

    // The first run's font and colour with another text (how a wrapped line keeps its attributes).
    Line withText(const QString& text) const;

    void draw(QPainter& painter, double x, double top) const;
    void drawCentredOn(QPainter& painter, double centreX, double top) const {
        draw(painter, centreX - width_ / 2, top);
    }
    void drawRightAlignedAt(QPainter& painter, double right, double top) const {
        draw(painter, right - width_, top);
    }
    // Top of this line centred in the band [bandTop, bandTop + bandHeight].
    double topCentredIn(double bandTop, double bandHeight) const {
        return bandTop + (bandHeight - height()) / 2;
    }

private:
    void measure();

    std::vector<Run> runs_;
    double width_ = 0;
    double ascent_ = 0;
    double descent_ = 0;
};

namespace Testing {
// Called with every run a line draws while set: its text, its box (the painter's transform applied)
// and its colour at the painter's opacity; so tests can check what a share image says where.
// Calls are serialised; unset (an empty function) by default.
using RunRecorder = std::function<void(const QString& text, const QRectF& box, const QColor& color)>;
void setRunRecorder(RunRecorder recorder);
} // namespace Testing

// Greedy word wrap at spaces: words go on a line while it stays within `maxWidth`; a word wider than
// that stands alone. Every line takes the first run's attributes; no words give `line` itself.
std::vector<Line> wrap(const Line& line, double maxWidth);

} // namespace ShareText
