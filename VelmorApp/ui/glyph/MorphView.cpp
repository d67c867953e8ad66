#include "MorphView.h"

#include "GlyphMarkData.h"
#include "SVGPath.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double discRadius = 44.9, swoopRadius = 34, swoopWidth = 2.6, linkWidth = 1.1, iconScale = 0.62;

// Writes `next` into `slot` when it differs; answers whether it did.
template <typename T> bool write(T& slot, const T& next, int& writes) {
    if (slot == next)
        return false;
    slot = next;
    ++writes;
    return true;
}

} // namespace

MorphView::MorphView(double markPt, double bloom, const BrandColor& lens, bool reduced,
                     const GlyphMorph::BurstPlan& plan, const QString& dimension, QRandomGenerator* random,
                     QWidget* parent)
    : QWidget(parent), markPt_(markPt), bloom_(bloom), lens_(lens), reduced_(reduced), plan_(plan) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    const auto& icons = GlyphMarkData::icons();
    if (const auto it = icons.find(dimension); it != icons.end()) {
        iconWidth_ = it->second.width;
        for (const QString& stroke : it->second.strokes) {
            iconStrokes_.push_back(SVGPath::cgPath(stroke));
            iconLengths_.push_back(iconStrokes_.back().length());
        }
    }
    if (!reduced && plan.sparks > 0)
        sparks_ = MorphMotion::planSparks(plan, bloom, random ? *random : *QRandomGenerator::global());
    sparkPoses_.resize(sparks_.size());
    for (std::size_t i = 0; i < sparks_.size(); ++i)
        sparkPoses_[i].position = sparks_[i].from;
}

QTransform MorphView::unitTransform() const {
    // Mark units about (50, 50), scaled to markPt, centred in the view.
    const double scale = markPt_ / 100;
    QTransform transform;
    transform.translate(width() / 2.0, height() / 2.0);
    transform.scale(scale, scale);
    transform.translate(-50, -50);
    return transform;
}

QRectF MorphView::markBounds(double scale) const {
    const double r = discRadius * scale + swoopWidth;
    return unitTransform().mapRect(QRectF(50 - r, 50 - r, 2 * r, 2 * r)).adjusted(-1, -1, 1, 1);
}

QRectF MorphView::sparkBounds(const MorphMotion::SparkPose& pose) const {
    const double r = std::max(pose.scale, 0.0) * 1.5; // the star's points reach radius 1
    return unitTransform()
        .mapRect(QRectF(pose.position.x() - r, pose.position.y() - r, 2 * r, 2 * r))
        .adjusted(-1, -1, 1, 1);
}

void MorphView::startSparks(double delay) {
    if (!sparks_.empty())
        sparksBase_ = time_ + delay;
}

void MorphView::startBloom(double duration) {
    if (bloom_ > 1)
        bloomRun_ = std::make_pair(time_, duration);
}

void MorphView::render(double t) {
    time_ = t / 1000;
    const GlyphMorph::Frame f = GlyphMorph::frame(t, strokeCount(), reduced_);
    bool markChanged = false;
    const double previousScale = markScale_;

    // The network, grown outward from node 9 depth by depth.
    const auto& links = GlyphMorph::links();
    const auto& depths = GlyphMorph::depths();
    const double m = GlyphMorph::maxDepth() + 1;
    if (lastLink_.size() != links.size())
        lastLink_.assign(links.size(), -1);
    if (lastNode_.size() != depths.size())
        lastNode_.assign(depths.size(), -1);
    if (lastIcon_.size() != iconStrokes_.size())
        lastIcon_.assign(iconStrokes_.size(), -1);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const double d = links[i].depth;
        const double v = GlyphMorph::easeOutCubic((f.brainDraw - d / m) / ((d + 1) / m - d / m));
        markChanged |= write(lastLink_[i], v, writes_);
    }
    for (std::size_t i = 0; i < depths.size(); ++i) {
        const double lo = depths[i] / m, hi = std::min((depths[i] + 1.2) / m, 1.0);
        const double v = GlyphMorph::easeOutCubic((f.brainDraw - lo) / (hi - lo));
        markChanged |= write(lastNode_[i], v, writes_);
    }
    if (!lastBrainLens_ || *lastBrainLens_ != f.brainLensColor) {
        lastBrainLens_ = f.brainLensColor;
        ++writes_;
        markChanged = true;
    }

    // The arc: hidden when absent or empty.
    if (!f.swoop || f.swoop->second - f.swoop->first <= 0.0001) {
        if (lastSwoop_) {
            lastSwoop_.reset();
            ++writes_;
            markChanged = true;
        }
    } else {
        const auto next = std::make_tuple(std::clamp(f.swoop->first, 0.0, 1.0),
                                          std::clamp(f.swoop->second, 0.0, 1.0), f.swoopIsLens);
        if (lastSwoop_ != next) {
            lastSwoop_ = next;
            ++writes_;
            markChanged = true;
        }
    }
    for (std::size_t i = 0; i < lastIcon_.size() && i < f.icon.size(); ++i)
        markChanged |= write(lastIcon_[i], f.icon[i], writes_);
    markChanged |= write(brainOpacity_, f.brainOpacity, writes_);
    markChanged |= write(iconOpacity_, f.iconOpacity, writes_);
    if (bloomRun_)
        markChanged |=
            write(markScale_, MorphMotion::bloomScale(bloom_, bloomRun_->second, time_ - bloomRun_->first),
                  writes_);

    QRegion dirty;
    if (markChanged)
        dirty += markBounds(std::max(previousScale, markScale_)).toAlignedRect();
    if (sparksBase_) {
        for (std::size_t i = 0; i < sparks_.size(); ++i) {
            const MorphMotion::SparkPose next = MorphMotion::sparkPose(sparks_[i], time_ - *sparksBase_);
            MorphMotion::SparkPose& last = sparkPoses_[i];
            if (next == last || (next.opacity <= 0 && last.opacity <= 0)) {
                last = next;
                continue;
            }
            ++writes_;
            if (last.opacity > 0)
                dirty += sparkBounds(last).toAlignedRect();
            if (next.opacity > 0)
                dirty += sparkBounds(next).toAlignedRect();
            last = next;
        }
    }
    lastUpdate_ = dirty;
    ++renders_;
    if (!dirty.isEmpty()) {
        ++dirtyRenders_;
        update(dirty);
    }
}

