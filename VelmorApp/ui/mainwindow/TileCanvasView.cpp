#include "TileCanvasView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandSymbols.h"
#include "ui/design/QuorrinBrand.h"

#include "analysis/PatternLabelCatalog.h"

#include "Platform/foundation/Localization.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Screen readers hear one line for the whole grid, asked afresh on every query.
class CanvasAccessible final : public QAccessibleWidget {
public:
    explicit CanvasAccessible(TileCanvasView* canvas) : QAccessibleWidget(canvas, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override {
        auto* canvas = static_cast<TileCanvasView*>(widget());
        if (t == QAccessible::Name && canvas->accessibleName().isEmpty())
            return canvas->accessibleSummary();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* canvasFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TileCanvasView") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<TileCanvasView*>(object));
    return nullptr;
}

// The white pencil of rewrite tiles: drawn once at 20 pt (twice the pixels, so it stays sharp when
// scaled down), kept for every canvas. A theme without the symbol leaves rewrite tiles plain.
const QImage* rewriteGlyph() {
    static std::optional<QImage> glyph;
    static std::optional<QString> triedTheme; // asked again only once the icon theme changes
    if (!glyph && triedTheme != QIcon::themeName()) {
        triedTheme = QIcon::themeName();
        glyph = BrandSymbols::image(QStringLiteral("pencil"), Qt::white, 20, 2.0);
    }
    return glyph ? &*glyph : nullptr;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

double cornerRadius(double side) {
    return std::min(0.22 * side, 5.0);
}

// The pending tile's dashed outline (stroke at 0.45), drawn once per side, pixel ratio, colour and
// sub-pixel phase and reused: stroking dashes is most of what a wall of small tiles costs. Drawn at
// an opacity, it gives the stroke at that opacity times 0.45, as stroking it afresh would.
const QImage& pendingOutline(double side, qreal ratio, const QColor& stroke, const QPointF& phase) {
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(side)
                            .arg(ratio)
                            .arg(stroke.rgba())
                            .arg(phase.x())
                            .arg(phase.y());
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    if (cache.size() > 64) // hosts change sizes rarely; a new set of sizes starts afresh
        cache.clear();
    const int pixels = int(std::ceil((side + 1) * ratio)) + 1;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(withAlpha(stroke, 0.45), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2.5, 2.0});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double radius = cornerRadius(side);
    painter.drawRoundedRect(QRectF(phase, QSizeF(side, side)).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.end();
    return *cache.insert(key, image);
}

bool isClickable(const TileCanvas::Tile& tile) {
    return !std::holds_alternative<TileRenderState::Pending>(tile.state.value);
}

struct TileColors {
    QColor pendingFill, pendingStroke, neutralFill, rewriteFill;
    EffectiveAppearance appearance;
};

void drawTile(QPainter& painter, const QRectF& frame, const TileCanvas::Tile& tile, double a,
              const TileColors& colors) {
    const double radius = cornerRadius(frame.width());
    const auto fill = [&](const QColor& color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(frame, radius, radius);
    };
    std::visit(
        [&](const auto& state) {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, TileRenderState::ScoredLit>) {
                const QColor base = QuorrinBrand::measureColor(state.dim).resolve(colors.appearance);
                fill(withAlpha(base, a * TileCanvasView::scoreAlpha(state.score)));
            } else if constexpr (std::is_same_v<State, TileRenderState::Rewrite>) {
                fill(withAlpha(colors.rewriteFill, a));
                if (const auto side = TileCanvasView::pencilSide(frame.width()))
                    if (const QImage* glyph = rewriteGlyph()) {
                        const QRectF target(frame.center().x() - *side / 2, frame.center().y() - *side / 2,
                                            *side, *side);
                        painter.save();
                        painter.setOpacity(a * 0.92);
                        painter.drawImage(target, *glyph);
                        painter.restore();
                    }
            } else if constexpr (std::is_same_v<State, TileRenderState::Pending>) {
                fill(withAlpha(colors.pendingFill, a));
                // Placed on the device's pixel grid, the outline's own sub-pixel phase drawn into it.
                const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
                const QPointF device = frame.topLeft() * ratio;
                const QPointF grid(std::floor(device.x()) / ratio, std::floor(device.y()) / ratio);
                const QImage& outline =
                    pendingOutline(frame.width(), ratio, colors.pendingStroke, frame.topLeft() - grid);
                painter.save();
                painter.setOpacity(a);
                painter.drawImage(grid, outline);
                painter.restore();
            } else {
                fill(withAlpha(colors.neutralFill, a));
            }
        },
        tile.state.value);
}

} // namespace

TileCanvasView::Grid TileCanvasView::grid(qsizetype count, double width, double maxHeight, double maxTileSize,
                                          double minTileSize) {
    const auto columnsFor = [width](double side) {
        return std::max(1, int(std::floor((width + gap) / (side + gap))));
    };
    const auto rowsFor = [count](int columns) { return int((count + columns - 1) / columns); };
    const auto heightFor = [](int rows, double side) { return rows * side + std::max(rows - 1, 0) * gap; };

    Grid out;
    out.side = minTileSize;
    out.columns = 1;
    if (maxHeight > 0) {
        out.columns = columnsFor(minTileSize);
        for (double s = maxTileSize; s >= minTileSize; s -= 2) {
            const int columns = columnsFor(s);
            if (heightFor(rowsFor(columns), s) <= maxHeight) {
                out.side = s;
                out.columns = columns;
                break;
            }
        }
    }
    out.rows = count > 0 ? rowsFor(out.columns) : 0;
    out.height = heightFor(out.rows, out.side);
    const double gridWidth = out.columns * out.side + (out.columns - 1) * gap;
    out.offset = std::max(0.0, (width - gridWidth) / 2);
    out.frames.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto column = int(i % out.columns), row = int(i / out.columns);
        out.frames.append(
            QRectF(column * (out.side + gap) + out.offset, row * (out.side + gap), out.side, out.side));
    }
    return out;
}

