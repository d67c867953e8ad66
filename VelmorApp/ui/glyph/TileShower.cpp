#include "TileShower.h"

#include "ui/design/QuorrinBrand.h"

#include <algorithm>
#include <cmath>

namespace {

double uniform(QRandomGenerator& random, double low, double high) {
    return low + random.generateDouble() * (high - low);
}

// The fall's timing curve, the cubic Bézier (0.3, 0.1) (0.6, 1.0), at progress x.
double fallCurve(double x) {
    const auto coord = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    if (x <= 0 || x >= 1)
        return x <= 0 ? 0 : 1;
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        (coord(t, 0.3, 0.6) < x ? lo : hi) = t;
    }
    return coord(t, 0.1, 1.0);
}

} // namespace

int TileShower::tileCount(GlyphMorph::Celebration reason) {
    return reason == GlyphMorph::Celebration::newLens ? 56 : 72;
}

TileShower::TileShower(GlyphMorph::Celebration reason, const BrandColor& lens, const QSizeF& screen,
                       QRandomGenerator& random)
    : screen_(screen) {
    const std::vector<BrandColor> palette{QuorrinBrand::purple(), QuorrinBrand::teal(), QuorrinBrand::pink(),
                                          QuorrinBrand::coral()};
    std::vector<BrandColor> others;
    std::copy_if(palette.begin(), palette.end(), std::back_inserter(others),
                 [&](const BrandColor& c) { return !(c == lens); });
    const int count = tileCount(reason);
    tiles_.reserve(count);
    for (int i = 0; i < count; ++i) {
        Tile tile;
        if (reason == GlyphMorph::Celebration::newLens) {
            if (random.generateDouble() < 0.65 || others.empty())
                tile.color = lens;
            else
                tile.color = others[random.bounded(int(others.size()))];
        } else {
            tile.color = palette[random.bounded(int(palette.size()))];
        }
        tile.x = uniform(random, 0, screen.width());
        tile.drift = uniform(random, -60, 60);
        tile.angle = uniform(random, 0, 2 * M_PI);
        tile.spin = uniform(random, -M_PI, M_PI);
        tile.peak = uniform(random, 0.55, 0.95);
        tile.duration = uniform(random, 1.6, 2.6);
        tile.begin = uniform(random, 0, 1);
        tiles_.push_back(tile);
    }
}

TileShower::Pose TileShower::pose(const Tile& tile, double seconds) const {
    Pose pose;
    const double local = (seconds - tile.begin) / tile.duration;
    const double p = fallCurve(std::clamp(local, 0.0, 1.0));
    // From 28 above the top edge to 60 below the bottom one.
    pose.center = QPointF(tile.x + tile.drift * p, -28 + (screen_.height() + 88) * p);
    pose.rotation = tile.angle + tile.spin * p;
    if (local <= 0 || local >= 1)
        return pose; // before its start and after its end it is not seen
    if (p < 0.08)
        pose.opacity = tile.peak * p / 0.08;
    else if (p <= 0.82)
        pose.opacity = tile.peak;
    else
        pose.opacity = tile.peak * (1 - p) / 0.18;
    return pose;
}

QRectF TileShower::bounds(const Pose& pose) {
    // The rotated square's half extent, at most half the diagonal.
    const double c = std::abs(std::cos(pose.rotation)), s = std::abs(std::sin(pose.rotation));
    const double half = tileSide / 2 * (c + s) + 1;
    return QRectF(pose.center.x() - half, pose.center.y() - half, 2 * half, 2 * half);
}