void MorphView::paintEvent(QPaintEvent*) {
    if (lastLink_.empty())
        return; // nothing rendered yet
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    const QColor lens = lens_.resolve(appearance);
    const QColor primary = QuorrinBrand::primary().resolve(appearance);
    const QColor brain = lastBrainLens_.value_or(false) ? lens : primary;
    p.setTransform(unitTransform());

    // The mark group, swollen about its centre.
    p.save();
    p.translate(50, 50);
    p.scale(markScale_, markScale_);
    p.translate(-50, -50);
    p.setPen(Qt::NoPen);
    p.setBrush(QuorrinBrand::surface().resolve(appearance));
    p.drawEllipse(QPointF(50, 50), discRadius, discRadius);

    const auto& nodes = GlyphMarkData::nodes();
    const auto& links = GlyphMorph::links();
    p.setOpacity(brainOpacity_);
    QPen linkPen(brain, linkWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(linkPen);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const double v = lastLink_[i];
        if (v <= 0)
            continue;
        const QPointF a(nodes[links[i].from].x, nodes[links[i].from].y);
        const QPointF b(nodes[links[i].to].x, nodes[links[i].to].y);
        p.drawLine(a, a + (b - a) * std::min(v, 1.0));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(brain);
    for (std::size_t i = 0; i < nodes.size() && i < lastNode_.size(); ++i) {
        const double v = lastNode_[i];
        if (v <= 0)
            continue;
        const double r = nodes[i].r * std::max(v, 0.001);
        p.drawEllipse(QPointF(nodes[i].x, nodes[i].y), r, r);
    }
    p.setOpacity(1);

    if (lastSwoop_) {
        const auto [tail, head, isLens] = *lastSwoop_;
        // From 3 o'clock, clockwise on screen (Qt's angles turn the other way).
        QPainterPath arc;
        const QRectF ring(50 - swoopRadius, 50 - swoopRadius, 2 * swoopRadius, 2 * swoopRadius);
        arc.arcMoveTo(ring, -tail * 360);
        arc.arcTo(ring, -tail * 360, -(head - tail) * 360);
        p.setPen(QPen(isLens ? lens : primary, swoopWidth, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
    }

    if (!iconStrokes_.empty() && iconOpacity_ > 0) {
        p.save();
        p.setOpacity(iconOpacity_);
        p.translate(50, 50);
        p.scale(iconScale, iconScale);
        p.translate(-50, -50);
        p.setBrush(Qt::NoBrush);
        for (std::size_t i = 0; i < iconStrokes_.size(); ++i) {
            const double v = i < lastIcon_.size() ? lastIcon_[i] : 0;
            if (v <= 0)
                continue;
            QPen pen(lens, iconWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            if (v < 1 && iconWidth_ > 0) {
                // The first v of the stroke's length: one dash, then a gap longer than the path.
                const double length = iconLengths_[i] / iconWidth_;
                pen.setDashPattern({std::max(v * length, 1e-3), length + 1});
            }
            p.setPen(pen);
            p.drawPath(iconStrokes_[i]);
        }
        p.restore();
    }
    p.restore();

    // The sparks above the mark, outside its swell: a lens-coloured star with a white core.
    const QPainterPath& star = SVGPath::star();
    p.setPen(Qt::NoPen);
    for (const MorphMotion::SparkPose& pose : sparkPoses_) {
        if (pose.opacity <= 0 || pose.scale <= 0)
            continue;
        p.save();
        p.translate(pose.position);
        p.rotate(pose.rotation * 180 / M_PI);
        p.scale(pose.scale, pose.scale);
        p.setOpacity(pose.opacity);
        p.setBrush(lens);
        p.drawPath(star);
        p.scale(0.4, 0.4);
        p.setBrush(Qt::white);
        p.drawPath(star);
        p.restore();
    }
}
