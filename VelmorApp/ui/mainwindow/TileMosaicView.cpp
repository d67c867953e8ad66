#include "TileMosaicView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <utility>

namespace {

using namespace QuorrinBrand;

// Where each lens's dot sits in a tile, from its top-left corner.
const std::array<std::pair<const char*, QPointF>, 4> dotOffsets{{
    {"information_management", {12, 12}},
    {"task_management", {38, 12}},
    {"breadth_of_approach", {12, 38}},
    {"quantitative", {38, 38}},
}};

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QRectF circle(const QPointF& centre, double radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

} // namespace

TileMosaicView::TileMosaicView(QWidget* parent) : QWidget(parent) {
    setAdaptiveColors(this, surface(), std::nullopt);
    setMouseTracking(true);
}

void TileMosaicView::setPrompts(QList<TilePrompt> prompts, QList<DayLabel> dayLabels) {
    prompts_ = std::move(prompts);
    dayLabels_ = std::move(dayLabels);
    rebuild();
}

QString TileMosaicView::bestLens(const QMap<QString, int>& scores) {
    const auto scoreOf = [&scores](const char* key) {
        const int score = scores.value(QString::fromLatin1(key), 0);
        return score < 1 ? 0 : score;
    };
    const char* best = "information_management";
    int bestScore = scoreOf(best);
    for (const char* key : {"task_management", "breadth_of_approach", "quantitative"})
        if (scoreOf(key) > bestScore) {
            best = key;
            bestScore = scoreOf(key);
        }
    return QString::fromLatin1(best);
}

void TileMosaicView::rebuild() {
    shapes_.clear();
    tileFrames_.clear();
    if (prompts_.isEmpty()) {
        update();
        return;
    }
    QList<int> dayOrder;
    QMap<int, QList<qsizetype>> positions;
    for (qsizetype i = 0; i < prompts_.size(); ++i) {
        const int day = prompts_[i].dayIndex;
        if (!positions.contains(day))
            dayOrder.append(day);
        positions[day].append(i);
    }

    tileFrames_ = QList<QRectF>(prompts_.size());
    double y = topPadding;
    for (const int day : dayOrder) {
        addDayLabel(day, y + tileSize / 2);
        double x = leftGutter;
        for (const qsizetype i : positions.value(day)) {
            tileFrames_[i] = QRectF(x, y, tileSize, tileSize);
            x += tileSize + tileGap;
        }
        y += tileSize + dayGap;
    }
    const double contentHeight = y - dayGap + bottomPadding;

    for (qsizetype i = 0; i < prompts_.size(); ++i) {
        if (!prompts_[i].isBestOfDay)
            continue;
        const BrandColor& color = measureColor(bestLens(prompts_[i].scores));
        const QRectF tile = tileFrames_[i];
        shapes_.append({Shape::Kind::glow, tile.adjusted(-6, -6, 6, 6), 8, color, 0.14, {}});
        shapes_.append({Shape::Kind::ring, tile.adjusted(-2, -2, 2, 2), 10, color, 0.5, {}});
    }
    for (qsizetype i = 0; i < prompts_.size(); ++i)
        for (const auto& [key, offset] : dotOffsets) {
            const QPointF centre = tileFrames_[i].topLeft() + offset;
            const int score = prompts_[i].scores.value(QString::fromLatin1(key), 0);
            if (score < 1)
                addClearDot(centre);
            else
                addLitDot(centre, score, measureColor(QString::fromLatin1(key)));
        }

    resize(width(), int(contentHeight));
    updateGeometry();
    update();
}

void TileMosaicView::addDayLabel(int dayIndex, double centerY) {
    if (dayIndex < 0 || dayIndex >= dayLabels_.size())
        return;
    const DayLabel& label = dayLabels_[dayIndex];
    shapes_.append(
        {Shape::Kind::dayName, QRectF(0, centerY - 14, 94, 14), 0, QuorrinBrand::dark(), 1, label.name});
    shapes_.append({Shape::Kind::dayDate, QRectF(0, centerY + 1, 94, 12), 0, gray500(), 1, label.date});
}

void TileMosaicView::addLitDot(const QPointF& at, int score, const BrandColor& color) {
    const double radius = 3 + 0.75 * (score - 1);
    shapes_.append({Shape::Kind::halo, circle(at, radius + 2.5), radius + 2.5, color, 0.13, {}});
    shapes_.append({Shape::Kind::core, circle(at, radius), radius, color, 0.92, {}});
}

void TileMosaicView::addClearDot(const QPointF& at) {
    shapes_.append({Shape::Kind::clearDot, circle(at, 2.4), 2.4, gray300(), 1, {}});
}

QSize TileMosaicView::sizeHint() const {
    return {int(leftGutter), height()};
}

namespace {

constexpr int dayLabelFlags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;

// Day labels at fixed sizes: the gutter is laid out in pixels.
QFont dayLabelFont(TileMosaicView::Shape::Kind kind) {
    return kind == TileMosaicView::Shape::Kind::dayName ? systemFont(12, 600) : systemFont(10);
}

} // namespace

std::vector<PaintedText> TileMosaicView::paintedTexts() const {
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    std::vector<PaintedText> texts;
    for (const Shape& shape : shapes_)
        if (shape.kind == Shape::Kind::dayName || shape.kind == Shape::Kind::dayDate)
            texts.push_back(paintedIn(shape.text, shape.rect, dayLabelFlags, dayLabelFont(shape.kind),
                                      withAlpha(shape.color.resolve(appearance), shape.alpha)));
    return texts;
}

void TileMosaicView::paintEvent(QPaintEvent*) {
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    const QColor surfaceColor = surface().resolve(appearance);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Shape& shape : shapes_) {
        const QColor color = withAlpha(shape.color.resolve(appearance), shape.alpha);
        switch (shape.kind) {
        case Shape::Kind::dayName:
        case Shape::Kind::dayDate:
            painter.setFont(dayLabelFont(shape.kind));
            painter.setPen(color);
            painter.drawText(shape.rect, dayLabelFlags, shape.text);
            break;
        case Shape::Kind::glow: {
            QPainterPath path;
            path.addRoundedRect(shape.rect, shape.radius, shape.radius);
            painter.fillPath(path, color);
            break;
        }
        case Shape::Kind::ring:
            painter.setPen(QPen(color, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(shape.rect, shape.radius, shape.radius);
            break;
        case Shape::Kind::halo:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(shape.rect);
            break;
        case Shape::Kind::core:
            painter.setPen(QPen(surfaceColor, 1));
            painter.setBrush(color);
            painter.drawEllipse(shape.rect);
            break;
        case Shape::Kind::clearDot: {
            QPen pen(color, 1);
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern({1.5, 1.5});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(shape.rect);
            break;
        }
        }
    }
}

void TileMosaicView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    for (qsizetype i = 0; i < tileFrames_.size(); ++i) {
        if (!tileFrames_[i].adjusted(-4, -4, 4, 4).contains(at))
            continue;
        event->accept(); // a tile's, whether anyone listens or not
        const QRect tile = tileFrames_[i].toAlignedRect();
        const QPoint inWindow = mapTo(window(), tile.topLeft());
        emit promptClicked(prompts_[i].promptId, QRect(inWindow, tile.size()));
        return;
    }
    event->ignore();
}

void TileMosaicView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const bool overTile = std::any_of(tileFrames_.cbegin(), tileFrames_.cend(),
                                      [&at](const QRectF& tile) { return tile.contains(at); });
    if (overTile)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void TileMosaicView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
