#pragma once

#include "ui/design/BrandColor.h"
#include "ui/design/PaintedTexts.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>

// Several days of scored prompts as a mosaic: a row per day with its name and date in a left gutter,
// a 50 px tile per prompt whose four dots show the four lens scores (bigger for higher), and a
// coloured glow and ring around each day's best prompt. Rows follow the order in which their day
// first appears in the prompts. Nothing creates it yet: a host fills it with `setPrompts` and
// listens to `promptClicked`.
class TileMosaicView : public QWidget, public PaintedTextSource {
    Q_OBJECT
public:
    static constexpr double leftGutter = 110;
    static constexpr double topPadding = 14;
    static constexpr double bottomPadding = 24;
    static constexpr double tileSize = 50;
    static constexpr double tileGap = 14;
    static constexpr double dayGap = 22;

    struct TilePrompt {
        std::int64_t promptId = 0;
        int dayIndex = 0;          // the row; indexes the day labels
        QString time;              // carried, not drawn
        QMap<QString, int> scores; // by measure key; missing is 0
        bool isBestOfDay = false;
    };
    struct DayLabel {
        QString name;
        QString date;
    };

    // One drawn shape, in paint order; colours are tokens, resolved at paint.
    struct Shape {
        enum class Kind { dayName, dayDate, glow, ring, halo, core, clearDot };
        Kind kind;
        QRectF rect;       // the text's frame, the glow's or ring's rectangle, a dot's bounds
        double radius = 0; // corner radius (glow, ring) or circle radius (dots)
        BrandColor color;  // text, fill or border colour
        double alpha = 1;
        QString text;
    };

    explicit TileMosaicView(QWidget* parent = nullptr);

    void setPrompts(QList<TilePrompt> prompts, QList<DayLabel> dayLabels);
    const QList<TilePrompt>& prompts() const { return prompts_; }
    const QList<DayLabel>& dayLabels() const { return dayLabels_; }

    // Every tile's rectangle (index for index with the prompts) and the shapes, as the last rebuild
    // laid them out.
    const QList<QRectF>& tileFrames() const { return tileFrames_; }
    const QList<Shape>& shapes() const { return shapes_; }

    // The lens a best-of-day mark takes: the highest score, ties to the earlier of information,
    // task, breadth, quantitative; information when nothing scored.
    static QString bestLens(const QMap<QString, int>& scores);

    QSize sizeHint() const override;
    // The days' names and dates.
    std::vector<PaintedText> paintedTexts() const override;

signals:
    // A tile was clicked: its prompt and its rectangle in the window's coordinates.
    void promptClicked(std::int64_t promptId, const QRect& tileRectInWindow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void addDayLabel(int dayIndex, double centerY);
    void addLitDot(const QPointF& at, int score, const BrandColor& color);
    void addClearDot(const QPointF& at);

    QList<TilePrompt> prompts_;
    QList<DayLabel> dayLabels_;
    QList<QRectF> tileFrames_;
    QList<Shape> shapes_;
};
