#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/ShareCache.h"
#include "ui/sharing/WallShareTileLook.h"

#include "ui/design/QuorrinBrand.h"

#include <QPainter>

#include <cmath>

namespace WallShareRenderer {

namespace {

constexpr double startDelay = 0.3;
constexpr double fadeIn = 0.08;
constexpr double resolve = 0.18;
// The GIF's last frame.
constexpr double lastFrameTime = 89.0 / 15.0;
// Tiles that still reach their final look by the last frame at the 0.05 s step.
constexpr int largestPlainPlan = 108;

bool isPending(const TileRenderState& state) {
    return std::holds_alternative<TileRenderState::Pending>(state.value);
}

// Side search shared by the grids: the largest side from `largest` down to `smallest` in steps of 2
// whose rows fit `height`.
TileGrid searchGrid(double width, double height, int count, int largest, int smallest, double gap) {
    TileGrid grid;
    grid.gap = gap;
    for (int s = largest; s >= smallest; s -= 2) {
        const int columns = std::max(1, int(std::floor((width + 4) / (s + 4))));
        const int rows = (count + columns - 1) / columns;
        if (rows * s + std::max(rows - 1, 0) * 4 <= height) {
            grid.side = s;
            grid.columns = columns;
            grid.rows = rows;
            return grid;
        }
    }
    grid.side = -1; // none fits: the caller's fallback
    return grid;
}

} // namespace

Plan buildPlan(const QList<TileCanvas::Tile>& tiles) {
    Plan plan;
    plan.tileCount = int(tiles.size());
    for (const TileCanvas::Tile& tile : tiles)
        plan.states.append(tile.state);
    const int n = plan.tileCount;
    if (n == 0)
        plan.stepInterval = 4.7;
    else if (n <= largestPlainPlan)
        plan.stepInterval = std::max(4.7 / n, 0.05);
    else
        // The last tile starts 0.56 s (start delay, fade-in and resolve) before the last frame.
        plan.stepInterval = (lastFrameTime - (startDelay + fadeIn + resolve)) / (n - 1);
    return plan;
}

TileMoment tileMoment(double t, int tileIdx, const Plan& plan) {
    const double local = t - (tileIdx * plan.stepInterval + startDelay);
    if (local < 0)
        return {TilePhase::hidden, 0};
    const double hold = std::max(fadeIn, plan.stepInterval - resolve);
    if (local < fadeIn)
        return {TilePhase::pendingFadeIn, local / fadeIn};
    if (local < hold)
        return {TilePhase::pendingHold, 1};
    // A hair of tolerance: the last tile of a long wall ends its resolve exactly at the last frame.
    if (local < hold + resolve - 1e-9)
        return {TilePhase::resolving, (local - hold) / resolve};
    return {TilePhase::final, 1};
}

QRectF TileGrid::tile(int index) const {
    const int column = index % columns;
    const int row = index / columns;
    return QRectF(left + column * (side + gap), top + row * (side + gap), side, side);
}

TileGrid frameGrid(int w, int h, int tileCount) {
    const double available = w - 144;
    const double height = h - 322;
    TileGrid grid;
    if (available <= 0 || height <= 0) {
        grid.side = 16;
        grid.columns = 1;
    } else {
        grid = searchGrid(available, height, tileCount, 110, 16, 4);
        if (grid.side < 0) {
            grid.side = 16;
            grid.columns = std::max(1, int(std::floor((available + 4) / 20)));
        }
    }
    grid.gap = 4;
    grid.rows = (tileCount + grid.columns - 1) / grid.columns;
    grid.left = 72 + (available - grid.width()) / 2;
    grid.top = 122 + std::max(0.0, 0.15 * (height - grid.height()));
    return grid;
}

TileGrid staticWallGrid(const QRectF& region, int tileCount) {
    TileGrid grid = searchGrid(region.width(), region.height(), tileCount, 64, 6, 4);
    if (grid.side < 0) {
        grid.side = 5;
        grid.columns = std::max(1, int(std::floor((region.width() + 4) / 9)));
    }
    grid.gap = 4;
    grid.rows = (tileCount + grid.columns - 1) / grid.columns;
    grid.left = region.left() + (region.width() - grid.width()) / 2;
    grid.top = region.top() + std::max(0.0, (region.height() - grid.height()) / 2);
    return grid;
}

TileGrid dailyCardGrid(int w, int h, int tileCount) {
    const double areaLeft = 0.48 * w;
    const double available = 0.52 * w - 56;
    const double height = h - 112;
    TileGrid grid;
    if (available <= 0 || height <= 0) {
        grid.side = 24;
        grid.columns = 1;
    } else {
        grid = searchGrid(available, height, tileCount, 64, 24, 4);
        if (grid.side < 0) {
            grid.side = 24;
            grid.columns = std::max(1, int(std::floor((available + 4) / 28)));
        }
    }
    // Laid out with a wider gap than the search used, centred even where that overflows.
    grid.gap = 6;
    grid.rows = (tileCount + grid.columns - 1) / grid.columns;
    grid.left = areaLeft + (available - grid.width()) / 2;
    grid.top = 56 + (height - grid.height()) / 2;
    return grid;
}

TileGrid miniBlockGrid(const QRectF& block, int tileCount) {
    TileGrid grid;
    grid.gap = 2;
    grid.columns = std::max(1, int(std::ceil(std::sqrt(double(std::max(tileCount, 0))))));
    grid.rows = std::max(1, (tileCount + grid.columns - 1) / grid.columns);
    const double byHeight = std::max((block.height() - 12 - 2.0 * (grid.rows - 1)) / grid.rows, 2.0);
    const double byWidth = std::max((block.width() - 12 - 2.0 * (grid.columns - 1)) / grid.columns, 2.0);
    grid.side = std::min(byHeight, byWidth);
    const QRectF inset = block.adjusted(6, 6, -6, -6);
    grid.left = inset.left() + (inset.width() - grid.width()) / 2;
    grid.top = inset.top() + (inset.height() - grid.height()) / 2;
    return grid;
}

const std::array<QString, 4>& blockLensOrder() {
    static const std::array<QString, 4> order{
        QStringLiteral("breadth_of_approach"), QStringLiteral("information_management"),
        QStringLiteral("task_management"), QStringLiteral("quantitative")};
    return order;
}

std::array<int, 4> miniBlockCounts(qint64 n, const std::optional<QMap<QString, double>>& shares) {
    std::array<int, 4> counts{0, 0, 0, 0};
    if (n <= 0)
        return counts;
    qint64 total = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double share = shares ? shares->value(blockLensOrder()[i], 0.0) : 0.0;
        // Halves away from zero; a share that is not a number or below 0 counts none.
        const double rounded = std::isfinite(share) ? std::round(share * double(n)) : 0.0;
        counts[i] = int(std::clamp(rounded, 0.0, double(n)));
        total += counts[i];
    }
    for (std::size_t i = 0; total < n; i = (i + 1) % 4, ++total)
        ++counts[i];
    for (std::size_t i = 0; total > n; i = (i + 1) % 4) {
        if (counts[i] > 0) {
            --counts[i];
            --total;
        }
    }
    return counts;
}

