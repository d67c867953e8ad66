#pragma once

#include "core/TileCanvas.h"

#include <QList>
#include <QString>
#include <QWidget>

class DayBlockView;

// The week's mural: a rounded panel of seven day columns side by side, each a DayBlockView. Its
// height follows its width (a column is square plus its label and count rows).
class RecapWeeklyMuralView final : public QWidget {
    Q_OBJECT
public:
    struct Block {
        QString weekdayShort;
        QString dateShort;
        qint64 promptCount = 0;
        QList<TileCanvas::Tile> tiles;
        bool isOffDay = false;
    };
    static constexpr int outerPadding = 10;
    static constexpr int blockGap = 8;

    explicit RecapWeeklyMuralView(QWidget* parent = nullptr);

    // Replaces every day column.
    void setBlocks(const QList<Block>& blocks);
    const QList<DayBlockView*>& dayViews() const { return dayViews_; }

    // The column width for a mural `width` wide (0 or less: as for 800).
    static double columnWidth(double width);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeColumns();
    QList<DayBlockView*> dayViews_;
};
