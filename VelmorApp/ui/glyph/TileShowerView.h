#pragma once

#include "TileShower.h"

#include <QRegion>
#include <QWidget>

#include <vector>

// Paints a shower's tiles. `render` moves them to a time and repaints only where a tile was or now
// is, so a full-screen translucent window stays cheap.
class TileShowerView : public QWidget {
    Q_OBJECT
public:
    explicit TileShowerView(TileShower shower, QWidget* parent = nullptr);

    const TileShower& shower() const { return shower_; }
    // Seconds into the shower.
    void render(double seconds);
    using QWidget::render;

    // What the last render asked to repaint, and how many tiles it moved.
    const QRegion& lastUpdate() const { return lastUpdate_; }
    int lastChangedTiles() const { return lastChanged_; }
    // Renders so far, and those that asked for a repaint.
    int renders() const { return renders_; }
    int dirtyRenders() const { return dirtyRenders_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TileShower shower_;
    std::vector<TileShower::Pose> poses_;
    QRegion lastUpdate_;
    int lastChanged_ = 0;
    int renders_ = 0, dirtyRenders_ = 0;
};
