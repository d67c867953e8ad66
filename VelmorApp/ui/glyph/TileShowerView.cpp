#include "TileShowerView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

TileShowerView::TileShowerView(TileShower shower, QWidget* parent)
    : QWidget(parent), shower_(std::move(shower)), poses_(shower_.tiles().size()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    for (std::size_t i = 0; i < poses_.size(); ++i)
        poses_[i] = shower_.pose(shower_.tiles()[i], 0);
}

void TileShowerView::render(double seconds) {
    QRegion dirty;
    int changed = 0;
    for (std::size_t i = 0; i < poses_.size(); ++i) {
        const TileShower::Pose next = shower_.pose(shower_.tiles()[i], seconds);
        TileShower::Pose& last = poses_[i];
        if (next.opacity == last.opacity &&
            (!next.visible() || (next.center == last.center && next.rotation == last.rotation))) {
            last = next;
            continue;
        }
        ++changed;
        if (last.visible())
            dirty += TileShower::bounds(last).toAlignedRect();
        if (next.visible())
            dirty += TileShower::bounds(next).toAlignedRect();
        last = next;
    }
    lastUpdate_ = dirty;
    lastChanged_ = changed;
    ++renders_;
    if (!dirty.isEmpty()) {
        ++dirtyRenders_;
        update(dirty);
    }
}

void TileShowerView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AppAppearance::effectiveAppearance(this);
    QColor border = QuorrinBrand::primary().resolve(appearance);
    border.setAlphaF(0.18f);
    const QRectF square(-TileShower::tileSide / 2, -TileShower::tileSide / 2, TileShower::tileSide,
                        TileShower::tileSide);
    QPainterPath shape;
    shape.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), TileShower::cornerRadius,
                         TileShower::cornerRadius);
    for (std::size_t i = 0; i < poses_.size(); ++i) {
        const TileShower::Pose& pose = poses_[i];
        if (!pose.visible() || !event->region().intersects(TileShower::bounds(pose).toAlignedRect()))
            continue;
        p.save();
        p.translate(pose.center);
        p.rotate(pose.rotation * 180 / M_PI);
        p.setOpacity(pose.opacity);
        p.setPen(QPen(border, 1));
        p.setBrush(shower_.tiles()[i].color.resolve(appearance));
        p.drawPath(shape);
        p.restore();
    }
}
