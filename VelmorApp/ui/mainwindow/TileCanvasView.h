#pragma once

#include "core/TileCanvas.h"

#include <QElapsedTimer>
#include <QList>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

// The one view that draws a day's tiles: a grid of small rounded squares, the largest side (from
// `maxTileSize` down by 2 to `minTileSize`) that keeps the whole grid within the height limit, the
// columns centred, a short last row left-aligned. A scored prompt is its strongest lens's colour at
// the score's strength, a pending one a dashed outline, an all-zero one grey, a rewrite the primary
// colour with a white pencil. Colours resolve at paint, so a light/dark switch just repaints.
//
// Hosting it (today's card, the daily wall, the expanded wall):
// - `setTiles` restarts the 0.7 s fade-in, first tile to last; call `startSettleAnimation()` to play
//   it again without new tiles.
// - The canvas has a height for its width (heightForWidth, and `computedHeight()` for the current
//   width once laid out); `intrinsicSizeInvalidated()` says when that height changed, so a host can
//   follow it (the card pins its scroll area to it). Beyond the limit the grid keeps its smallest
//   side and grows taller: the host scrolls.
// - `onTileClick(promptId, frame in canvas coordinates)` for scored, neutral and rewrite tiles; a
//   pending tile takes the click and does nothing; a press between tiles goes on to the parent.
// - Screen readers read it as a panel named by its tile count.
class TileCanvasView : public QWidget {
    Q_OBJECT
public:
    static constexpr double gap = 4;
    static constexpr double defaultMaxHeight = 320;
    static constexpr double settleSeconds = 0.7;
    static constexpr int settleIntervalMs = 1000 / 30;

    // The grid for `count` tiles at `width` within `maxHeight`: side, columns, rows, its height, the
    // offset that centres the columns, and every tile's frame. Pure; drawing and sizing both use it.
    struct Grid {
        double side = 0;
        int columns = 1;
        int rows = 0;
        double height = 0;
        double offset = 0;
        QList<QRectF> frames;
    };
    static Grid grid(qsizetype count, double width, double maxHeight, double maxTileSize, double minTileSize);

    // Opacity of tile `index` of `count` at settle progress `progress` (0 or less: not drawn).
    static double tileOpacity(qsizetype index, qsizetype count, double progress);
    // Settle progress after `elapsedSeconds` of the fade: ease-out, 1 from 0.7 s on.
    static double settleProgressAt(double elapsedSeconds);
    // A lit tile's strength by its score (clamped to 1...5).
    static double scoreAlpha(int score);
    // The rewrite pencil's side in a tile `tileWidth` wide; none below 20.
    static std::optional<double> pencilSide(double tileWidth);

    explicit TileCanvasView(QWidget* parent = nullptr);
    ~TileCanvasView() override;

    const QList<TileCanvas::Tile>& tiles() const { return tiles_; }
    void setTiles(QList<TileCanvas::Tile> tiles);

    // Called with the clicked tile's prompt id (a rewrite's negated id) and its frame.
    std::function<void(std::int64_t promptId, const QRectF& frame)> onTileClick;

    // Height limit (unset: 320), and the largest and smallest tile sides; set before layout.
    std::optional<double> canvasMaxHeight() const { return canvasMaxHeight_; }
    void setCanvasMaxHeight(std::optional<double> limit);
    double maxTileSize() const { return maxTileSize_; }
    void setMaxTileSize(double side);
    double minTileSize() const { return minTileSize_; }
    void setMinTileSize(double side);

    // Recomputes the height for `width` (0 or less: the current width) within `maxHeight`; when it
    // changed (always when it is 0), the layout hears of it and intrinsicSizeInvalidated is emitted.
    void updateIntrinsicHeight(double width, double maxHeight);
    double computedHeight() const { return computedHeight_; }

    // Frames of the last paint, index for index with the tiles (empty before the first paint).
    const QList<QRectF>& tileFrames() const { return tileFrames_; }

    // The fade: 1 when settled. Setting it stops a running fade and shows that frame of it
    // (pictures and the benchmark step it).
    double settleProgress() const { return settleProgress_; }
    void setSettleProgress(double progress);
    bool isSettling() const { return settleTimer_.isActive(); }
    void startSettleAnimation();

    // The spoken summary: its tile count, or that it is empty.
    QString accessibleSummary() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void intrinsicSizeInvalidated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double effectiveMaxHeight() const { return canvasMaxHeight_.value_or(defaultMaxHeight); }
    void settleTick();
    void updateCursor(const QPointF& position);

    QList<TileCanvas::Tile> tiles_;
    QList<QRectF> tileFrames_;
    double computedHeight_ = 0;
    std::optional<double> canvasMaxHeight_;
    double settleProgress_ = 1;
    double maxTileSize_ = 56;
    double minTileSize_ = 10;
    QTimer settleTimer_;
    QElapsedTimer settleClock_;
};
