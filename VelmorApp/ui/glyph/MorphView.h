#pragma once

#include "GlyphMorph.h"
#include "MorphMotion.h"

#include "ui/design/BrandColor.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <tuple>
#include <vector>

// The glyph's score moment drawn over the mark: the mark's network on its disc, the sweeping arc,
// the measure's icon and the sparks, painted from one GlyphMorph::Frame in mark units (y down) and
// scaled to `markPt` about the view's centre. `render(t)` applies the moment at t milliseconds: it
// writes a value only when it changed (counted) and repaints only where something changed. The
// sparks and the swell run on the moment's own time once started. Main thread.
class MorphView : public QWidget {
    Q_OBJECT
public:
    // `random` plans the sparks (the global generator when null).
    MorphView(double markPt, double bloom, const BrandColor& lens, bool reduced,
              const GlyphMorph::BurstPlan& plan, const QString& dimension, QRandomGenerator* random = nullptr,
              QWidget* parent = nullptr);

    // t milliseconds into the moment.
    void render(double t);
    using QWidget::render;
    // The sparks start `delay` seconds after the moment time last rendered; the swell now, for
    // `duration` seconds.
    void startSparks(double delay);
    void startBloom(double duration);

    double markPt() const { return markPt_; }
    double bloom() const { return bloom_; }
    bool reduced() const { return reduced_; }
    int strokeCount() const { return int(iconStrokes_.size()); }
    const std::vector<MorphMotion::SparkPlan>& sparkPlans() const { return sparks_; }
    // The values in place after the last render.
    const std::vector<double>& lastLink() const { return lastLink_; }
    const std::vector<double>& lastNode() const { return lastNode_; }
    const std::vector<double>& lastIcon() const { return lastIcon_; }
    std::optional<bool> lastBrainLens() const { return lastBrainLens_; }
    std::optional<std::tuple<double, double, bool>> lastSwoop() const { return lastSwoop_; }
    double brainOpacity() const { return brainOpacity_; }
    double iconOpacity() const { return iconOpacity_; }
    double markScale() const { return markScale_; }
    const std::vector<MorphMotion::SparkPose>& sparkPoses() const { return sparkPoses_; }
    // Values written so far, and what the last render asked to repaint.
    int writes() const { return writes_; }
    const QRegion& lastUpdate() const { return lastUpdate_; }
    // Renders so far, and those that asked for a repaint (a frame's paint follows the one before it
    // only when every render between them changed something).
    int renders() const { return renders_; }
    int dirtyRenders() const { return dirtyRenders_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTransform unitTransform() const;
    QRectF markBounds(double scale) const;
    QRectF sparkBounds(const MorphMotion::SparkPose& pose) const;

    double markPt_;
    double bloom_;
    BrandColor lens_;
    bool reduced_;
    GlyphMorph::BurstPlan plan_;
    double iconWidth_ = 0;
    std::vector<QPainterPath> iconStrokes_;
    std::vector<double> iconLengths_;
    std::vector<MorphMotion::SparkPlan> sparks_;

    double time_ = 0; // seconds, the moment time last rendered
    std::optional<double> sparksBase_;
    std::optional<std::pair<double, double>> bloomRun_; // start, duration

    std::vector<double> lastLink_, lastNode_, lastIcon_;
    std::optional<bool> lastBrainLens_;
    std::optional<std::tuple<double, double, bool>> lastSwoop_;
    double brainOpacity_ = 1, iconOpacity_ = 1, markScale_ = 1;
    std::vector<MorphMotion::SparkPose> sparkPoses_;
    int writes_ = 0;
    int renders_ = 0, dirtyRenders_ = 0;
    QRegion lastUpdate_;
};