double TileCanvasView::tileOpacity(qsizetype index, qsizetype count, double progress) {
    if (progress >= 1 || count <= 0)
        return 1;
    return std::min((progress - 0.6 * double(index) / double(count)) / 0.4, 1.0);
}

double TileCanvasView::settleProgressAt(double elapsedSeconds) {
    const double t = std::clamp(elapsedSeconds / settleSeconds, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t);
}

double TileCanvasView::scoreAlpha(int score) {
    return PatternLabelCatalog::scoreOpacity(std::clamp(score, 1, 5));
}

std::optional<double> TileCanvasView::pencilSide(double tileWidth) {
    if (!(tileWidth >= 20))
        return std::nullopt;
    return std::min(0.42 * tileWidth, 20.0);
}

TileCanvasView::TileCanvasView(QWidget* parent) : QWidget(parent) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(canvasFactory); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    settleTimer_.setInterval(settleIntervalMs);
    settleTimer_.setTimerType(Qt::PreciseTimer);
    connect(&settleTimer_, &QTimer::timeout, this, &TileCanvasView::settleTick);
}

TileCanvasView::~TileCanvasView() = default;

void TileCanvasView::setTiles(QList<TileCanvas::Tile> tiles) {
    tiles_ = std::move(tiles);
    startSettleAnimation();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TileCanvasView::setCanvasMaxHeight(std::optional<double> limit) {
    canvasMaxHeight_ = limit;
    updateGeometry();
    update();
}

void TileCanvasView::setMaxTileSize(double side) {
    maxTileSize_ = std::isfinite(side) ? side : 56;
    updateGeometry();
    update();
}

void TileCanvasView::setMinTileSize(double side) {
    // A side below 1 would let a column count run away.
    minTileSize_ = std::isfinite(side) ? std::max(side, 1.0) : 10;
    updateGeometry();
    update();
}

void TileCanvasView::updateIntrinsicHeight(double width, double maxHeight) {
    if (!(width > 0))
        width = this->width();
    if (!(width > 0) || tiles_.isEmpty()) {
        computedHeight_ = 0;
        updateGeometry();
        emit intrinsicSizeInvalidated();
        return;
    }
    const double height = grid(tiles_.size(), width, maxHeight, maxTileSize_, minTileSize_).height;
    if (height == computedHeight_)
        return;
    computedHeight_ = height;
    updateGeometry();
    emit intrinsicSizeInvalidated();
}

void TileCanvasView::setSettleProgress(double progress) {
    settleTimer_.stop();
    settleProgress_ = std::clamp(progress, 0.0, 1.0);
    update();
}

void TileCanvasView::startSettleAnimation() {
    settleTimer_.stop();
    if (tiles_.isEmpty()) {
        settleProgress_ = 1;
        update();
        return;
    }
    settleProgress_ = 0;
    settleClock_.start();
    settleTimer_.start();
    update();
}

void TileCanvasView::settleTick() {
    const double elapsed = double(settleClock_.elapsed()) / 1000.0;
    settleProgress_ = settleProgressAt(elapsed);
    update();
    if (elapsed >= settleSeconds)
        settleTimer_.stop();
}

QString TileCanvasView::accessibleSummary() const {
    if (tiles_.isEmpty())
        return L10n::text(
            "tilecanvas.empty.a11y", "Today's prompt mosaic, empty",
            "VoiceOver label for the popover tile mosaic when no prompts have been captured yet");
    return L10n::text("tilecanvas.summary.a11y", "Today's prompt mosaic, %d prompts captured",
                      "VoiceOver label for the popover tile mosaic; %d is the number of prompts captured so "
                      "far today")
        .replace(QLatin1String("%d"), QString::number(tiles_.size()));
}

QSize TileCanvasView::sizeHint() const {
    return {0, int(std::ceil(computedHeight_))};
}

QSize TileCanvasView::minimumSizeHint() const {
    return {0, 0};
}

int TileCanvasView::heightForWidth(int width) const {
    if (width <= 0 || tiles_.isEmpty())
        return 0;
    return int(
        std::ceil(grid(tiles_.size(), width, effectiveMaxHeight(), maxTileSize_, minTileSize_).height));
}

void TileCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateIntrinsicHeight(width(), effectiveMaxHeight());
    update();
}

