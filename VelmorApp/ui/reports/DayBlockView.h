#pragma once

#include "ui/design/PaintedTexts.h"
#include "ui/reports/RecapWeeklyMuralView.h"

#include <QRectF>
#include <QWidget>

// One day of the week's mural, painted directly: weekday and date, a panel with the day's tiles in a
// small square grid (a dash for an off day or a day without tiles), and the count ("off" on an off day).
class DayBlockView final : public QWidget, public PaintedTextSource {
public:
    static constexpr double labelHeight = 22, labelGap = 6, countGap = 6, countHeight = 18, innerPad = 4,
                            tileGap = 2;

    explicit DayBlockView(RecapWeeklyMuralView::Block block, QWidget* parent = nullptr);

    const RecapWeeklyMuralView::Block& block() const { return block_; }

    struct Grid {
        int columns = 1;
        int rows = 1;
        double side = 0;
        QList<QRectF> frames;
    };
    // The grid of `count` tiles in `panel`; the same on every paint.
    static Grid grid(qsizetype count, const QRectF& panel);
    // The day's count text: "off" or the decimal count.
    QString countText() const;
    // The weekday, the date, the dash of a day without tiles and the count.
    std::vector<PaintedText> paintedTexts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecapWeeklyMuralView::Block block_;
};
