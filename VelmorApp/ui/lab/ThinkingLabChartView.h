#pragma once

#include "lab/ThinkingLabComputer.h"
#include "ui/design/PaintedTexts.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <map>
#include <variant>
#include <vector>

class QPainter;
struct EffectiveAppearance;

// The reveal chart of a lab step: one view that draws everything of its kind (shapes and one-line
// texts) in one pass, in top-left coordinates, with the brand's colours resolved at paint and text
// sizes that follow the text-size setting at each paint. Its payload is fixed at creation.
class ThinkingLabChartView final : public QWidget, public PaintedTextSource {
    Q_OBJECT
public:
    using Lens = ThinkingLabComputer::Lens;

    // Guessed and actual shares in percent; a lens missing from a map counts as 0.
    struct Mix {
        std::map<Lens, double> guess;
        std::map<Lens, double> actual;
    };
    // Which lens leads after each lens; the highlight row is drawn solid and outlined.
    struct Grammar {
        std::map<Lens, std::map<Lens, std::int64_t>> transitions;
        std::map<Lens, std::int64_t> rowTotals;
        Lens highlight = Lens::im;
    };
    // Best against usual per lens; a lens without an entry leaves its row empty.
    struct Ceiling {
        std::map<Lens, ThinkingLabComputer::Ceiling> lenses;
    };
    struct Pairs {
        QList<ThinkingLabComputer::Pair> pairs;
        ThinkingLabComputer::Pair rare;
    };
    // Counts of the scores 0 to 5 per lens (missing counts read as 0); `total` is the round's count.
    struct Histograms {
        std::map<Lens, std::vector<std::int64_t>> counts;
        std::int64_t total = 0;
    };
    // Cells keyed "weekday|hour" (weekday 0 = Sunday).
    struct Rhythm {
        std::map<QString, ThinkingLabComputer::Cell> weekCells;
    };
    // Dates are written "MMM d" in the system locale, in `zone`.
    struct Sessions {
        QList<ThinkingLabComputer::Session> sessions;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };
    using Kind = std::variant<Mix, Grammar, Ceiling, Pairs, Histograms, Rhythm, Sessions>;

    explicit ThinkingLabChartView(Kind kind, QWidget* parent = nullptr);

    // The reveal chart of `step` from the round's facts: the mix shows the answer's guess when it is
    // a mix guess; the grammar outlines the Information row; sessions are dated in `zone`.
    static Kind forStep(ThinkingLabComputer::Step step, const ThinkingLabComputer::Facts& facts,
                        const ThinkingLabComputer::Answer& answer, const QTimeZone& zone);

    const Kind& kind() const { return kind_; }
    // The kind's own height (no width of its own).
    int chartHeight() const;
    QSize sizeHint() const override;

    // Draws the chart `width` wide into `p` in `appearance`, as a paint does.
    void draw(QPainter& p, double width, const EffectiveAppearance& appearance) const;
    // Every run of text a paint at the current size and appearance draws, in view coordinates.
    std::vector<PaintedText> paintedTexts() const override;

    // The heat ramp of the rhythm and grammar cells, from near-white lavender (0) to deep indigo (1).
    static QColor heat(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Kind kind_;
    double cachedWidth_ = 0;
};