void TileCanvasView::paintEvent(QPaintEvent* event) {
    if (tiles_.isEmpty() || width() <= 0)
        return;
    const Grid layout = grid(tiles_.size(), width(), effectiveMaxHeight(), maxTileSize_, minTileSize_);
    tileFrames_ = layout.frames;

    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    const TileColors colors{
        QuorrinBrand::primarySoft().resolve(appearance), QuorrinBrand::primary().resolve(appearance),
        QuorrinBrand::gray200().resolve(appearance), QuorrinBrand::primary().resolve(appearance), appearance};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF dirty = event->rect();
    // Rows are top to bottom: the first and last rows that can meet the dirty rectangle.
    const double stride = layout.side + gap;
    const int firstRow = std::max(0, int(std::floor((dirty.top() - gap - layout.side) / stride)));
    const qsizetype first = qsizetype(firstRow) * layout.columns;
    const qsizetype count = tiles_.size();
    for (qsizetype i = first; i < count; ++i) {
        const QRectF& frame = tileFrames_[i];
        if (frame.top() - gap > dirty.bottom())
            break;
        if (!frame.adjusted(-gap, -gap, gap, gap).intersects(dirty))
            continue;
        const double a = tileOpacity(i, count, settleProgress_);
        if (a <= 0)
            continue;
        drawTile(painter, frame, tiles_[i], a, colors);
    }
}

void TileCanvasView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const auto hit = std::find_if(tileFrames_.cbegin(), tileFrames_.cend(),
                                  [&at](const QRectF& frame) { return frame.contains(at); });
    if (hit == tileFrames_.cend()) {
        event->ignore(); // between tiles: the parent's
        return;
    }
    event->accept();
    const auto index = qsizetype(hit - tileFrames_.cbegin());
    if (index >= tiles_.size())
        return; // the tile went with a new list
    const TileCanvas::Tile& tile = tiles_[index];
    if (!isClickable(tile))
        return;
    if (onTileClick) {
        // Copied: the handler may set new tiles, or a new handler.
        const auto handler = onTileClick;
        const std::int64_t promptId = tile.promptId;
        const QRectF frame = *hit;
        handler(promptId, frame);
    }
}

void TileCanvasView::mouseMoveEvent(QMouseEvent* event) {
    updateCursor(event->position());
    QWidget::mouseMoveEvent(event);
}

void TileCanvasView::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

void TileCanvasView::updateCursor(const QPointF& position) {
    for (qsizetype i = 0; i < tileFrames_.size() && i < tiles_.size(); ++i)
        if (tileFrames_[i].contains(position)) {
            if (isClickable(tiles_[i])) {
                setCursor(Qt::PointingHandCursor);
                return;
            }
            break;
        }
    unsetCursor();
}

void TileCanvasView::changeEvent(QEvent* event) {
    // The appearance may have changed: colours resolve again at the next paint.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