// Looks.

TileLook::Corners TileLook::wallCorners(double side) {
    return {std::min(0.22 * side, 6.0), 6.0};
}

QPainterPath TileLook::body(const QRectF& rect, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath TileLook::outline(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    return path;
}

QPen TileLook::outlinePen(double alpha) {
    QPen pen(withAlpha(pendingStroke(), alpha), 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({2.5, 2.0});
    pen.setDashOffset(0);
    return pen;
}

void TileLook::drawPending(QPainter& painter, const QRectF& rect, double alpha, Corners corners,
                           ShareCache* cache) {
    if (alpha <= 0)
        return;
    if (cache) {
        cache->fillRoundedRect(painter, rect, corners.body, withAlpha(pendingFill(), alpha));
        cache->strokeDashedOutline(painter, rect, corners.outline, withAlpha(pendingStroke(), 0.45 * alpha));
        return;
    }
    painter.fillPath(body(rect, corners.body), withAlpha(pendingFill(), alpha));
    painter.save();
    painter.setPen(outlinePen(0.45 * alpha));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(rect, corners.outline));
    painter.restore();
}

QColor TileLook::finalFill(const TileRenderState& state, double alpha) {
    return std::visit(
        [alpha](const auto& s) -> QColor {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, TileRenderState::ScoredLit>)
                return withAlpha(QuorrinBrand::measureColor(s.dim).light, alpha * scoreAlpha(s.score));
            else if constexpr (std::is_same_v<S, TileRenderState::Rewrite>)
                return withAlpha(QuorrinBrand::primary().light, alpha);
            else if constexpr (std::is_same_v<S, TileRenderState::ScoredNeutral>)
                return withAlpha(scoredNeutralFill(), alpha);
            else
                return withAlpha(pendingFill(), alpha);
        },
        state.value);
}

void TileLook::drawFinal(QPainter& painter, const QRectF& rect, const TileRenderState& state, double alpha,
                         Corners corners, ShareCache* cache) {
    if (isPending(state)) {
        drawPending(painter, rect, alpha, corners, cache);
        return;
    }
    if (alpha <= 0)
        return;
    if (cache)
        cache->fillRoundedRect(painter, rect, corners.body, finalFill(state, alpha));
    else
        painter.fillPath(body(rect, corners.body), finalFill(state, alpha));
}

// Drawing.

void drawTile(QPainter& painter, const QRectF& rect, double t, int tileIdx, const Plan& plan,
              ShareCache* cache) {
    if (tileIdx < 0 || tileIdx >= plan.states.size())
        return;
    const TileMoment moment = tileMoment(t, tileIdx, plan);
    const TileLook::Corners corners = TileLook::wallCorners(rect.width());
    switch (moment.phase) {
    case TilePhase::hidden:
        return;
    case TilePhase::pendingFadeIn:
    case TilePhase::pendingHold:
        TileLook::drawPending(painter, rect, moment.progress, corners, cache);
        return;
    case TilePhase::resolving:
        TileLook::drawPending(painter, rect, 1 - moment.progress, corners, cache);
        TileLook::drawFinal(painter, rect, plan.states[tileIdx], moment.progress, corners, cache);
        return;
    case TilePhase::final:
        TileLook::drawFinal(painter, rect, plan.states[tileIdx], 1, corners, cache);
        return;
    }
}

void drawFinalTile(QPainter& painter, const QRectF& rect, const TileRenderState& state, double alpha,
                   ShareCache* cache) {
    TileLook::drawFinal(painter, rect, state, alpha, TileLook::wallCorners(rect.width()), cache);
}

void drawStaticWall(QPainter& painter, const QList<TileCanvas::Tile>& tiles, const QRectF& region,
                    ShareCache* cache) {
    if (tiles.isEmpty() || region.width() <= 0 || region.height() <= 0)
        return;
    const TileGrid grid = staticWallGrid(region, int(tiles.size()));
    // The outline's side is the tile's less the half-pixel insets.
    const TileLook::Corners corners{std::min(0.22 * grid.side, 6.0), std::min(6.0, (grid.side - 1) / 2)};
    for (int i = 0; i < tiles.size(); ++i)
        TileLook::drawFinal(painter, grid.tile(i), tiles[i].state, 1, corners, cache);
}

} // namespace WallShareRenderer
