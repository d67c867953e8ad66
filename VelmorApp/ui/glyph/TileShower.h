#pragma once

#include "GlyphMorph.h"

#include "ui/design/BrandColor.h"

#include <QColor>
#include <QRandomGenerator>
#include <QRectF>
#include <QSizeF>

#include <vector>

// The tiles of one full-screen shower: where each stands, turned how far and how opaque, at a time
// into the shower. Screen-local coordinates, y down: tiles enter above the top edge and fall past
// the bottom one.
class TileShower {
public:
    struct Tile {
        BrandColor color;
        double x = 0;        // the centre at the start, 0...width
        double drift = 0;    // sideways travel, -60...60
        double angle = 0;    // start rotation, radians
        double spin = 0;     // added over the fall, -pi...pi
        double peak = 0;     // opacity at full, 0.55...0.95
        double duration = 0; // seconds, 1.6...2.6
        double begin = 0;    // seconds after the start, 0...1
    };
    struct Pose {
        QPointF center;
        double rotation = 0; // radians
        double opacity = 0;
        bool visible() const { return opacity > 0; }
    };

    static constexpr double tileSide = 18;
    static constexpr double cornerRadius = 4;
    static constexpr double lifetime = 3.6; // seconds until the shower's window goes

    static int tileCount(GlyphMorph::Celebration reason);

    TileShower(GlyphMorph::Celebration reason, const BrandColor& lens, const QSizeF& screen,
               QRandomGenerator& random);

    const std::vector<Tile>& tiles() const { return tiles_; }
    Pose pose(const Tile& tile, double seconds) const;
    // A tile's painted rectangle at that pose (its rotated square's bounds, one point of
    // antialiasing around).
    static QRectF bounds(const Pose& pose);

private:
    QSizeF screen_;
    std::vector<Tile> tiles_;
};
