#pragma once

#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>

class TileCanvasView;

// The day's tile wall on the daily recap page: a thin host around one tile canvas with smaller tiles
// (28 px at most), at least 180 px high, its canvas's height following the wall's width.
class RecapDailyWallView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxTileSize = 28;
    static constexpr int minimumWallHeight = 180;
    static constexpr double maxCanvasHeight = 320;

    explicit RecapDailyWallView(QWidget* parent = nullptr);

    TileCanvasView* canvas() const { return canvas_; }
    // Stored for the page; the page hands the same callback to the canvas, which delivers clicks.
    std::function<void(std::int64_t promptId, const QRectF& frame)> onTileClick;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TileCanvasView* canvas_;
};
